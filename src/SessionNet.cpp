// The net-present check and the net written at quit.
#include "Session.h"

namespace tirm {

bool NetPresentCheck(Session&) { return false; }
void ForgetOrWriteNet(Session&) {}

}  // namespace tirm
