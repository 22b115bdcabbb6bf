#pragma once
// The terminal strongly connected components of a computed graph (sets of
// states that reach each other and from which no other state is reached),
// reversibility, time deadlocks, and the liveness of steps and transitions
// decided from the components.
//
// States are numbered in depth-first discovery order, so everything
// reachable from a terminal component lies inside it and the component is
// exactly the interval of StateNumbers from its first to its last state.

#include <cstdint>
#include <functional>
#include <vector>

#include "statespace/StateStore.h"

namespace tirm {

struct GraphAnalysisContext;

struct TerminalComponent {
  StateNumber first = 0;  // smallest StateNumber of the component
  StateNumber last = 0;   // largest StateNumber of the component
};

// Components of one graph: computed at most once, kept until the graph is
// discarded.
struct ComponentsState {
  std::vector<TerminalComponent> components;  // newest first
  bool computable = true;                     // false after a memory failure
  bool computed = false;
  bool interrupted = false;  // the search ended early: some may be missing
};

// The search over the arcs from state 1, iterative (an explicit stack) and
// linear in states plus arcs. interrupted is polled now and then; an
// interrupt ends the search with the components found so far. The result
// lists the components newest first; wasInterrupted tells whether the
// search ended early. Throws std::bad_alloc when its scratch data cannot be
// had.
std::vector<TerminalComponent> FindTerminalComponents(const GraphStore& store,
                                                      const std::function<bool()>& interrupted,
                                                      bool& wasInterrupted);

// The menu entry V (write true) and the first step of the liveness check
// (write false). True when the components are available.
bool ComputeComponents(GraphAnalysisContext& ctx, bool write);

// The menu entry L.
void CheckLiveness(GraphAnalysisContext& ctx);

// The step numbers labelling arcs that leave states of the component
// (ascending), and the transitions occurring in them (ascending numbers).
std::vector<uint32_t> ComponentSteps(const GraphStore& store, const TerminalComponent& c,
                                     std::vector<uint32_t>& seenMark, uint32_t stamp);

}  // namespace tirm
