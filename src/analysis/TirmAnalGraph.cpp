// The analysis menu's ties to the state space.
#include "analysis/TirmAnalGraph.h"

#include "Session.h"

namespace tirm {

void AnalysisReachabilityGraph(Session&) {
  // Wired to ReachabilityGraph and GraphAnalysisSession once they are in.
}

void AnalysisDiscardSymmetries(Session&) {
  // The symmetries are kept by the graph options; nothing is held here yet.
}

}  // namespace tirm
