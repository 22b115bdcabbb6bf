#pragma once
// The analysis menu's ties to the state space: the reachability graph of
// entry R with the graph analysis menu, and the symmetries that the
// elementary analysis discards when the net has changed.

namespace tirm {

struct Session;

// Entry R: the graph options, the construction, then the graph analysis
// menu on the graph; the graph is discarded when the menu is left.
void AnalysisReachabilityGraph(Session& session);

// Forgets symmetries computed for an earlier net.
void AnalysisDiscardSymmetries(Session& session);

}  // namespace tirm
