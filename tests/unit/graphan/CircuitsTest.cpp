// The enumeration of elementary circuits and the efficiencies.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "GraphFixture.h"
#include "statespace/Circuits.h"

namespace tirm {
namespace {

using testing::GraphArcs;
using Circuit = std::vector<ArcIndex>;  // arcs, rotated to start at the smallest

Circuit Normalised(Circuit c) {
  std::rotate(c.begin(), std::min_element(c.begin(), c.end()), c.end());
  return c;
}

std::vector<Circuit> Circuits(const GraphArcs& arcs) {
  GraphStore store;
  testing::FillStore(store, arcs);
  std::vector<Circuit> found;
  EnumerateCircuits(store,
                    [&found](std::span<const CircuitCell> cells, std::size_t from) {
                      Circuit c;
                      for (std::size_t k = from; k < cells.size(); ++k)
                        c.push_back(cells[k].next - 1);
                      found.push_back(c);
                    },
                    {});
  return found;
}

TEST(Circuits, SmallGraphs) {
  struct Case {
    const char* name;
    GraphArcs arcs;
    std::vector<Circuit> expected;  // arcs of each circuit from its closing state, in order
  };
  const std::vector<Case> cases = {
      {"no circuit", {{{1, 2}, {2, 3}}, {{1, 3}}, {}}, {}},
      {"self-loop", {{{1, 1}}}, {{1}}},
      // 1 -> 2 -> 3 -> 1 is found before 1 -> 2 -> 1.
      {"two loops", {{{1, 2}}, {{2, 3}, {3, 1}}, {{4, 1}}}, {{1, 2, 4}, {1, 3}}},
      // The loop 2 <-> 3 is reached over both 1 -> 2 and 1 -> 3 but found once.
      {"reached twice", {{{1, 2}, {1, 3}}, {{1, 3}}, {{1, 2}}}, {{3, 4}}},
  };
  for (const Case& c : cases) EXPECT_EQ(Circuits(c.arcs), c.expected) << c.name;
}

// Every elementary circuit among the states reachable from state 1, by
// brute force over the arcs.
std::set<Circuit> AllCircuits(const GraphArcs& arcs) {
  std::vector<ArcIndex> firstArc(arcs.size() + 1, 1);
  for (std::size_t s = 1; s < arcs.size(); ++s)
    firstArc[s] = firstArc[s - 1] + static_cast<ArcIndex>(arcs[s - 1].size());
  std::set<Circuit> all;
  // Depth first from every start over simple paths; a circuit is kept when
  // it returns to its start.
  for (uint32_t start = 1; start <= arcs.size(); ++start) {
    std::vector<std::pair<uint32_t, uint32_t>> stack{{start, 0}};
    std::vector<ArcIndex> path;
    std::vector<bool> on(arcs.size() + 1, false);
    on[start] = true;
    while (!stack.empty()) {
      auto& [s, k] = stack.back();
      if (k == arcs[s - 1].size()) {
        on[s] = false;
        stack.pop_back();
        if (!path.empty()) path.pop_back();
        continue;
      }
      const ArcIndex a = firstArc[s - 1] + k;
      const uint32_t t = arcs[s - 1][k++].second;
      if (t == start) {
        Circuit c = path;
        c.push_back(a);
        all.insert(Normalised(c));
      } else if (t != 0 && !on[t]) {
        on[t] = true;
        path.push_back(a);
        stack.push_back({t, 0});
      }
    }
  }
  return all;
}

TEST(Circuits, RandomGraphsGiveEveryCircuitOnce) {
  std::mt19937 random(66);
  for (int round = 0; round < 200; ++round) {
    const GraphArcs arcs = testing::RandomGraph(random, 1 + round % 9, 1 + round % 3, 3);
    std::vector<Circuit> found = Circuits(arcs);
    std::set<Circuit> distinct;
    for (const Circuit& c : found) distinct.insert(Normalised(c));
    EXPECT_EQ(distinct.size(), found.size()) << "round " << round;
    EXPECT_EQ(distinct, AllCircuits(arcs)) << "round " << round;
  }
}

TEST(Circuits, Efficiency) {
  struct Case {
    uint32_t value, length, scaled, scale;
    bool infinite;
  };
  const std::vector<Case> cases = {
      {5, 0, 0, 1, true},        {0, 0, 0, 1, false},       {5, 2, 250, 100, false},
      {700, 3, 2333, 10, false}, {7000, 3, 2333, 1, false},
  };
  for (const Case& c : cases) {
    const Efficiency e = EfficiencyOf(c.value, c.length);
    EXPECT_EQ(e.infinite, c.infinite) << c.value << "/" << c.length;
    if (c.infinite) continue;
    EXPECT_EQ(e.scaled, c.scaled) << c.value << "/" << c.length;
    EXPECT_EQ(e.scale, c.scale) << c.value << "/" << c.length;
  }
  // 2.50 against 233.3: compared at scale 10.
  EXPECT_LT(CompareEfficiency(EfficiencyOf(5, 2), EfficiencyOf(700, 3)), 0);
  EXPECT_EQ(CompareEfficiency(EfficiencyOf(5, 2), EfficiencyOf(10, 4)), 0);
  EXPECT_GT(CompareEfficiency(EfficiencyOf(5, 0), EfficiencyOf(7000, 3)), 0);
}

}  // namespace
}  // namespace tirm
