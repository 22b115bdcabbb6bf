// Main menu entry: RunAnalysis.
#include "Session.h"

namespace tirm {

void RunAnalysis(Session&) {}

}  // namespace tirm
