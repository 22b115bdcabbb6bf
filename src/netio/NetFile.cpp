// Reading a net: the file dialogue, the terminal input when the user chooses
// the terminal, and the folding of a coloured net without coloured places.

#include "netio/NetFile.h"

#include "netio/Colours.h"
#include "netio/NetInput.h"

namespace tirm {

namespace {

// The net entered at the terminal, then offered for saving.
void InputNetAtTerminal(Dialogue& dlg, Net& net, const NetOptions& options, uint32_t code) {
  if (options.Coloured()) {
    InputColouredNet(dlg, net, options);
  } else {
    InputSESystem(dlg, net, options);
  }
  if (dlg.AskYesNo("Save the net")) WriteNet(dlg, net, options, code);
}

}  // namespace

bool ReadNet(Dialogue& dlg, Net& net, const NetOptions& options, uint32_t code, bool headingOpen) {
  const uint32_t opened = dlg.OpenCategoryFile(true, false, code);
  if ((opened & InputFileOpen) == 0) {
    if (headingOpen) dlg.OutLn();
    InputNetAtTerminal(dlg, net, options, code);
  } else {
    const bool read = HaltOnExhaustion(dlg, NodeOverflow,
                                       [&] { return ReadNetFile(dlg, net, options.Coloured()); });
    dlg.CloseFiles(true, false);
    if (!read) {
      if (headingOpen) dlg.OutLn();
      return false;
    }
    dlg.OutText("Net read from ");
    dlg.OutText(dlg.InputName());
    dlg.OutLn();
  }
  if (options.Coloured() && !net.Empty() && net.ColouredPlaceCount() == 0) {
    FoldNet(dlg, net, options);
  }
  return true;
}

}  // namespace tirm
