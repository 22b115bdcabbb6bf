// The depth-first stack's positions in a few bytes: numbers at the edges of
// every byte length come back unchanged, in both directions, and pushes and
// pops may interleave.

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "statespace/SearchStack.h"

namespace tirm {
namespace {

using Pairs = std::vector<std::pair<uint32_t, uint32_t>>;

Pairs Visited(const SearchStack& stack) {
  Pairs seen;
  stack.ForEach([&](uint32_t a, uint32_t b) { seen.emplace_back(a, b); });
  return seen;
}

TEST(SearchStack, NumbersOfEveryLengthReadBothWays) {
  const Pairs pairs = {{0, 0},
                       {1, 127},
                       {128, 0},
                       {16383, 16384},
                       {2097151, 7},
                       {2097152, 1},
                       {268435455, 0},
                       {268435456, 5},
                       {4294967295u, 0},
                       {3, 4294967295u},
                       {0x80808080u, 0x7f7f7f7fu}};
  SearchStack stack;
  for (const auto& [a, b] : pairs) stack.Push(a, b);
  EXPECT_EQ(stack.Size(), pairs.size());
  EXPECT_EQ(Visited(stack), pairs);
  for (std::size_t i = pairs.size(); i-- > 0;) {
    uint32_t a = 1, b = 1;
    stack.Pop(a, b);
    EXPECT_EQ(std::make_pair(a, b), pairs[i]) << i;
  }
  EXPECT_EQ(stack.Size(), 0u);
  EXPECT_TRUE(Visited(stack).empty());
}

TEST(SearchStack, PushesAfterPopsOverwriteTheTop) {
  SearchStack stack;
  stack.Push(300, 2);
  stack.Push(70000, 1);
  uint32_t a = 0, b = 0;
  stack.Pop(a, b);
  stack.Push(5, 900);
  EXPECT_EQ(Visited(stack), (Pairs{{300, 2}, {5, 900}}));
  stack.Pop(a, b);
  EXPECT_EQ(std::make_pair(a, b), std::make_pair(5u, 900u));
  stack.Pop(a, b);
  EXPECT_EQ(std::make_pair(a, b), std::make_pair(300u, 2u));
}

}  // namespace
}  // namespace tirm
