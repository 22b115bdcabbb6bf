// The graph analysis menu on the graph held by the program.
#include "statespace/TirmGraf.h"

namespace tirm {

void GraphAnalysisSession(Session&, FiringContext&, ComputedGraph&) {}

}  // namespace tirm
