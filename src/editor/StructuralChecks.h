#pragma once
// The editor's structural checks: extended free choice, signal circuits and
// connectedness. They only read the net (connectedness may write sub-nets).

#include <vector>

#include "editor/Editor.h"

namespace tirm {

void CheckExtendedFreeChoice(Editor& ed);
// True when a signal circuit exists.
bool SearchSignalCircuits(Editor& ed);
void TestConnectedness(Editor& ed);

// --- the computations behind them, without dialogue

// The first pair of transitions (in ring order) that share a pre-place, or
// where one's pre-place is the other's condition place, and differ in signal
// composition, signal sources or pre-places with conditions; both null when
// the net is extended free choice.
struct ChoicePair {
  const Node* first = nullptr;
  const Node* second = nullptr;
};
ChoicePair FirstUnfreeChoice(const Net& net);

// The transitions that reach themselves over signal arcs, ascending.
NodeSet TransitionsInSignalCircuits(const Net& net);

// The connected parts of the net over arcs and, unless ignored, condition
// and signal arcs, in the order of the component list (each new part at the
// front). Places reached by no transition belong to no part.
struct NetPart {
  NodeSet places;
  NodeSet transitions;
};
std::vector<NetPart> ConnectedParts(const Net& net, bool ignoreSignals, bool ignoreConditions);

}  // namespace tirm
