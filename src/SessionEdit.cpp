// Main menu entry: RunEditor.
#include "Session.h"

namespace tirm {

void RunEditor(Session&) {}

}  // namespace tirm
