#pragma once
// The analyses of the graph analysis menu that read the whole computed
// graph: components and liveness, distances, circuits, dynamic conflicts and
// false diamonds, the reachability test. They share one context: the
// session, the firing context that computed the graph, the graph itself, the
// results kept while the graph is held, and the listing view for traces and
// place tables.

#include <cstdint>
#include <string_view>
#include <vector>

#include "net/NodeContainers.h"
#include "shell/Dialogue.h"
#include "statespace/Components.h"

namespace tirm {

struct Session;
class FiringContext;
class ComputedGraph;
class GraphListingAccess;

// What the analyses keep while the graph is held.
struct GraphAnalysisState {
  ComponentsState components;
  // The marking given to the last reachability test (place number indexed).
  std::vector<uint32_t> lastMarking;
  bool markingGiven = false;
};

struct GraphAnalysisContext {
  Session& session;
  FiringContext& firing;
  ComputedGraph& graph;
  GraphAnalysisState& state;
  GraphListingAccess& listing;
};

// One choice of the graph analysis menu among R, A, K, L, V, Y, U and E;
// other keys do nothing.
void RunGraphAnalysis(GraphAnalysisContext& ctx, char key);

// The transitions of stored step n as a set of transition numbers.
NodeSet StepTransitionSet(const GraphAnalysisContext& ctx, uint32_t step);

// The transitions of stored step n as "{t1,t2}" ("t", coloured transition,
// ";c", colour in a coloured net) on the current output.
void WriteStepBraces(Dialogue& dlg, const FiringContext& firing, bool coloured, uint32_t step);

// Prompts until a state number from 1 to StateCount is given (echoed, line
// ended) or Q is typed (result 0); other answers write " not found".
uint32_t AskStateOrQuit(Dialogue& dlg, std::string_view prompt, uint32_t stateCount);

// The texts of a transition value dialogue.
struct TransitionValueTexts {
  std::string_view heading;  // the terminal heading
  std::string_view label;    // written before the file dialogue
};
// Reads one value per transition (default 1, indexed by transition number)
// with the value dialogue, and gives every stored step the sum of its
// transitions' values (indexed by StepNumber; a step with an unbounded
// value, or a sum that reaches NoNode, gets WeightInfinite: its arcs lead
// nowhere in a distance, and its circuits overflow).
std::vector<uint32_t> AskStepValues(GraphAnalysisContext& ctx, const TransitionValueTexts& texts);
// The sum of the values of the transitions of each stored step.
std::vector<uint32_t> StepValuesOf(const GraphAnalysisContext& ctx,
                                   const std::vector<uint32_t>& transitionValues);

}  // namespace tirm
