// Main menu entry: RunFiring.
#include "Session.h"

namespace tirm {

void RunFiring(Session&) {}

}  // namespace tirm
