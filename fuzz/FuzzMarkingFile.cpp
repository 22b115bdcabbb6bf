// Any bytes as a marking file read in the firing session: the session goes
// on cleanly, and the marking it then writes, read and written again, is
// written the same.

#include <cstdlib>
#include <string>

#include "FuzzSupport.h"
#include "firing/StepRule.h"
#include "firing/TokenGame.h"
#include "net/Net.h"
#include "netio/NetFile.h"

namespace {

using namespace tirm;

constexpr const char* SmallNet =
    "P   M   PRE,POST  NET 0:small\r\n"
    "  1 1    2 , 1 \r\n"
    "  2 0    1 , 2 \r\n"
    "  3 2    , 1:2 \r\n"
    "  7 0    \r\n"
    "@\r\n"
    "pl-nr. name             icp\r\n"
    "@\r\n"
    "tr-nr. name             pri md conditions; signals;\r\n"
    "    1: start              0 v  ;;\r\n"
    "    2: stop               0 v  ;;\r\n"
    "@\r\n";

void BuildNet(Dialogue& dlg, Net& net) {
  fuzz::WriteFile("small.pnt", reinterpret_cast<const uint8_t*>(SmallNet),
                  std::char_traits<char>::length(SmallNet));
  if (!fuzz::OpenInput(dlg, "small.pnt", CatPetriNet) || !ReadNetFile(dlg, net, false)) {
    std::abort();
  }
  dlg.CloseFiles(true, false);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // No to "Reset options"; M reads the case (the default name), W writes the
  // marking to one.mar, M reads that back, W writes two.mar, Q ends.
  ScriptConsole console("NM\nWone.mar\nMone.mar\nWtwo.mar\nQ");
  Dialogue dlg(console, fuzz::WorkDir());
  static Net net;
  if (net.Empty()) BuildNet(dlg, net);
  std::filesystem::remove(fuzz::WorkDir() / "one.mar");
  std::filesystem::remove(fuzz::WorkDir() / "two.mar");
  fuzz::WriteFile("case.mar", data, size);
  dlg.Naming().defaultName = "case.mar";
  NetOptions options;
  FiringContext firing(dlg, options);
  try {
    FireSession(dlg, options, net, firing);
  } catch (const EndOfInput&) {
    std::fprintf(stderr, "the firing session asked for more keys:\n%s\n", console.Output().c_str());
    std::abort();
  }
  const std::string one = fuzz::ReadFile("one.mar");
  if (one.empty() || one != fuzz::ReadFile("two.mar")) std::abort();
  return 0;
}
