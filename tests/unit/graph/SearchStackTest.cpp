// The depth-first stack's positions in a few bytes: numbers at the edges of
// every byte length come back unchanged, in both directions, and pushes and
// pops may interleave.

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "statespace/SearchStack.h"

namespace tirm {
namespace {

using Position = std::array<uint32_t, 3>;
using Positions = std::vector<Position>;

// Collects the entries without popping them; the tests expect them oldest first.
Positions Visited(const SearchStack& stack) {
  Positions seen;
  stack.ForEach([&](uint32_t a, uint32_t b, uint32_t c) { seen.push_back({a, b, c}); });
  return seen;
}

// Starts from ones, so that an expected 0 shows that Pop really wrote it.
Position Popped(SearchStack& stack) {
  Position p{1, 1, 1};
  stack.Pop(p[0], p[1], p[2]);
  return p;
}

TEST(SearchStack, NumbersOfEveryLengthReadBothWays) {
  // The neighbours 127 and 128, 16383 and 16384, 2097151 and 2097152, 268435455 and 268435456 lie
  // on either side of 7, 14, 21 and 28 bits. The last row has the top bit of each byte set in one
  // number and clear in the next.
  const Positions positions = {{0, 0, 0},
                               {1, 127, 128},
                               {128, 0, 16383},
                               {16384, 2097151, 7},
                               {2097152, 1, 268435455},
                               {268435456, 5, 0},
                               {4294967295u, 0, 4294967295u},
                               {3, 4294967295u, 1},
                               {0x80808080u, 0x7f7f7f7fu, 0xffu}};
  SearchStack stack;
  for (const Position& p : positions) stack.Push(p[0], p[1], p[2]);
  EXPECT_EQ(stack.Size(), positions.size());
  EXPECT_EQ(Visited(stack), positions);
  for (std::size_t i = positions.size(); i-- > 0;) EXPECT_EQ(Popped(stack), positions[i]) << i;
  EXPECT_EQ(stack.Size(), 0u);
  EXPECT_TRUE(Visited(stack).empty());
}

TEST(SearchStack, PushesAfterPopsOverwriteTheTop) {
  SearchStack stack;
  stack.Push(300, 2, 0);
  stack.Push(70000, 1, 9);
  Popped(stack);
  // Takes the place of (70000, 1, 9) with a much smaller first number and a larger second, so
  // leftovers of the popped entry would show in either reading direction.
  stack.Push(5, 900, 3);
  EXPECT_EQ(Visited(stack), (Positions{{300, 2, 0}, {5, 900, 3}}));
  EXPECT_EQ(Popped(stack), (Position{5, 900, 3}));
  EXPECT_EQ(Popped(stack), (Position{300, 2, 0}));
}

}  // namespace
}  // namespace tirm
