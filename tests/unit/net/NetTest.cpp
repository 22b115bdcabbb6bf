// The net: rings in ascending order, arcs on both ends, deletion with its
// side effects, renumbering, aggregates, names and the signal closure.

#include "net/Net.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <sstream>
#include <vector>

namespace tirm {
namespace {

// Builds small nets by hand or from seeded random numbers, changes them through Net, and compares
// the remains with expected node numbers. The helpers flatten rings, lists and bags into vectors,
// so order is checked along with content. ExpectRing is the common check after insertion,
// deletion, renumbering and moving. The last part grows two nets from one seed and compares them
// as text, so deleting nodes as a batch must leave the same net as deleting them one at a time.
std::vector<uint32_t> Numbers(NodeRange range) {
  std::vector<uint32_t> numbers;
  for (const Node* node : range) numbers.push_back(node->number);
  return numbers;
}

std::vector<uint32_t> NumbersOf(const NodeList& list) {
  std::vector<uint32_t> numbers;
  for (const Node* node : list) numbers.push_back(node->number);
  return numbers;
}

std::vector<uint32_t> NumbersOf(const Bag& bag) {
  std::vector<uint32_t> numbers;
  for (const BagCell& cell : bag) numbers.push_back(cell.node->number);
  return numbers;
}

NodeSet SetOf(std::initializer_list<uint32_t> members) {
  NodeSet set;
  for (uint32_t n : members) NodeSetIncl(set, n);
  return set;
}

// Takes at most 16 characters and leaves blanks behind a shorter text: "p1" becomes p1 and blanks,
// "" is all blanks, and a 17th character is dropped.
Name NameOf(std::string_view text) {
  Name name;
  name.fill(' ');
  std::copy_n(text.begin(), std::min<std::size_t>(text.size(), 16), name.begin());
  return name;
}

// Walks the ring both ways and checks it against the expected numbers.
void ExpectRing(const Net& net, bool isPlace, const std::vector<uint32_t>& want) {
  EXPECT_EQ(Numbers(net.Nodes(isPlace)), want);
  EXPECT_EQ(net.Count(isPlace), want.size());
  if (want.empty()) {
    EXPECT_EQ(net.FirstNode(isPlace), nullptr);
    return;
  }
  std::vector<uint32_t> backwards;
  const Node* node = net.LastNode(isPlace);
  // The walk takes as many steps as nodes are expected, so it cannot circle forever; inserting at
  // the front turns the descending walk back into ascending order.
  for (std::size_t i = 0; i < want.size(); ++i, node = node->Prev()) {
    backwards.insert(backwards.begin(), node->number);
  }
  EXPECT_EQ(node, net.LastNode(isPlace));  // back round to the last node
  EXPECT_EQ(backwards, want);
  EXPECT_EQ(net.FirstNode(isPlace)->Prev(), net.LastNode(isPlace));
  for (uint32_t n : want) EXPECT_EQ(net.FindNode(n, isPlace)->number, n);
}

// The insertions take three different paths: 5 enters an empty ring, 2 goes before the head and 9
// after the last node.
TEST(NetRing, NewNodesAreKeptInAscendingOrder) {
  Net net;
  EXPECT_EQ(net.FindNode(5, true), nullptr);  // empty ring
  net.NewNode(5, true);
  net.NewNode(2, true);
  net.NewNode(9, true);
  ExpectRing(net, true, {2, 5, 9});
  EXPECT_EQ(net.FirstNode(true)->number, 2);
  EXPECT_EQ(net.FirstNode(true)->Prev()->number, 9);
  ExpectRing(net, false, {});
  EXPECT_EQ(net.FindNode(70000, true), nullptr);  // never wraps onto node 4464
  EXPECT_EQ(net.LargestNumber(true), 9u);
  EXPECT_EQ(net.NumberSet(true), SetOf({2, 5, 9}));
}

TEST(NetRing, NewNodeIsBlankAndKeepsAnExistingNode) {
  Net net;
  Node* t = net.NewNode(4, false);
  EXPECT_EQ(t->name, NameOf(""));
  EXPECT_FALSE(t->isPlace);
  EXPECT_EQ(t->aggregate, nullptr);
  EXPECT_FALSE(t->conjunction || t->greedy);
  t->priority = 3;
  // A number already taken returns the node that has it, fields untouched: the priority 3 set
  // above is still there.
  EXPECT_EQ(net.NewNode(4, false), t);
  EXPECT_EQ(t->priority, 3u);
  EXPECT_EQ(net.TransitionCount(), 1u);
  EXPECT_EQ(net.FindNode(4, true), nullptr);  // kinds are numbered apart
}

TEST(NetRing, RandomInsertionsAndDeletions) {
  std::mt19937 random(11);
  Net net;
  std::set<uint32_t> want;
  for (int step = 0; step < 3000; ++step) {
    // Two bands of numbers are drawn, 0 to 399 and, on every third step, 65100 to 65499, which
    // stays just below 65536.
    const NodeNumber n = static_cast<NodeNumber>(random() % 400 + (step % 3 == 0 ? 65100 : 0));
    if (random() % 3 == 0) {
      net.DeleteNode(net.FindNode(n, true));
      want.erase(n);
    } else {
      net.NewNode(n, true);
      want.insert(n);
    }
  }
  ExpectRing(net, true, {want.begin(), want.end()});
}

class NetTest : public ::testing::Test {
 protected:
  Node* P(NodeNumber n) { return net.NewNode(n, true); }
  Node* T(NodeNumber n) { return net.NewNode(n, false); }
  Net net;
};

TEST_F(NetTest, SetArcReplacesOnBothEnds) {
  Node* p = P(1);
  Node* t = T(1);
  net.SetArc(p, t, 3);
  // The weight is replaced, not added: 3 and then 1 gives 1. An arc is stored twice, in postArcs
  // of its source and preArcs of its target, and the checks below look at both copies.
  net.SetArc(p, t, 1);
  EXPECT_EQ(net.ArcWeight(p, t), 1u);
  EXPECT_EQ(net.ArcWeight(t, p), 0u);
  EXPECT_EQ(p->PostCount(), 1u);
  EXPECT_EQ(t->PreCount(), 1u);
  EXPECT_EQ(BagCount(p, t->preArcs), 1u);
  net.SetArc(t, p, 2);  // the arc back is a separate one
  EXPECT_EQ(p->PreCount(), 1u);
  net.SetArc(p, t, 0);
  EXPECT_EQ(p->PostCount(), 0u);
  EXPECT_EQ(t->PreCount(), 0u);
  EXPECT_EQ(net.ArcWeight(t, p), 2u);
  net.SetArc(p, P(2), 5);  // arcs join a place and a transition only
  EXPECT_EQ(p->PostCount(), 0u);
}

TEST_F(NetTest, DetachArcsClearsBothEnds) {
  Node* p = P(1);
  Node* t1 = T(1);
  Node* t2 = T(2);
  net.SetArc(p, t1, 1);
  net.SetArc(t2, p, 2);
  net.SetArc(t1, P(2), 1);
  net.DetachArcs(p);
  EXPECT_EQ(p->PreCount() + p->PostCount(), 0u);
  EXPECT_EQ(t1->PreCount(), 0u);
  EXPECT_EQ(t1->PostCount(), 1u);
  EXPECT_EQ(t2->PostCount(), 0u);
}

TEST_F(NetTest, DeletingASignalSourceClearsConjunctionBelowTwoSources) {
  struct Case {
    std::vector<NodeNumber> sources;
    bool conjunctionAfter;
  };
  // transition 9 is deleted; transition 1 receives from the sources
  const Case cases[] = {
      {{9, 2}, false},    // two sources drop to one
      {{9}, false},       // one drops to none
      {{9, 2, 3}, true},  // three drop to two
      {{2}, true},        // not a source of 1: a lone source keeps the flag
  };
  for (const Case& c : cases) {
    Net n;
    Node* t = n.NewNode(1, false);
    for (NodeNumber s : c.sources) ListInsert(n.NewNode(s, false), t->signals);
    n.NewNode(9, false);
    // The flag is set by hand, even for a lone source, so the last case can show that the loss of
    // a source clears it and not the low count alone.
    t->conjunction = true;
    n.DeleteNode(n.FindNode(9, false));
    EXPECT_EQ(t->conjunction, c.conjunctionAfter) << c.sources.size();
    for (const Node* s : t->signals) EXPECT_NE(s->number, 9);
  }
}

TEST_F(NetTest, DeletingAPlaceForgetsItEverywhere) {
  Node* p = P(3);
  Node* keep = P(4);
  Node* t = T(1);
  Node* u = T(2);
  net.SetArc(p, t, 1);
  net.SetArc(u, p, 2);
  BagAdd(t->conditions, p, 1);
  BagAdd(t->conditions, keep, 2);
  BagAdd(u->conditions, p, 5);
  // Membership is recorded twice, in the aggregate's member list and in each node's aggregate
  // pointer, and the test fills both. InsertAggregate takes over the object and returns a plain
  // pointer to it.
  auto aggregate = Net::NewAggregate(1, 2);
  aggregate->members = {keep, p};
  p->aggregate = keep->aggregate = net.InsertAggregate(true, std::move(aggregate));

  net.DeleteNode(p);
  ExpectRing(net, true, {4});
  EXPECT_EQ(t->PreCount(), 0u);
  EXPECT_EQ(u->PostCount(), 0u);
  EXPECT_EQ(NumbersOf(t->conditions), std::vector<uint32_t>{4});
  EXPECT_TRUE(u->conditions.empty());
  const Aggregate& a = *net.ColouredPlaces()[0];
  // A place's colour is its position in this list, so closing the gap would give new colours to
  // the members behind it.
  EXPECT_EQ(a.members, (std::vector<Node*>{keep, nullptr}));  // positions stay
}

TEST_F(NetTest, DeletingTheHeadOrTheOnlyNode) {
  P(1);
  P(2);
  net.DeleteNode(net.FindNode(1, true));
  ExpectRing(net, true, {2});
  net.DeleteNode(net.FindNode(2, true));
  ExpectRing(net, true, {});
  net.DeleteNode(nullptr);  // harmless
}

TEST_F(NetTest, ClearNetKeepsAggregatesClearNetAllDropsThem) {
  Node* p = P(1);
  net.SetArc(p, T(1), 1);
  net.name = NameOf("demo");
  net.number = 7;
  auto aggregate = Net::NewAggregate(1, 1);
  aggregate->members[0] = p;
  p->aggregate = net.InsertAggregate(true, std::move(aggregate));

  // Nodes, name and number go, but the aggregate stays with its slot set to null, so it keeps no
  // pointer to the deleted place.
  net.ClearNet();
  EXPECT_TRUE(net.Empty());
  EXPECT_EQ(net.name, NameOf(""));
  EXPECT_EQ(net.number, 0u);
  ASSERT_EQ(net.ColouredPlaceCount(), 1u);
  EXPECT_EQ(net.ColouredPlaces()[0]->members[0], nullptr);
  P(1);  // the net is usable again
  ExpectRing(net, true, {1});

  net.ClearNetAll();
  EXPECT_TRUE(net.Empty());
  EXPECT_EQ(net.ColouredPlaceCount(), 0u);
}

TEST_F(NetTest, RenumberingKeepsEverythingAttached) {
  Node* p2 = P(2);
  Node* p5 = P(5);
  Node* p9 = P(9);
  Node* t1 = T(1);
  Node* t4 = T(4);
  // Each weight equals the place's old number, which makes it recognisable later: the arc to p2
  // must still weigh 2 once that place is number 12.
  for (Node* p : {p2, p5, p9}) net.SetArc(t1, p, p->number);
  BagAdd(t1->conditions, p2, 1);
  BagAdd(t1->conditions, p9, 1);
  ListInsert(t4, t1->signals);
  ListInsert(t1, t4->signals);
  p5->marking = 3;

  EXPECT_FALSE(net.RenumberNode(p2, 5));  // taken
  // Going from 2 to 12 moves the place from first to last. The ring, the arcs of t1 and its
  // conditions are all sorted by number, so each has to be reordered.
  EXPECT_TRUE(net.RenumberNode(p2, 12));
  ExpectRing(net, true, {5, 9, 12});
  EXPECT_EQ(NumbersOf(t1->postArcs), (std::vector<uint32_t>{5, 9, 12}));
  EXPECT_EQ(NumbersOf(t1->conditions), (std::vector<uint32_t>{9, 12}));
  EXPECT_EQ(net.ArcWeight(t1, p2), 2u);

  // Renumbers all places in one go: 5 becomes 1, 9 becomes 2 and the remaining 12 becomes 3. The
  // nodes themselves stay, so p5 is found under 1 with its marking.
  EXPECT_TRUE(net.RenumberNodes(true, [](const Node& n) {
    return static_cast<NodeNumber>(n.number == 5 ? 1 : n.number == 9 ? 2 : 3);
  }));
  ExpectRing(net, true, {1, 2, 3});
  EXPECT_EQ(net.FindNode(1, true), p5);
  EXPECT_EQ(net.FindNode(1, true)->marking, 3u);
  EXPECT_EQ(net.FindNode(5, true), nullptr);
  EXPECT_EQ(NumbersOf(t1->postArcs), (std::vector<uint32_t>{1, 2, 3}));

  EXPECT_TRUE(net.RenumberNode(t4, 0));
  EXPECT_EQ(NumbersOf(t1->signals), std::vector<uint32_t>{0});
  // Both transitions would get the number 7. The clash makes the call return false, and the ring
  // still reads 0 and 1.
  EXPECT_FALSE(net.RenumberNodes(false, [](const Node&) { return NodeNumber{7}; }));
  ExpectRing(net, false, {0, 1});
}

TEST_F(NetTest, AggregatesAscendAndFindColour) {
  Node* p1 = P(1);
  Node* p2 = P(2);
  P(3);
  for (uint32_t number : {5u, 2u, 9u}) net.InsertAggregate(true, Net::NewAggregate(number, 0));
  auto aggregate = Net::NewAggregate(4, 2);
  EXPECT_EQ(aggregate->name, NameOf(""));
  EXPECT_EQ(aggregate->members, (std::vector<Node*>{nullptr, nullptr}));
  aggregate->members = {p2, p1};
  Aggregate* a = net.InsertAggregate(true, std::move(aggregate));
  p1->aggregate = p2->aggregate = a;

  std::vector<uint32_t> numbers;
  for (const auto& each : net.ColouredPlaces()) numbers.push_back(each->number);
  EXPECT_EQ(numbers, (std::vector<uint32_t>{2, 4, 5, 9}));
  EXPECT_EQ(net.FindAggregate(true, 4), a);
  EXPECT_EQ(net.FindAggregate(false, 4), nullptr);

  // Colours count from 1 along the member list. Node 1 is second in {p2, p1}, so its colour is 2;
  // colour 0 means that the node is in no aggregate.
  const ColourRef one = net.FindColour(true, 1);
  EXPECT_EQ(one.aggregate, a);
  EXPECT_EQ(one.colour, 2u);
  EXPECT_EQ(one.node, p1);
  EXPECT_EQ(net.FindColour(true, 3).aggregate, nullptr);  // no aggregate
  EXPECT_EQ(net.FindColour(true, 3).colour, 0u);
  EXPECT_EQ(net.FindColour(true, 8).node, nullptr);  // no node

  // positions follow changes of the members, however they are made
  struct Step {
    std::vector<Node*> members;
    uint32_t p1, p2;
  };
  const Step steps[] = {
      {{p1, p2}, 1, 2}, {{p2, nullptr, p1}, 3, 1}, {{p1, p1}, 1, 0}, {{}, 0, 0}, {{p2, p1}, 2, 1}};
  for (const Step& step : steps) {
    // The list is assigned directly, without telling the aggregate. PositionOf(p1) is asked again
    // after p2, so an answer remembered from an older list or another node would show up. For {p1,
    // p1} the first position counts, giving 1.
    a->members = step.members;
    EXPECT_EQ(a->PositionOf(p1), step.p1);
    EXPECT_EQ(a->PositionOf(p2), step.p2);
    EXPECT_EQ(a->PositionOf(p1), step.p1);
    EXPECT_EQ(a->PositionOf(nullptr), 0u);
  }

  // Writing the number directly leaves the aggregates in their old order until ResortAggregates
  // runs; the order is then 2, 5, 9, 10.
  a->number = 10;
  net.ResortAggregates(true);
  EXPECT_EQ(net.ColouredPlaces().back().get(), a);
  EXPECT_EQ(net.FindAggregate(true, 10), a);

  net.RemoveAggregate(true, a);
  EXPECT_EQ(p1->aggregate, nullptr);
  EXPECT_EQ(net.ColouredPlaceCount(), 3u);
}

TEST(NetMove, MovedNetKeepsNodesAndLeavesAnEmptyOne) {
  Net first;
  Node* p = first.NewNode(3, true);
  first.number = 4;
  Net aside = std::move(first);
  EXPECT_EQ(aside.FindNode(3, true), p);
  EXPECT_EQ(aside.number, 4u);
  EXPECT_TRUE(first.Empty());
  EXPECT_EQ(first.FindNode(3, true), nullptr);
  first.NewNode(1, true);  // a moved-from net is still usable
  ExpectRing(first, true, {1});
  // first holds node 1 by now; the assignment replaces its contents, so node 3 alone remains.
  first = std::move(aside);
  ExpectRing(first, true, {3});
}

TEST(SameName, ComparesWithoutTrailingBlanks) {
  struct Case {
    std::string_view text, name;
    bool same;
  };
  // Names are padded to 16 characters, so trailing blanks do not count, while letter case does. A
  // text of 17 characters fails even if its first 16 match, and a NUL ends the text early, so p1,
  // NUL, zz compares as p1.
  const Case cases[] = {
      {"p1", "p1", true},
      {"p1", "p12", false},
      {"p", "p1", false},
      {"p1  ", "p1", true},
      {"", "", true},
      {"", "x", false},
      {"P1", "p1", false},
      {"abcdefghijklmnop", "abcdefghijklmnop", true},
      {"abcdefghijklmnopq", "abcdefghijklmnop", false},
      {std::string_view("p1\0zz", 5), "p1", true},
  };
  for (const Case& c : cases) EXPECT_EQ(SameName(c.text, NameOf(c.name)), c.same) << c.text;
}

TEST_F(NetTest, SignalClosure) {
  Node* t1 = T(1);
  Node* t2 = T(2);
  Node* t3 = T(3);
  ListInsert(t1, t2->signals);  // 1 -> 2
  ListInsert(t2, t3->signals);  // 2 -> 3
  // signals holds the sources of a transition, but a table row holds what it reaches: 1 signals 2
  // and 2 signals 3, so row 1 is {2, 3}. Rows are indexed by transition number, so the largest
  // number 3 gives four rows, with row 0 unused.
  SignalTable table = net.ComputeSignalClosure();
  ASSERT_EQ(table.size(), 4u);
  EXPECT_EQ(NumbersOf(table[1]), (std::vector<uint32_t>{2, 3}));
  EXPECT_EQ(NumbersOf(table[2]), std::vector<uint32_t>{3});
  EXPECT_TRUE(table[3].empty());
  EXPECT_TRUE(table[0].empty());

  ListInsert(t3, t1->signals);  // 3 -> 1 closes a circuit
  table = net.ComputeSignalClosure();
  // On a circuit each transition also reaches itself, so its own number appears in its row.
  for (uint32_t s : {1, 2, 3}) EXPECT_EQ(NumbersOf(table[s]), (std::vector<uint32_t>{1, 2, 3}));
  SignalClosureRelease(table);
  EXPECT_TRUE(table.empty());

  Net none;
  EXPECT_TRUE(none.ComputeSignalClosure().empty());
}

TEST_F(NetTest, SelfSignalIsInItsOwnClosure) {
  Node* t5 = T(5);
  ListInsert(t5, t5->signals);
  SignalTable table = net.ComputeSignalClosure();
  EXPECT_EQ(NumbersOf(table[5]), std::vector<uint32_t>{5});
}

TEST_F(NetTest, NeighboursAndMaximalTrap) {
  // p1 -> t1 -> p2 -> t2 -> p1 is a trap; p3 -> t3 -> (nothing) is not and
  // t3 also takes from p2, so p2, and with it p1's way back, is lost.
  Node* p1 = P(1);
  Node* p2 = P(2);
  Node* p3 = P(3);
  Node* t1 = T(1);
  Node* t2 = T(2);
  Node* t3 = T(3);
  net.SetArc(p1, t1, 1);
  net.SetArc(t1, p2, 1);
  net.SetArc(p2, t2, 1);
  net.SetArc(t2, p1, 1);
  net.SetArc(p3, t3, 1);

  EXPECT_EQ(NodeSetNeighbours(net, true, true, SetOf({1, 2})), SetOf({1, 2}));
  EXPECT_EQ(NodeSetNeighbours(net, false, true, SetOf({1, 3, 40})), SetOf({1, 3}));
  EXPECT_EQ(NodeSetNeighbours(net, true, false, SetOf({3})), SetOf({3}));

  NodeSet trap = SetOf({1, 2, 3});
  // A set of places is a trap if every transition taking from it also puts something back. t3
  // takes from p3 and gives nothing, so p3 goes; t1 and t2 feed p2 and p1, so those two stay.
  NodeSetMaxTrap(net, trap);
  EXPECT_EQ(trap, SetOf({1, 2}));

  // Now t3 drains p2 as well. With p2 out, t1 no longer puts anything back, so p1 must follow: one
  // removal can force the next.
  net.SetArc(p2, t3, 1);
  trap = SetOf({1, 2, 3});
  NodeSetMaxTrap(net, trap);
  EXPECT_TRUE(trap.Empty());

  NodeSet empty;
  NodeSetMaxTrap(net, empty);
  EXPECT_TRUE(empty.Empty());
}

}  // namespace
}  // namespace tirm

