#pragma once
// Distances in a computed graph from a source state: minimal distances to
// all states or to one target, and the maximal loop-free distance to one
// target. A path is counted in steps (every arc weighs 1), in time units (an
// arc weighs the delay of the state it leaves) or in transition values (an
// arc weighs the value of its step, the sum of its transitions' values).

#include <cstdint>
#include <functional>
#include <vector>

#include "statespace/StateStore.h"

namespace tirm {

struct GraphAnalysisContext;

inline constexpr uint32_t DistanceNotKnown = 4294967295u;
// A weight that closes the arc (a step with an unbounded value).
inline constexpr uint32_t WeightInfinite = 4294967295u;

// The weight of each arc under a counting mode.
struct ArcWeights {
  char mode = 'S';                   // 'S' steps, 'U' time units, 'V' values
  std::vector<uint32_t> stepValues;  // mode V: indexed by StepNumber

  uint32_t Weight(const GraphStore& store, StateNumber from, const Arc& arc) const {
    if (mode == 'S') return 1;
    if (mode == 'U') {
      const uint32_t d = store.StateDelay(from);
      return d == NoDelay ? 0 : d;
    }
    return arc.step < stepValues.size() ? stepValues[arc.step] : WeightInfinite;
  }
};

struct DistanceRun {
  std::vector<uint32_t> distance;  // per StateNumber (entry 0 unused)
  bool stopped = false;            // the user interrupted
  bool shortOfMemory = false;
  bool circuitMet = false;            // maximal distance: a circuit was met
  std::vector<StateNumber> bestPath;  // maximal distance: source .. target
  bool Incomplete() const { return stopped || shortOfMemory; }
};

// Dijkstra from source over the arcs with targets; ends when the target (if
// not 0) is taken off the queue. Among equal distances a state queued later
// is taken later. interrupted is polled now and then. run.distance must hold
// StateCount() + 1 entries set to DistanceNotKnown.
void MinimalDistances(const GraphStore& store, const ArcWeights& weights, StateNumber source,
                      StateNumber target, const std::function<bool()>& interrupted,
                      DistanceRun& run);

// The settings of the maximal (loop-free) distance.
struct MaximalDistanceSettings {
  StateNumber source = 1;
  StateNumber target = 1;
  bool assumeCircuitFree = false;
  // States that cannot lead to the target (per StateNumber, may be empty).
  std::vector<uint8_t> cannotLead;
  bool keepPath = true;  // record the best path found
  std::function<bool()> interrupted;
  std::function<void()> pathFound;  // told each path that reaches the target
};

// The depth-first enumeration of simple paths from the source; run.distance
// receives the longest path length found per state.
void MaximalDistance(const GraphStore& store, const ArcWeights& weights,
                     const MaximalDistanceSettings& settings, DistanceRun& run);

// The menu entry A.
void ComputeDistances(GraphAnalysisContext& ctx);

}  // namespace tirm
