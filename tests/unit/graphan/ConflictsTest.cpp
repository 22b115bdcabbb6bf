// False diamonds at a state of small graphs.
#include <gtest/gtest.h>

#include "GraphFixture.h"
#include "statespace/Conflicts.h"

namespace tirm {
namespace {

using testing::GraphArcs;

TEST(FalseDiamonds, AtAState) {
  // Steps: 1 = {t1}, 2 = {t2}, 3 = {t1,t2}, 4 = {t3}, 5 = {t4}, 6 = {t1,t3}.
  const std::vector<std::vector<uint32_t>> steps = {{}, {1}, {2}, {1, 2}, {3}, {4}, {1, 3}};
  const auto transitionsOf = [&steps](uint32_t step) { return steps[step]; };
  struct Case {
    const char* name;
    GraphArcs arcs;                                       // state 1 is examined
    std::vector<std::pair<ArcIndex, ArcIndex>> expected;  // (i, j) of each diamond
  };
  const std::vector<Case> cases = {
      // After t1 only t3, after t2 only t4: {t1} and {t2} are a false diamond.
      {"false diamond", {{{1, 2}, {2, 3}, {3, 4}}, {{4, 4}}, {{5, 4}}, {}}, {{1, 2}}},
      {"two arcs only", {{{1, 2}, {2, 3}}, {{4, 3}}, {}}, {}},
      // t2 stays enabled after t1: a true diamond.
      {"true diamond", {{{1, 2}, {2, 3}, {3, 4}}, {{2, 4}}, {{5, 4}}, {}}, {}},
      {"no union step", {{{1, 2}, {2, 3}, {4, 4}}, {{4, 4}}, {{5, 4}}, {}}, {}},
      // {t1} and {t1,t3} share t1; {t2} and {t1,t3} have no union step.
      {"not disjoint", {{{1, 2}, {6, 3}, {2, 4}}, {}, {}, {}}, {}},
      {"union arc not computed", {{{1, 2}, {2, 3}, {3, 0}}, {{4, 4}}, {{5, 4}}, {}}, {}},
  };
  for (const Case& c : cases) {
    GraphStore store;
    testing::FillStore(store, c.arcs);
    std::vector<std::pair<ArcIndex, ArcIndex>> got;
    for (const FalseDiamond& d : FalseDiamondsAt(store, 1, transitionsOf))
      got.push_back({d.i, d.j});
    EXPECT_EQ(got, c.expected) << c.name;
  }
}

}  // namespace
}  // namespace tirm
