// Main menu entry F: the firing session on the net (read first when empty).
#include "Session.h"
#include "firing/StepRule.h"
#include "firing/TokenGame.h"

namespace tirm {

void RunFiring(Session& session) {
  if (!NetPresentCheck(session)) return;
  FiringContext firing(session.dlg, session.options);
  FireSession(session.dlg, session.options, session.net, firing);
}

}  // namespace tirm
