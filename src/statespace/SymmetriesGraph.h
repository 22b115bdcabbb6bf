#pragma once
// The reductions the graph construction offers: the stubborn and diamond
// reductions of the firing rule and the symmetrical reduction by the
// symmetries of the net. Every construction of a graph from the menus
// installs them first:
//
//   FiringContext firing(session.dlg, session.options);
//   ComputedGraph graph;
//   InstallGraphReductions(session, firing, graph);
//   ReachabilityGraph(session, firing, graph);

namespace tirm {

struct Session;
class FiringContext;
class ComputedGraph;

void InstallGraphReductions(Session& session, FiringContext& firing, ComputedGraph& graph);

// The analysis menu's Y: computes the symmetries when they are not known,
// otherwise only after "Compute the symmetries once again".
void AnalysisSymmetries(Session& session);

}  // namespace tirm
