// Any bytes as a value list for a small net: the reader must end cleanly, and
// a list it accepted must read back as written.

#include <cstdlib>
#include <vector>

#include "FuzzSupport.h"
#include "net/Net.h"
#include "netio/NodeValues.h"

namespace {

using namespace tirm;

// Places 1, 2, 3, 5 and 70; the limit cuts the list at 60.
constexpr uint32_t Limit = 60;

void BuildNet(Net& net) {
  for (uint32_t p : {1u, 2u, 3u, 5u, 70u}) net.NewNode(static_cast<NodeNumber>(p), true);
}

bool ReadList(Dialogue& dlg, const Net& net, const std::string& name, std::vector<uint32_t>& values,
              NodeSet& selection) {
  if (!fuzz::OpenInput(dlg, name, CatMarking)) std::abort();
  const bool read = ReadNodeValues(dlg, net, values, selection, Limit, true);
  dlg.CloseFiles(true, false);
  return read;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ScriptConsole console("");
  Dialogue dlg(console, fuzz::WorkDir());
  static Net net;
  if (net.Empty()) BuildNet(net);
  fuzz::WriteFile("case.mar", data, size);
  std::vector<uint32_t> values(Limit + 1, 7);
  NodeSet selection;
  if (!ReadList(dlg, net, "case.mar", values, selection)) return 0;
  for (uint32_t n = 0; n <= Limit; ++n) {
    if (values[n] == NoNode) NodeSetExcl(selection, n);  // "oo" is never marked
  }
  if (!fuzz::OpenOutput(dlg, "written.mar", CatMarking)) std::abort();
  WriteNodeValues(dlg, net, values, selection, Limit, true);
  dlg.CloseFiles(false, true);
  std::vector<uint32_t> again(Limit + 1, 7);
  NodeSet selectionAgain;
  if (!ReadList(dlg, net, "written.mar", again, selectionAgain)) std::abort();
  if (again != values || !(selectionAgain == selection)) std::abort();
  return 0;
}
