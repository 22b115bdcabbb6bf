// The net-present check before firing and analysing, and the net written at
// quit.
#include "Session.h"
#include "netio/Colours.h"
#include "netio/NetFile.h"

namespace tirm {

namespace {

// Asks for net files until the net has a node. With automatic naming an
// unusable default file would be taken again and again without a key being
// read, so after a first try the user is asked.
void ReadUntilNotEmpty(Session& session) {
  Dialogue& dlg = session.dlg;
  const bool automatic = dlg.Naming().automaticNaming;
  while (session.net.Empty()) {
    dlg.TermText("Net");
    ReadNet(dlg, session.net, session.options, NetCategory(session.options));
    dlg.Naming().automaticNaming = false;
  }
  dlg.Naming().automaticNaming = automatic;
}

}  // namespace

bool NetPresentCheck(Session& session) {
  Dialogue& dlg = session.dlg;
  ReadUntilNotEmpty(session);
  if (session.net.PlaceCount() == 0) {
    dlg.TermText("The net has no places. Please, edit it.", true);
    return false;
  }
  if (session.net.TransitionCount() == 0) {
    dlg.TermText("The net has no transitions. Please, edit it.", true);
    return false;
  }
  if (session.options.Coloured() && session.net.ColouredPlaceCount() == 0) {
    FoldNet(dlg, session.net, session.options);
  }
  return true;
}

void ForgetOrWriteNet(Session& session) {
  if (session.net.Empty()) return;
  if (session.dlg.AskYesNo("Forget the net")) return;
  WriteNet(session.dlg, session.net, session.options, NetCategory(session.options));
}

}  // namespace tirm
