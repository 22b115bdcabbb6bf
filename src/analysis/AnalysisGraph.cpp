// The analysis menu's ties to the state space.
#include "analysis/AnalysisGraph.h"

#include "Session.h"
#include "ctl/CtlDriver.h"
#include "firing/StepRule.h"
#include "statespace/GraphMenu.h"
#include "statespace/ReachabilityGraph.h"
#include "statespace/SymmetriesGraph.h"

namespace tirm {

void AnalysisReachabilityGraph(Session& session) {
  FiringContext firing(session.dlg, session.options);
  ComputedGraph graph;
  InstallGraphReductions(session, firing, graph);
  // The graph analysis menu discards the graph when it is left.
  graph.checkFormulae = [&] { CheckFormulaeOnGraph(session, firing, graph); };
  if (ReachabilityGraph(session, firing, graph))
    GraphAnalysisSession(session, firing, graph);
  else
    DiscardGraph(session, firing, graph);
}

void AnalysisDiscardSymmetries(Session& session) {
  session.symmetries.Free();
}

}  // namespace tirm
