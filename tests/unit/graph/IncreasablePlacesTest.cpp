// The places a covering marking may exceed: weightings under which no
// transition raises the weighted token sum cover the others.

#include <gtest/gtest.h>

#include <vector>

#include "statespace/GrowthBounds.h"

namespace tirm {
namespace {

// Per transition its net change as (place, change) pairs.
using Net = std::vector<std::vector<EntryChange>>;

TEST(IncreasablePlaces, PlacesNoWeightingCovers) {
  struct Case {
    const char* name;
    std::size_t places;
    Net net;
    std::vector<uint8_t> increasable;
  };
  const std::vector<Case> cases = {
      {"a cycle of one token",
       3,
       {{{0, -1}, {1, 1}}, {{1, -1}, {2, 1}}, {{2, -1}, {0, 1}}},
       {0, 0, 0}},
      {"a transition without pre-places beside a move",
       3,
       {{{0, 1}}, {{1, -1}, {2, 1}}},
       {1, 0, 0}},
      {"a read place that feeds another", 2, {{{1, 1}}}, {0, 1}},
      // think + fork -> catch, catch + fork' -> eat, eat -> think + fork + fork'
      {"a philosopher, weighted 1, 1, 1, 2, 3",
       5,
       {{{0, -1}, {1, -1}, {3, 1}}, {{3, -1}, {2, -1}, {4, 1}}, {{4, -1}, {0, 1}, {1, 1}, {2, 1}}},
       {0, 0, 0, 0, 0}},
      {"two for one back and forth", 2, {{{0, -2}, {1, 1}}, {{1, -1}, {0, 2}}}, {0, 0}},
      {"one for two, one back", 2, {{{0, -1}, {1, 2}}, {{1, -1}, {0, 1}}}, {1, 1}},
      {"a sink beside a cycle", 3, {{{0, -1}}, {{1, -1}, {2, 1}}, {{2, -1}, {1, 1}}}, {0, 0, 0}},
      {"no transitions", 2, {}, {0, 0}},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> expected = c.increasable;
    expected.resize(c.places);
    EXPECT_EQ(IncreasablePlaces(c.places, c.net), expected) << c.name;
  }
}

}  // namespace
}  // namespace tirm
