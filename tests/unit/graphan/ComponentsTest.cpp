// The terminal strongly connected components of small and random graphs.
#include <gtest/gtest.h>

#include <set>

#include "GraphFixture.h"
#include "statespace/Components.h"

namespace tirm {
namespace {

using testing::GraphArcs;

using Intervals = std::vector<std::pair<uint32_t, uint32_t>>;

Intervals Components(const GraphArcs& arcs, bool* interruptedOut = nullptr,
                     std::function<bool()> interrupt = {}) {
  GraphStore store;
  testing::FillStore(store, arcs);
  bool interrupted = false;
  Intervals result;
  for (const TerminalComponent& c : FindTerminalComponents(store, interrupt, interrupted))
    result.push_back({c.first, c.last});
  if (interruptedOut) *interruptedOut = interrupted;
  return result;
}

TEST(Components, SmallGraphs) {
  struct Case {
    const char* name;
    GraphArcs arcs;
    Intervals expected;  // newest first
  };
  const std::vector<Case> cases = {
      {"one cycle through all", {{{1, 2}}, {{2, 3}}, {{3, 1}}}, {{1, 3}}},
      {"a single dead state", {{}}, {{1, 1}}},
      {"a self-loop", {{{1, 1}}}, {{1, 1}}},
      // 1 -> 2 (dead), 1 -> 3 <-> 4: the dead state is found first, so it
      // stands behind the cycle.
      {"dead state and a cycle", {{{1, 2}, {2, 3}}, {}, {{3, 4}}, {{4, 3}}}, {{3, 4}, {2, 2}}},
      // Two terminal cycles reached from a transient prefix.
      {"two terminal cycles",
       {{{1, 2}}, {{2, 3}, {3, 5}}, {{4, 4}}, {{5, 3}}, {{6, 6}}, {{7, 5}}},
       {{5, 6}, {3, 4}}},
      // 2 <-> 3 is left over the arc 3 -> 4: not terminal.
      {"a cycle with an exit", {{{1, 2}}, {{1, 3}}, {{1, 2}, {2, 4}}, {{1, 4}}}, {{4, 4}}},
      // An arc not computed leads nowhere.
      {"arc without target", {{{1, 0}, {2, 2}}, {{1, 1}}}, {{1, 2}}},
  };
  for (const Case& c : cases) EXPECT_EQ(Components(c.arcs), c.expected) << c.name;
}

// The terminal components by their definition: closures of reachability.
Intervals BruteForce(const GraphArcs& arcs) {
  const uint32_t n = static_cast<uint32_t>(arcs.size());
  std::vector<std::vector<bool>> reach(n + 1, std::vector<bool>(n + 1, false));
  for (uint32_t s = 1; s <= n; ++s) {
    std::vector<uint32_t> todo{s};
    reach[s][s] = true;
    while (!todo.empty()) {
      uint32_t v = todo.back();
      todo.pop_back();
      for (const auto& [step, t] : arcs[v - 1])
        if (t != 0 && !reach[s][t]) {
          reach[s][t] = true;
          todo.push_back(t);
        }
    }
  }
  std::set<std::pair<uint32_t, uint32_t>> found;
  for (uint32_t s = 1; s <= n; ++s) {
    // Terminal: every state s reaches also reaches s back.
    bool terminal = true;
    uint32_t first = s, last = s, members = 0;
    for (uint32_t t = 1; t <= n; ++t) {
      if (!reach[s][t]) continue;
      if (!reach[t][s]) terminal = false;
      first = std::min(first, t);
      last = std::max(last, t);
      ++members;
    }
    if (terminal) {
      EXPECT_EQ(members, last - first + 1) << "a terminal component is an interval";
      found.insert({first, last});
    }
  }
  return Intervals(found.begin(), found.end());
}

TEST(Components, RandomGraphsAgreeWithTheDefinition) {
  std::mt19937 random(14);
  for (int round = 0; round < 300; ++round) {
    const GraphArcs arcs = testing::RandomGraph(random, 1 + round % 40, 1 + round % 3, 5);
    Intervals got = Components(arcs);
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, BruteForce(arcs)) << "round " << round;
  }
}

// A chain of 400000 states and a cycle back to its start: the search is
// as deep as the graph and must not use the call stack for it.
TEST(Components, DeepGraphs) {
  const uint32_t n = 400000;
  GraphArcs arcs(n);
  for (uint32_t s = 1; s < n; ++s) arcs[s - 1] = {{1, s + 1}};
  EXPECT_EQ(Components(arcs), (Intervals{{n, n}}));
  arcs[n - 1] = {{2, 1}};
  EXPECT_EQ(Components(arcs), (Intervals{{1, n}}));
}

TEST(Components, InterruptEndsTheSearch) {
  const uint32_t n = 70000;  // more than the arcs between two polls
  GraphArcs arcs(n);
  for (uint32_t s = 1; s < n; ++s) arcs[s - 1] = {{1, s + 1}};
  bool interrupted = false;
  const Intervals got = Components(arcs, &interrupted, [] { return true; });
  EXPECT_TRUE(interrupted);
  EXPECT_TRUE(got.empty());
}

TEST(Components, StepsOfAComponent) {
  GraphStore store;
  testing::FillStore(store, {{{4, 2}}, {{7, 3}, {2, 2}}, {{7, 2}, {5, 1}}});
  std::vector<uint32_t> seen;
  EXPECT_EQ(ComponentSteps(store, {2, 3}, seen, 1), (std::vector<uint32_t>{2, 5, 7}));
  EXPECT_EQ(ComponentSteps(store, {1, 1}, seen, 2), (std::vector<uint32_t>{4}));
}

}  // namespace
}  // namespace tirm
