#pragma once
// The elementary circuits of a computed graph reachable from the initial
// state: a depth-first enumeration of simple paths from state 1 (a state is
// explored again on every path that reaches it); an arc to a state on the
// path closes a circuit, which is new unless all its states had been
// finished before. The cost per path explored is linear in its length.

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "statespace/StateStore.h"

namespace tirm {

struct GraphAnalysisContext;

// One cell of the path: the state and the arc taken from it last.
struct CircuitCell {
  StateNumber state = 0;
  ArcIndex next = 0;  // the next arc to follow; the arc taken is next - 1
  ArcIndex end = 0;
};

// The circuit closes at cells[from].state; cells[from .. size - 1] are its
// states, the arc taken from each leads to the next (the last one's back to
// the first).
using CircuitVisitor = std::function<void(std::span<const CircuitCell> cells, std::size_t from)>;

struct CircuitSearchEnd {
  bool interrupted = false;
  bool shortOfMemory = false;
};

CircuitSearchEnd EnumerateCircuits(const GraphStore& store, const CircuitVisitor& visit,
                                   const std::function<bool()>& interrupted);

// The menu entry K.
void ComputeCircuits(GraphAnalysisContext& ctx);

// The efficiency of a circuit: value x scale / length at a scale of 100, 10
// or 1 as the value allows; infinite for length 0 and a value above 0.
struct Efficiency {
  uint32_t scaled = 0;
  uint32_t scale = 1;
  bool infinite = false;
};
Efficiency EfficiencyOf(uint32_t value, uint32_t length);
// -1, 0, 1 as a is smaller, equal, larger than b, both at the coarser scale.
int CompareEfficiency(const Efficiency& a, const Efficiency& b);

}  // namespace tirm