namespace tirm {
namespace {

// Everything a deletion may change, as text.
std::string Dump(const Net& net) {
  std::ostringstream text;
  for (bool isPlace : {true, false}) {
    // Nodes are written by number, not by address, so the texts of two separate nets can be
    // compared. Arc weights are not written.
    for (const Node* node : net.Nodes(isPlace)) {
      text << (isPlace ? "p" : "t") << node->number << " pre";
      for (const BagCell& cell : node->preArcs) text << ' ' << cell.node->number;
      text << " post";
      for (const BagCell& cell : node->postArcs) text << ' ' << cell.node->number;
      text << " cond";
      for (const BagCell& cell : node->conditions) text << ' ' << cell.node->number;
      text << " sig";
      for (const Node* s : node->signals) text << ' ' << s->number;
      text << (node->conjunction ? " &\n" : "\n");
    }
  }
  return text.str();
}

// Building twice from one seed has to give equal nets, as the comparison below depends on it. All
// 30 places and 30 transitions exist before the first link, and draws run from 1 to 30, so any
// finds a node each time.
void BuildRandom(Net& net, uint32_t seed) {
  std::mt19937 random(seed);
  for (NodeNumber n = 1; n <= 30; ++n) {
    net.NewNode(n, true);
    net.NewNode(n, false)->conjunction = n % 2 == 0;
  }
  auto any = [&random, &net](bool isPlace) { return net.FindNode(random() % 30 + 1, isPlace); };
  for (int i = 0; i < 120; ++i) net.SetArc(any(true), any(false), 1 + random() % 3);
  for (int i = 0; i < 120; ++i) net.SetArc(any(false), any(true), 1 + random() % 3);
  for (int i = 0; i < 60; ++i) BagAdd(any(false)->conditions, any(true), 1);
  for (int i = 0; i < 60; ++i) ListInsert(any(false), any(false)->signals);
}

TEST(NetDelete, ManyAtOnceEqualsOneByOne) {
  for (uint32_t seed = 1; seed <= 20; ++seed) {
    Net single, batch;
    BuildRandom(single, seed);
    BuildRandom(batch, seed);
    std::mt19937 random(seed * 31);
    std::vector<Node*> doomed;
    for (int i = 0; i < 12; ++i) {
      const bool isPlace = random() % 2 == 0;
      const uint32_t n = random() % 30 + 1;
      // A number drawn twice is already gone here the second time, so FindNode returns null; the
      // batch net has deleted nothing yet and lists the same pointer twice.
      single.DeleteNode(single.FindNode(n, isPlace));
      doomed.push_back(batch.FindNode(n, isPlace));
    }
    batch.DeleteNodes(doomed);  // may name a node twice, or none (null)
    // A batch can take several sources from one transition at once: going from three to one must
    // clear conjunction just as two single deletions do.
    EXPECT_EQ(Dump(batch), Dump(single)) << seed;
  }
}

}  // namespace
}  // namespace tirm
