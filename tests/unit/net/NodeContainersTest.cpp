// NodeSet, Bag and NodeList: results of every operation, checked against
// std::set on sets that straddle word boundaries.

#include "net/NodeContainers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <vector>

#include "net/Net.h"

namespace tirm {
namespace {

// Runs the container operations on small inputs and compares each outcome with a std::set of the
// same members or with results written out by hand. Contents are first copied into vectors of
// numbers, or of number and count pairs, so order and stray entries matter too. Sets hold bare
// numbers and stand alone, while bags and lists refer to nodes that a net in the shared fixture
// creates.
NodeSet SetOf(std::initializer_list<uint32_t> members) {
  NodeSet set;
  for (uint32_t n : members) NodeSetIncl(set, n);
  return set;
}

std::vector<uint32_t> Members(const NodeSet& set) {
  return {set.begin(), set.end()};
}

TEST(NodeSet, BlockBoundariesAndTrimming) {
  NodeSet set;
  // 1536 is a multiple of 64, so these neighbours lie on either side of a word boundary. Excluding
  // 1536 empties the last word, which has to go for the set to equal one built from 1535 alone.
  NodeSetIncl(set, 1535);
  NodeSetIncl(set, 1536);
  NodeSetExcl(set, 1536);
  EXPECT_EQ(Members(set), std::vector<uint32_t>{1535});
  EXPECT_EQ(set, SetOf({1535}));  // no trailing empty words are left behind
  EXPECT_EQ(NodeSetLast(set), 1535u);

  NodeSetExcl(set, 1535);
  EXPECT_TRUE(set.Empty());
  EXPECT_TRUE(set.Words().empty());
  EXPECT_EQ(NodeSetFirst(set), NoNode);
  EXPECT_EQ(NodeSetLast(set), NoNode);
  // Pins the value of NoNode itself; the two checks above would also pass with another constant.
  EXPECT_EQ(NodeSetFirst(set), 4294770690u);

  NodeSetExcl(set, 70000);  // excluding from an empty set creates nothing
  EXPECT_TRUE(set.Words().empty());
}

TEST(NodeSet, EmptySetIsValidEverywhere) {
  const NodeSet empty;
  const NodeSet some = SetOf({0, 64, 5000});
  EXPECT_TRUE(NodeSetSubset(empty, some));
  EXPECT_FALSE(NodeSetSubset(some, empty));
  EXPECT_FALSE(NodeSetMeets(empty, some));
  EXPECT_TRUE(NodeSetEqual(empty, NodeSet{}));
  EXPECT_EQ(NodeSetNext(empty, 0), NoNode);
  EXPECT_EQ(empty.begin(), empty.end());
  NodeSet copy = some;
  // The empty set has no words at all, so an operation on two sets must cope with either side
  // ending at once.
  NodeSetIntersect(copy, empty);
  EXPECT_TRUE(copy.Empty());
  copy = some;
  NodeSetMinus(copy, some);
  EXPECT_TRUE(copy.Empty());
  EXPECT_TRUE(copy.Words().empty());
}

TEST(NodeSet, LongerSetIsNoSubsetOfShorter) {
  // a's members beyond b's last one make it no subset, whatever the rest.
  EXPECT_FALSE(NodeSetSubset(SetOf({1, 2000}), SetOf({1, 2, 3})));
  EXPECT_TRUE(NodeSetSubset(SetOf({1, 3}), SetOf({1, 2, 3, 2000})));
}

TEST(NodeSet, OperationsAgreeWithStdSet) {
  std::mt19937 random(7);
  const uint32_t ranges[] = {64, 130, 1600, 6000};
  for (int round = 0; round < 400; ++round) {
    const uint32_t range = ranges[round % 4];
    std::set<uint32_t> x, y;
    NodeSet a, b;
    const int sizeA = static_cast<int>(random() % 12);
    const int sizeB = static_cast<int>(random() % 12);
    for (int i = 0; i < sizeA; ++i) x.insert(random() % range);
    for (int i = 0; i < sizeB; ++i) y.insert(random() % range);
    // Every fifth round makes y contain all of x, as random sets would seldom be subsets. The
    // ranges repeat every four rounds, so each range gets 20 such rounds out of the 400.
    if (round % 5 == 0) y.insert(x.begin(), x.end());  // make subsets common
    for (uint32_t n : x) NodeSetIncl(a, n);
    for (uint32_t n : y) NodeSetIncl(b, n);

    std::vector<uint32_t> want;
    NodeSet u = a;
    NodeSetUnion(u, b);
    std::set_union(x.begin(), x.end(), y.begin(), y.end(), std::back_inserter(want));
    EXPECT_EQ(Members(u), want);
    want.clear();
    NodeSet i = a;
    NodeSetIntersect(i, b);
    std::set_intersection(x.begin(), x.end(), y.begin(), y.end(), std::back_inserter(want));
    EXPECT_EQ(Members(i), want);
    // want still holds the intersection here, so this check has to come before the next clear.
    EXPECT_EQ(NodeSetMeets(a, b), !want.empty());
    EXPECT_EQ(i.Empty(), i.Words().empty());
    want.clear();
    NodeSet m = a;
    NodeSetMinus(m, b);
    std::set_difference(x.begin(), x.end(), y.begin(), y.end(), std::back_inserter(want));
    EXPECT_EQ(Members(m), want);
    EXPECT_EQ(m.Empty(), m.Words().empty());

    EXPECT_EQ(NodeSetSubset(a, b), std::includes(y.begin(), y.end(), x.begin(), x.end()));
    EXPECT_EQ(NodeSetEqual(a, b), x == y);
    EXPECT_EQ(a.Count(), x.size());
    EXPECT_EQ(NodeSetFirst(a), x.empty() ? NoNode : *x.begin());
    EXPECT_EQ(NodeSetLast(a), x.empty() ? NoNode : *x.rbegin());
    const uint32_t from = random() % range;
    auto next = x.lower_bound(from);
    // The starting number itself counts, as with lower_bound: in {3, 9} the next from 3 is 3 and
    // from 4 is 9.
    EXPECT_EQ(NodeSetNext(a, from), next == x.end() ? NoNode : *next);
    // 7 shares no factor with 64, so in the two larger ranges the probes pass over all bit
    // positions of a word.
    for (uint32_t n = 0; n < range; n += 7) EXPECT_EQ(NodeSetHas(a, n), x.count(n) == 1);
  }
}

// ---------------------------------------------------------------------------
// Bags and lists hold nodes; a small net provides them.

class NodeFixture : public ::testing::Test {
 protected:
  // Finds the node or creates it, so P(5) means the same node however often a test writes it. Bags
  // and lists point to nodes of net, which outlives them because they are locals of the test
  // bodies.
  Node* P(NodeNumber n) {
    Node* node = net.FindNode(n, true);
    return node ? node : net.NewNode(n, true);
  }
  Net net;
};

using Counts = std::vector<std::pair<uint32_t, uint32_t>>;

Counts CountsOf(const Bag& bag) {
  Counts counts;
  for (const BagCell& cell : bag) counts.emplace_back(cell.node->number, cell.count);
  return counts;
}

using BagTest = NodeFixture;

TEST_F(BagTest, AddKeepsOrderAndRemoveLowersOrDrops) {
  Bag bag;
  BagAdd(bag, P(5), 2);
  BagAdd(bag, P(1), 1);
  BagAdd(bag, P(3), 4);
  BagAdd(bag, P(5), 3);
  BagAdd(bag, P(5), 0);  // adding 0 to a present node changes nothing
  EXPECT_EQ(CountsOf(bag), (Counts{{1, 1}, {3, 4}, {5, 5}}));
  BagAdd(bag, P(7), 0);  // an absent node enters with the count 0
  EXPECT_EQ(CountsOf(bag), (Counts{{1, 1}, {3, 4}, {5, 5}, {7, 0}}));
  // Taking 1 from a count of 0 drops the cell instead of wrapping below zero; removing 100000 from
  // a count of 1 further down follows the same rule.
  BagRemove(bag, P(7), 1);

  BagRemove(bag, P(3), 1);
  EXPECT_EQ(BagCount(P(3), bag), 3u);
  BagRemove(bag, P(3), RemoveAll);
  EXPECT_FALSE(BagHas(P(3), bag));
  BagRemove(bag, P(5), 5);  // exactly the count removes the cell
  BagRemove(bag, P(9), 1);  // absent nodes are ignored
  EXPECT_EQ(CountsOf(bag), (Counts{{1, 1}}));
  BagRemove(bag, P(1), 100000);
  EXPECT_TRUE(bag.empty());
  BagAdd(bag, P(2), 250000);  // the whole entry goes, whatever its count
  BagRemove(bag, P(2), RemoveAll);
  EXPECT_TRUE(bag.empty());
}

TEST_F(BagTest, SetReplacesInsertsAndRemoves) {
  Bag bag;
  BagSet(bag, P(4), 2);
  BagSet(bag, P(2), 7);
  BagSet(bag, P(4), 1);
  // Setting an absent node to 0 adds no cell, unlike BagAdd, which enters it with the count 0.
  BagSet(bag, P(9), 0);
  EXPECT_EQ(CountsOf(bag), (Counts{{2, 7}, {4, 1}}));
  BagSet(bag, P(2), 0);
  EXPECT_EQ(CountsOf(bag), (Counts{{4, 1}}));
}

TEST_F(BagTest, CountsSaturateInsteadOfWrappingToZero) {
  Bag a, b;
  BagAdd(a, P(1), 4000000000u);
  // The sum 8000000000 does not fit in 32 bits and would wrap to 3705032704; the count stops at
  // the largest value instead.
  BagAdd(a, P(1), 4000000000u);
  EXPECT_EQ(BagCount(P(1), a), 4294967295u);
  BagAdd(b, P(1), 4000000000u);
  EXPECT_EQ(BagCount(P(1), BagSum(a, b)), 4294967295u);
}

TEST_F(BagTest, MergesWalkBothBags) {
  Bag a, b;
  BagAdd(a, P(1), 2);
  BagAdd(a, P(4), 1);
  BagAdd(a, P(6), 5);
  BagAdd(b, P(2), 1);
  BagAdd(b, P(4), 3);
  BagAdd(b, P(6), 2);
  BagAdd(b, P(9), 1);
  // The sum keeps nodes found in either bag, adding counts where both have one: node 4 gets 1 + 3
  // = 4. The minimum keeps shared nodes only: node 6 gets 2 from 5 and 2.
  EXPECT_EQ(CountsOf(BagSum(a, b)), (Counts{{1, 2}, {2, 1}, {4, 4}, {6, 7}, {9, 1}}));
  EXPECT_EQ(CountsOf(BagMin(a, b)), (Counts{{4, 1}, {6, 2}}));
  EXPECT_EQ(CountsOf(BagCopy(a)), CountsOf(a));
  EXPECT_EQ(BagToSet(b), SetOf({2, 4, 6, 9}));
  EXPECT_TRUE(BagMin(a, Bag{}).empty());
}

TEST_F(BagTest, Included) {
  struct Case {
    Counts a, b;
    bool included;
  };
  // Each count in a may be at most the count of the same node in b. The fifth case steps over b's
  // extra node 2; in the sixth, node 4 lies beyond b's last node; in the seventh, node 2 falls
  // between 1 and 3.
  const Case cases[] = {
      {{{1, 2}}, {{1, 1}}, false},
      {{}, {{1, 1}}, true},
      {{}, {}, true},
      {{{1, 1}}, {}, false},
      {{{1, 1}, {3, 2}}, {{1, 1}, {2, 9}, {3, 2}}, true},
      {{{1, 1}, {4, 2}}, {{1, 1}, {3, 2}}, false},
      {{{2, 1}}, {{1, 5}, {3, 5}}, false},
  };
  for (const Case& c : cases) {
    Bag a, b;
    for (auto [n, k] : c.a) BagAdd(a, P(static_cast<NodeNumber>(n)), k);
    for (auto [n, k] : c.b) BagAdd(b, P(static_cast<NodeNumber>(n)), k);
    EXPECT_EQ(BagIncluded(a, b), c.included) << testing::PrintToString(c.a);
  }
}

using ListTest = NodeFixture;

std::vector<uint32_t> NumbersOf(const NodeList& list) {
  std::vector<uint32_t> numbers;
  // 99999 stands for the null cell; no test here gives that number to a node.
  for (const Node* node : list) numbers.push_back(node ? node->number : 99999);
  return numbers;
}

TEST_F(ListTest, InsertSortsAndIgnoresPresentNodes) {
  NodeList list;
  for (NodeNumber n : {4, 2, 8, 2, 4}) ListInsert(P(n), list);
  EXPECT_EQ(NumbersOf(list), (std::vector<uint32_t>{2, 4, 8}));
  ListInsert(nullptr, list);  // the special cell goes last
  // 9 is the largest number so far but still goes before the null cell, which keeps the last
  // position.
  ListInsert(P(9), list);
  EXPECT_EQ(NumbersOf(list), (std::vector<uint32_t>{2, 4, 8, 9, 99999}));
  ListRemove(P(4), list);
  ListRemove(P(5), list);
  EXPECT_TRUE(ListHas(P(8), list));
  EXPECT_FALSE(ListHas(P(4), list));
  EXPECT_EQ(NumbersOf(list), (std::vector<uint32_t>{2, 8, 9, 99999}));
}

TEST_F(ListTest, TwoListOperations) {
  struct Case {
    std::vector<NodeNumber> a, b;
    std::vector<uint32_t> unite, common, minus;
    bool meets, subset, equal;
  };
  // An empty list is a subset of any list, itself included, yet meets none, so the second and
  // third cases expect subset without meets.
  const Case cases[] = {
      {{1, 3, 5}, {2, 3, 6}, {1, 2, 3, 5, 6}, {3}, {1, 5}, true, false, false},
      {{}, {1}, {1}, {}, {}, false, true, false},
      {{}, {}, {}, {}, {}, false, true, true},
      {{2, 4}, {1, 2, 3, 4}, {1, 2, 3, 4}, {2, 4}, {}, true, true, false},
      {{1, 2}, {1, 2}, {1, 2}, {1, 2}, {}, true, true, true},
      {{7}, {1, 2}, {1, 2, 7}, {}, {7}, false, false, false},
  };
  for (const Case& c : cases) {
    NodeList a, b;
    for (NodeNumber n : c.a) ListInsert(P(n), a);
    for (NodeNumber n : c.b) ListInsert(P(n), b);
    // ListUnion and ListMinus change their first argument, so they get copies; a has to keep its
    // contents for the checks that follow.
    NodeList u = ListCopy(a);
    ListUnion(u, b);
    EXPECT_EQ(NumbersOf(u), c.unite);
    EXPECT_EQ(NumbersOf(ListCommon(a, b)), c.common);
    NodeList m = ListCopy(a);
    ListMinus(m, b);
    EXPECT_EQ(NumbersOf(m), c.minus);
    EXPECT_EQ(ListMeets(a, b), c.meets);
    EXPECT_EQ(ListSubset(a, b), c.subset);
    EXPECT_EQ(ListEqual(a, b), c.equal);
  }
}

TEST_F(ListTest, SetConversions) {
  Node* t3 = net.NewNode(3, false);
  Node* t7 = net.NewNode(7, false);
  NodeList list;
  ListInsert(t7, list);
  ListInsert(t3, list);
  ListInsert(nullptr, list);
  // the null cell stands for the largest transition number plus one
  EXPECT_EQ(ListToSet(net, list), SetOf({3, 7, 8}));
  // Numbers without a transition are skipped: 1 names none, and 8, which came from the null cell,
  // does not turn back into one. Going to a set and back therefore loses the null cell.
  NodeList back = ListFromSet(net, SetOf({1, 3, 7, 8}), false);
  EXPECT_EQ(NumbersOf(back), (std::vector<uint32_t>{3, 7}));
  EXPECT_EQ(back[0], t3);
}

}  // namespace
}  // namespace tirm
