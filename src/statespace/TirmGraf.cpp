// The graph analysis menu.
#include "statespace/TirmGraf.h"

namespace tirm {

void GraphAnalysisSession(GraphMenuContext&) {}

}  // namespace tirm
