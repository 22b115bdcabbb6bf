// Main menu entry: RunEditor.
#include "Session.h"
#include "editor/EditorMenus.h"

namespace tirm {

void RunEditor(Session& session) {
  Editor ed{session.dlg, session.net, session.options};
  EditNet(ed);
}

}  // namespace tirm
