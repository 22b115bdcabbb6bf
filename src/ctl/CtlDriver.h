#pragma once
// The CTL driver: a session of formula checks on the computed graph, or on a
// graph computed on demand from the initial state.

namespace tirm {

struct Session;
class FiringContext;
class ComputedGraph;

// From the graph analysis menu: the formula is checked on the graph just
// computed; subgraph tells that the graph is reduced or incomplete, and a
// total graph hides the total option.
void CheckFormulaeOnGraph(Session& session, FiringContext& firing, ComputedGraph& graph);

// From the analysis menu: the graph is computed on demand while checking;
// when it has been computed completely the graph analysis menu opens on it.
void CheckFormulaeOnDemand(Session& session);

}  // namespace tirm
