// NodeSetWrite: the numbers of a set on the current output.

#include "net/NodeContainers.h"

namespace tirm {

// Writes the members in ascending order, each followed by a comma, and starts an indented line
// before one that would come too near the line length. With width 4 and length 80, fourteen
// members fit on a line.
void NodeSetWrite(Dialogue& dlg, const NodeSet& set, uint32_t label, uint32_t widthCode) {
  const uint32_t width = widthCode == 0 ? 1 : widthCode % 100;
  dlg.OutLn();
  if (label != 0 || widthCode >= 100) {
    dlg.OutNumberFit(label, 4);
    dlg.OutChar(':');
  } else {
    dlg.OutText("     ");
  }
  if (set.Empty()) {
    dlg.OutText(" empty");
    return;
  }
  uint32_t column = 5;
  for (uint32_t member : set) {
    if (width + column + 4 >= dlg.LineLength()) {
      dlg.OutLn();
      dlg.OutText("     ");
      column = 5;
    }
    dlg.OutNumberFit(member, width);
    dlg.OutChar(',');
    column += width + 1;
  }
}

}  // namespace tirm
