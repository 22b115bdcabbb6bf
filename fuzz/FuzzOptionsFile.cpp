// Any bytes as the options file: loading ends cleanly with options in their
// ranges, and the options written and loaded again are written the same.

#include <cstdlib>
#include <string>

#include "FuzzSupport.h"
#include "netio/Options.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tirm;
  ScriptConsole console("");
  Dialogue dlg(console, fuzz::WorkDir());
  fuzz::WriteFile("OPTIONS.vrk", data, size);
  NetOptions loaded;
  loaded.LoadOptions(dlg);
  const bool inRange =
      (loaded.tokenType == 'B' || loaded.tokenType == 'C') &&
      (loaded.firingRule == 'N' || loaded.firingRule == 'D' || loaded.firingRule == 'S') &&
      loaded.lineLength >= 20 && loaded.lineLength <= 255 && dlg.LineLength() == loaded.lineLength;
  if (!inRange) std::abort();
  loaded.SaveOptions(dlg);
  const std::string first = fuzz::ReadFile("OPTIONS.vrk");
  NetOptions again;
  again.LoadOptions(dlg);
  again.SaveOptions(dlg);
  if (fuzz::ReadFile("OPTIONS.vrk") != first) std::abort();
  if (again.OptionsLine(false) != loaded.OptionsLine(false)) std::abort();
  return 0;
}
