// Any bytes as a net file: the reader must end without a crash, a hang or a
// leak, and the net it leaves must be consistent: written and read back, it
// gives the same file again.

#include <cstdio>
#include <cstdlib>

#include "FuzzSupport.h"
#include "net/Net.h"
#include "netio/NetFile.h"

namespace {

using namespace tirm;

std::string WriteOut(Dialogue& dlg, const Net& net, const std::string& name) {
  if (!fuzz::OpenOutput(dlg, name, CatColnet)) std::abort();
  WriteNetFile(dlg, net, true, nullptr);
  dlg.CloseFiles(false, true);
  return fuzz::ReadFile(name);
}

bool ReadIn(Dialogue& dlg, Net& net, const std::string& name) {
  if (!fuzz::OpenInput(dlg, name, CatColnet)) std::abort();
  const bool read = ReadNetFile(dlg, net, true);
  dlg.CloseFiles(true, false);
  return read;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ScriptConsole console("");
  Dialogue dlg(console, fuzz::WorkDir());
  fuzz::WriteFile("case.cnt", data, size);
  // Two nets for the whole run, emptied before each case: a new net costs
  // more than reading most cases.
  static Net net;
  static Net again;
  net.ClearNetAll();
  again.ClearNetAll();
  if (!ReadIn(dlg, net, "case.cnt") || net.Empty()) return 0;
  const std::string first = WriteOut(dlg, net, "first.cnt");
  if (!ReadIn(dlg, again, "first.cnt")) std::abort();
  const std::string second = WriteOut(dlg, again, "second.cnt");
  if (second != first) {
    std::fprintf(stderr, "a written net does not read back as written:\n%s\n--- read back:\n%s\n",
                 first.c_str(), second.c_str());
    std::abort();
  }
  return 0;
}
