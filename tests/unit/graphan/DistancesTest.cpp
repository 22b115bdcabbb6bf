// Minimal and maximal distances on small and random graphs.
#include <gtest/gtest.h>

#include "GraphFixture.h"
#include "statespace/Distances.h"

namespace tirm {
namespace {

using testing::GraphArcs;
constexpr uint32_t X = DistanceNotKnown;

DistanceRun Minimal(const GraphArcs& arcs, const ArcWeights& weights, uint32_t source,
                    uint32_t target = 0, const std::vector<uint32_t>& delays = {}) {
  GraphStore store;
  testing::FillStore(store, arcs, delays);
  DistanceRun run;
  run.distance.assign(arcs.size() + 1, X);
  MinimalDistances(store, weights, source, target, {}, run);
  return run;
}

std::vector<uint32_t> Tail(const DistanceRun& run) {
  return std::vector<uint32_t>(run.distance.begin() + 1, run.distance.end());
}

ArcWeights Values(std::vector<uint32_t> stepValues) {
  ArcWeights w;
  w.mode = 'V';
  w.stepValues = std::move(stepValues);
  return w;
}

TEST(MinimalDistances, Modes) {
  // 1 -s1-> 2 -s1-> 3, 1 -s2-> 3, 3 -s1-> 1, 4 unreachable.
  const GraphArcs arcs = {{{1, 2}, {2, 3}}, {{1, 3}}, {{1, 1}}, {{1, 1}}};
  ArcWeights steps;
  EXPECT_EQ(Tail(Minimal(arcs, steps, 1)), (std::vector<uint32_t>{0, 1, 1, X}));
  EXPECT_EQ(Tail(Minimal(arcs, steps, 2)), (std::vector<uint32_t>{2, 0, 1, X}));
  // Step 2 is dearer than two steps 1.
  EXPECT_EQ(Tail(Minimal(arcs, Values({0, 1, 5}), 1)), (std::vector<uint32_t>{0, 1, 2, X}));
  // A step of unbounded value closes its arc.
  EXPECT_EQ(Tail(Minimal(arcs, Values({0, WeightInfinite, 1}), 1)),
            (std::vector<uint32_t>{0, X, 1, X}));
  // Time units: an arc weighs the delay of the state it leaves; no delay
  // counts 0.
  ArcWeights time;
  time.mode = 'U';
  EXPECT_EQ(Tail(Minimal(arcs, time, 1, 0, {3, 0, 2, NoDelay})),
            (std::vector<uint32_t>{0, 3, 3, X}));
  EXPECT_EQ(Tail(Minimal(arcs, time, 2, 0, {3, 0, 2, NoDelay})),
            (std::vector<uint32_t>{2, 0, 0, X}));
}

TEST(MinimalDistances, StopsWhenTheTargetIsTaken) {
  // A chain: the arcs of the target are not followed.
  const GraphArcs chain = {{{1, 2}}, {{1, 3}}, {{1, 4}}, {}};
  EXPECT_EQ(Tail(Minimal(chain, {}, 1, 2)), (std::vector<uint32_t>{0, 1, X, X}));
  EXPECT_EQ(Tail(Minimal(chain, Values({0, 1}), 1, 2)), (std::vector<uint32_t>{0, 1, X, X}));
  EXPECT_EQ(Minimal(chain, {}, 3, 3).distance[3], 0u);
}

// Bellman-Ford as the reference for random graphs and values.
std::vector<uint32_t> Reference(const GraphArcs& arcs, const std::vector<uint32_t>& values,
                                uint32_t source) {
  std::vector<uint64_t> d(arcs.size() + 1, UINT64_MAX);
  d[source] = 0;
  for (std::size_t round = 0; round < arcs.size(); ++round)
    for (uint32_t s = 1; s <= arcs.size(); ++s)
      for (const auto& [step, t] : arcs[s - 1])
        if (d[s] != UINT64_MAX && t != 0) d[t] = std::min(d[t], d[s] + values[step]);
  std::vector<uint32_t> out;
  for (std::size_t s = 1; s < d.size(); ++s)
    out.push_back(d[s] == UINT64_MAX ? X : static_cast<uint32_t>(d[s]));
  return out;
}

TEST(MinimalDistances, RandomGraphsAgreeWithBellmanFord) {
  std::mt19937 random(5);
  for (int round = 0; round < 200; ++round) {
    const GraphArcs arcs = testing::RandomGraph(random, 1 + round % 30, 1 + round % 4, 4);
    std::vector<uint32_t> values{0};
    for (int k = 0; k < 4; ++k)
      values.push_back(std::uniform_int_distribution<uint32_t>(0, 9)(random));
    const uint32_t source = 1 + static_cast<uint32_t>(round) % static_cast<uint32_t>(arcs.size());
    EXPECT_EQ(Tail(Minimal(arcs, Values(values), source)), Reference(arcs, values, source))
        << "round " << round;
    EXPECT_EQ(Tail(Minimal(arcs, {}, source)), Reference(arcs, {0, 1, 1, 1, 1}, source))
        << "round " << round;
    // Weights too large for the ring of buckets take the heap.
    std::vector<uint32_t> large = values;
    for (uint32_t& v : large) v *= 100000;
    EXPECT_EQ(Tail(Minimal(arcs, Values(large), source)), Reference(arcs, large, source))
        << "round " << round;
  }
}

struct MaximalCase {
  const char* name;
  GraphArcs arcs;
  uint32_t target;
  bool circuitFree;
  uint32_t distance;
  std::vector<uint32_t> path;
  bool circuitMet;
};

TEST(MaximalDistance, SimplePaths) {
  const std::vector<MaximalCase> cases = {
      // 1 -> 2 -> 3 -> 4 and the short cut 1 -> 4.
      {"diamond", {{{1, 2}, {1, 4}}, {{1, 3}}, {{1, 4}}, {}}, 4, false, 3, {1, 2, 3, 4}, false},
      // A circuit 2 -> 3 -> 2 on the way: the loop-free maximum is 3.
      {"circuit",
       {{{1, 2}}, {{1, 3}, {1, 4}}, {{1, 2}, {1, 4}}, {}},
       4,
       false,
       3,
       {1, 2, 3, 4},
       true},
      // Assumed circuit-free, a shorter path found first cuts the longer one
      // behind it: only a lower bound (the circuit was met).
      {"assumed circuit-free",
       {{{1, 3}, {1, 2}}, {{1, 3}}, {{1, 4}, {1, 2}}, {}},
       4,
       true,
       2,
       {1, 3, 4},
       true},
      {"unreachable target", {{{1, 2}}, {}, {{1, 2}}}, 3, false, X, {}, false},
      {"source is the target", {{{1, 2}}, {{1, 1}}}, 1, false, 0, {}, true},
  };
  for (const MaximalCase& c : cases) {
    GraphStore store;
    testing::FillStore(store, c.arcs);
    MaximalDistanceSettings settings;
    settings.target = c.target;
    settings.assumeCircuitFree = c.circuitFree;
    uint32_t paths = 0;
    settings.pathFound = [&paths] { ++paths; };
    DistanceRun run;
    run.distance.assign(c.arcs.size() + 1, X);
    MaximalDistance(store, {}, settings, run);
    EXPECT_EQ(run.distance[c.target], c.distance) << c.name;
    EXPECT_EQ(run.bestPath, c.path) << c.name;
    EXPECT_EQ(run.circuitMet, c.circuitMet) << c.name;
  }
}

TEST(MaximalDistance, ParallelArcsAndDeadEndsAreCut) {
  // Three parallel arcs 1 -> 2 of equal weight and a terminal state 3 that
  // cannot lead to the target.
  const GraphArcs arcs = {{{1, 2}, {1, 2}, {1, 2}, {1, 3}}, {{1, 4}}, {{1, 3}}, {}};
  GraphStore store;
  testing::FillStore(store, arcs);
  MaximalDistanceSettings settings;
  settings.target = 4;
  settings.cannotLead = {0, 0, 0, 1, 0};
  uint32_t paths = 0;
  settings.pathFound = [&paths] { ++paths; };
  DistanceRun run;
  run.distance.assign(arcs.size() + 1, X);
  MaximalDistance(store, {}, settings, run);
  EXPECT_EQ(paths, 1u);
  EXPECT_EQ(run.distance[4], 2u);
  EXPECT_EQ(run.distance[3], X);
  // Parallel arcs of different values are different paths.
  paths = 0;
  std::fill(run.distance.begin(), run.distance.end(), X);
  const GraphArcs valued = {{{1, 2}, {2, 2}}, {{1, 3}}, {}};
  GraphStore store2;
  testing::FillStore(store2, valued);
  settings.target = 3;
  settings.cannotLead.clear();
  MaximalDistance(store2, Values({0, 1, 4}), settings, run);
  EXPECT_EQ(paths, 2u);
  EXPECT_EQ(run.distance[3], 5u);
}

}  // namespace
}  // namespace tirm
