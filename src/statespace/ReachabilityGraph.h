#pragma once
// The reachability graph: its options and their dialogue, the depth-first
// construction with its conclusions, and discarding the graph.
//
// A typical road (the analysis menu's entry R):
//   if (ReachabilityGraph(session, firing, graph)) { ...graph analysis menu...;
//     DiscardGraph(session, firing, graph); }

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "statespace/StateStore.h"

namespace tirm {

struct Session;
class Dialogue;
class FiringContext;

// Reductions that other modules provide; an empty function means "not
// usable" (the options are then switched off and not offered).
struct GraphReductions {
  // The stubborn reduction can be used for the net.
  std::function<bool()> stubbornUsable;
  // The diamond reduction can be used for the net.
  std::function<bool()> diamondUsable;
  // Computes the symmetries when they are not known; returns the number of
  // generators found and sets status ('?' unknown, 'T' trivial,
  // 'Q' interrupted, other letters: computed).
  std::function<uint32_t(char& status)> computeSymmetries;
  // Called by DiscardGraph with the time option and the symmetrical reduction
  // on: the symmetries are computed afresh when next needed.
  std::function<void()> freeSymmetries;
  // Called by DiscardGraph: frees the terminal strongly connected components.
  std::function<void()> freeComponents;
  // Ends the stubborn reduction when the user interrupts it.
  std::function<void()> stubbornRelease;
  // With the symmetrical reduction: the stored state that is the image of
  // the marking (and clocks) under some symmetry, 0 if none.
  std::function<StateNumber(std::span<const uint32_t>, std::span<const uint32_t>)> findSymmetric;
  // With the symmetrical reduction: whether the initial state is symmetric,
  // and the transitions equivalent to fired ones (removed from the dead).
  std::function<bool()> initialSymmetric;
  std::function<std::vector<uint16_t>(const std::vector<uint16_t>& fired)> equivalentToFired;
  char symmetryStatus = '?';
  uint32_t symmetryGenerators = 0;
};

// What the construction found, read by the listings and the graph analyses.
struct GraphResults {
  bool graphComputed = false;  // a graph is held
  bool graphComplete = false;  // no exhaustion, interrupt, cut, unboundedness or bad state
  bool graphTotal = false;     // complete, no bad and no dead state
  bool graphReduced = false;   // reduced, interrupted, cut or exhausted
  bool memoryExhausted = false;
  bool interruptedOrCut = false;
  bool initialDead = false;
  bool unboundedFound = false;
  StateNumber coveringState = 0;          // the new state that covers ...
  StateNumber coveredState = 0;           // ... this state on its path
  std::vector<uint16_t> unboundedPlaces;  // place numbers, ascending
  uint32_t deadCount = 0;
  uint32_t badCount = 0;
  std::vector<StateNumber> badStates;  // ascending
  bool stubbornActive = false;         // the stubborn reduction in force for the search
  // Permissions for the components and liveness analyses.
  bool componentsAllowed = false;
  bool livenessAllowed = false;
  // Column widths: digits + 1 of the largest of 2, the largest capacity and
  // the largest place number; digits + 1 of the largest transition number.
  uint32_t placeColumnWidth = 2;
  uint32_t transitionColumnWidth = 2;
};

class ComputedGraph {
 public:
  ComputedGraph();
  GraphStore store;
  GraphResults results;
  GraphReductions reductions;
  // Set by the CTL checker while it holds its own on-the-fly graph.
  bool ctlHoldsGraph = false;
  // The CTL check of the graph analysis menu, installed by the caller.
  std::function<void()> checkFormulae;

  bool IsBad(StateNumber s) const;
  bool IsDead(StateNumber s) const { return store.IsDead(s); }
};

// The graph options on the terminal ("Current graph options are:"); with
// letters each line ends with dots and its letter in column 71.
void ShowGraphOptions(Session& session, ComputedGraph& graph, bool withLetters);
// The graph options dialogue ("Reset options", letters B U Y I D).
void GraphOptionsDialogue(Session& session, ComputedGraph& graph);
// Builds the graph of the current net from its initial state and writes the
// report with every conclusion; the property table is set from it. False
// when no graph results (firing not prepared, bad initial state, no memory
// for the store, refused while the CTL checker holds its graph).
bool ComputeGraph(Session& session, FiringContext& firing, ComputedGraph& graph);
// The analysis menu's entry: the options dialogue, then ComputeGraph.
bool ReachabilityGraph(Session& session, FiringContext& firing, ComputedGraph& graph);
// Frees the graph (if one is held), restores the initial marking and
// releases the firing context; property BSt becomes unknown.
void DiscardGraph(Session& session, FiringContext& firing, ComputedGraph& graph);
// Makes state s the current marking (and clock positions) of the firing.
void LoadState(FiringContext& firing, const ComputedGraph& graph, StateNumber s);
// The store's messages on memory exhaustion ("|" on the output, "Memory
// exhausted!" on the terminal) and on a comparison without a vector.
void SetGraphStoreMessages(Dialogue& dlg, GraphStore& store);
// The progress counter of a search after "States generated: ", redrawn in
// place with the number of stored states.
void ShowSearchProgress(Dialogue& dlg, uint32_t states);
// Every transition number occurring in a step of the step store, ascending.
std::vector<uint16_t> TransitionsInSteps(FiringContext& firing);

}  // namespace tirm
