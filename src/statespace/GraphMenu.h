#pragma once
// The graph analysis menu and the listings of a computed graph: states, arcs,
// traces, the step list, states satisfying a predicate, predecessors, result
// files, and the conversion of a set of states into a predicate.

#include <cstdint>
#include <vector>

#include "netio/Options.h"
#include "shell/Dialogue.h"

namespace tirm {

struct Session;
class FiringContext;
class ComputedGraph;

// The graph analysis menu on the graph just computed (after a successful
// ComputeGraph, with the firing context it prepared). It returns when the
// user leaves it with Q; the graph is discarded (DiscardGraph) before it
// returns.
void GraphAnalysisSession(Session& session, FiringContext& firing, ComputedGraph& graph);
// The graph listing (states and arcs) of the graph, as the menu's W.
void WriteGraphListing(Session& session, FiringContext& firing, ComputedGraph& graph);

// ---------------------------------------------------------------------------
// What the menu and the listings read and do. The menu works only through
// this view, so that it reads the same on the real graph and on a small
// graph written out by hand.

// One arc: the number of its step and its target (0 while not computed).
struct GraphArc {
  uint32_t step = 0;
  uint32_t target = 0;
};

// Results of the construction that decide which menu lines are shown.
struct GraphMenuFlags {
  bool complete = false;
  bool total = false;
  bool reduced = false;
};

// A transition of a coloured net: its coloured transition and its position
// (from 1) among that transition's members.
struct TransitionColour {
  uint32_t transition = 0;
  uint32_t coloured = 0;
  uint32_t colour = 0;
};

// A place of the loaded state: its number, token count and clock position.
struct PlaceLoad {
  uint32_t place = 0;
  uint32_t tokens = 0;
  uint32_t clock = 0;
};

// One conjunction of a predicate that describes a state exactly.
struct StateConjunction {
  uint32_t state = 0;
  std::vector<PlaceLoad> places;  // one token atom each, one time atom if marked
};

class GraphListingAccess {
 public:
  virtual ~GraphListingAccess() = default;

  // --- the graph
  virtual uint32_t StateCount() const = 0;
  virtual uint32_t ArcCountOf(uint32_t state) const = 0;
  // The k-th arc of a state, k from 0, in arc order.
  virtual GraphArc ArcOf(uint32_t state, uint32_t k) const = 0;
  virtual uint32_t MarkingNumberOf(uint32_t state) const = 0;
  virtual uint32_t ClockNumberOf(uint32_t state) const = 0;
  // All bits set when the state has no delay.
  virtual uint32_t DelayOf(uint32_t state) const = 0;
  virtual const std::vector<uint32_t>& DeadStates() const = 0;  // ascending
  virtual const std::vector<uint32_t>& BadStates() const = 0;   // ascending
  virtual GraphMenuFlags Results() const = 0;
  // Digits plus one of the largest of 2, the largest capacity and the largest
  // place number.
  virtual uint32_t PlaceColumnWidth() const = 0;
  virtual uint32_t LargestTransitionNumber() const = 0;
  // Makes the state's marking (and clock positions) the net's current one.
  virtual void LoadState(uint32_t state) = 0;
  // The place table of the loaded state: heading "P.nr:", row "toks" and,
  // with time, row "time".
  virtual void WritePlaceTable(uint32_t width, bool withTime) = 0;
  virtual std::vector<PlaceLoad> PlaceLoads() const = 0;  // ascending places

  // --- the step store
  virtual uint32_t StepCount() const = 0;
  virtual std::vector<uint32_t> StepTransitions(uint32_t step) const = 0;  // ascending
  virtual void WriteStep(uint32_t step, uint32_t width) = 0;
  virtual void WriteAllSteps(uint32_t width) = 0;
  // Every transition of a coloured net with its coloured transition.
  virtual std::vector<TransitionColour> TransitionColours() const = 0;

  // --- dialogues and services of other parts of the program
  virtual void NameOptionsDialogue() = 0;
  // One transition question (with coloured tokens a colour of a coloured
  // transition): the chosen transition, empty when the user gave none.
  virtual std::vector<uint32_t> AskTransitions() = 0;
  virtual bool ReadPredicate() = 0;
  // The predicate read last, on the loaded state.
  virtual bool EvaluatePredicate() = 0;
  virtual void FreePredicate() = 0;
  // Builds the predicate of the conjunctions (given in ascending state order)
  // and writes it to a predicate file; false when memory ran out.
  virtual bool WriteStatePredicate(const std::vector<StateConjunction>& conjunctions) = 0;
  virtual void ShowPropertyLine() = 0;
  virtual void ShowSessionReport() = 0;
  virtual void DiscardGraph() = 0;
  // The analyses of the whole graph (keys R, A, K, L, V, Y, U).
  virtual void RunAnalysis(char /*key*/) {}
  // The CTL check on this graph (nothing when none is installed).
  virtual void CheckFormulae() {}
};

// Listing modes: S every state, G states with arcs, A arcs only, M states of
// a set, B states of a set with arcs.
enum class ListingMode : char { S = 'S', G = 'G', A = 'A', M = 'M', B = 'B' };

// The pieces of the menu, each on its own for the tests.
void RunGraphMenu(Dialogue& dlg, const NetOptions& options, GraphListingAccess& graph);
// Modes M and B list the given states (ascending), the others every state.
void WriteListing(Dialogue& dlg, const NetOptions& options, GraphListingAccess& graph,
                  ListingMode mode, const std::vector<uint32_t>& states = {});
void WriteTraceDialogue(Dialogue& dlg, const NetOptions& options, GraphListingAccess& graph);
// The first path from state 1 to the target found depth first over the arcs
// in arc order; empty when there is none.
std::vector<uint32_t> FindTracePath(const GraphListingAccess& graph, uint32_t target);
// The trace from state 1 to the target on the current output ("Trace is too
// long!" when its path cannot be stored).
void WriteTraceTo(Dialogue& dlg, const NetOptions& options, GraphListingAccess& graph,
                  uint32_t target);
void WriteStepList(Dialogue& dlg, GraphListingAccess& graph);
void ListStatesSatisfyingPredicate(Dialogue& dlg, const NetOptions& options,
                                   GraphListingAccess& graph);
void ListPredecessors(Dialogue& dlg, const NetOptions& options, GraphListingAccess& graph);
std::vector<uint32_t> PredecessorsOf(const GraphListingAccess& graph, uint32_t state);
void InspectResultFile(Dialogue& dlg, GraphListingAccess& graph);
void ConvertStatesToPredicate(Dialogue& dlg, const NetOptions& options, GraphListingAccess& graph);

// Shows the session report on the terminal, paging, and makes it the
// current output again.
void ShowSessionReportFile(Dialogue& dlg);

}  // namespace tirm
