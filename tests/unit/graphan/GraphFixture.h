#pragma once
// Small graphs written out by hand (or drawn at random) in the graph store:
// state i + 1 has the arcs arcs[i], each (step, target), target 0 for an arc
// not computed. States are numbered as given; RenumberDepthFirst gives the
// numbering of the graph construction (depth first from state 1, arcs in
// order).

#include <cstdint>
#include <random>
#include <utility>
#include <vector>

#include "statespace/StateStore.h"

namespace tirm::testing {

using ArcList = std::vector<std::pair<uint32_t, uint32_t>>;  // (step, target)
using GraphArcs = std::vector<ArcList>;

// delays: per state (timed store) or empty (untimed).
inline void FillStore(GraphStore& store, const GraphArcs& arcs,
                      const std::vector<uint32_t>& delays = {}) {
  const bool timed = !delays.empty();
  const uint16_t places[] = {1};
  store.InitGraphStore(places, timed);
  for (uint32_t i = 0; i < arcs.size(); ++i) {
    bool isNew = false;
    const uint32_t marking[] = {i};
    const MarkingNumber m = store.StoreMarking(marking, isNew);
    ClockNumber c = 0;
    if (timed) {
      const uint32_t clocks[] = {0};
      c = store.StoreClocks(clocks, isNew);
    }
    std::vector<uint32_t> steps;
    for (const auto& [step, target] : arcs[i]) steps.push_back(step);
    const StateNumber s = store.AddState(m, c, steps, timed ? delays[i] : NoDelay);
    const ArcIndex first = store.FirstArc(s);
    for (uint32_t k = 0; k < arcs[i].size(); ++k) store.SetArcTarget(first + k, arcs[i][k].second);
  }
}

// The states reachable from state 1, renumbered in depth-first discovery
// order (arcs in order), as the graph construction numbers them.
inline GraphArcs RenumberDepthFirst(const GraphArcs& arcs) {
  std::vector<uint32_t> number(arcs.size() + 1, 0);
  std::vector<uint32_t> order;
  std::vector<std::pair<uint32_t, uint32_t>> stack{{1, 0}};
  number[1] = 1;
  order.push_back(1);
  while (!stack.empty()) {
    auto& [s, k] = stack.back();
    if (k == arcs[s - 1].size()) {
      stack.pop_back();
      continue;
    }
    const uint32_t t = arcs[s - 1][k++].second;
    if (t == 0 || number[t] != 0) continue;
    number[t] = static_cast<uint32_t>(order.size() + 1);
    order.push_back(t);
    stack.push_back({t, 0});
  }
  GraphArcs renumbered;
  for (uint32_t s : order) {
    ArcList list;
    for (const auto& [step, t] : arcs[s - 1]) list.push_back({step, t == 0 ? 0 : number[t]});
    renumbered.push_back(list);
  }
  return renumbered;
}

// A random graph of n states with up to maxOut arcs each, steps 1..steps.
inline GraphArcs RandomGraph(std::mt19937& random, uint32_t n, uint32_t maxOut, uint32_t steps) {
  GraphArcs arcs(n);
  for (ArcList& list : arcs) {
    const uint32_t out = std::uniform_int_distribution<uint32_t>(0, maxOut)(random);
    for (uint32_t k = 0; k < out; ++k)
      list.push_back({std::uniform_int_distribution<uint32_t>(1, steps)(random),
                      std::uniform_int_distribution<uint32_t>(1, n)(random)});
  }
  return RenumberDepthFirst(arcs);
}

}  // namespace tirm::testing
