// The linear structural checks against their definitions worked out pair by
// pair (extended free choice), by the signal closure (signal circuits) and by
// a plain search (connectedness), on small cases, the public nets and random
// nets with conditions and signals.

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "EditorTestSupport.h"
#include "editor/StructuralChecks.h"

namespace tirm::test {
namespace {

// Works out each structural property the slow way and demands the same answer from the fast check.
// ExpectSameChecks is the meeting point: it runs both versions on one net, and the public and the
// random nets all pass through it. Results are compared by node pointer and by position, so the
// slow versions must also find things in the same order as the fast ones. Two closing tests fix
// small nets by hand, where the expected answer can be seen directly.
NodeSet PrePlaces(const Node& t) {
  return BagToSet(t.preArcs);
}
NodeSet ConditionPlaces(const Node& t) {
  return BagToSet(t.conditions);
}

// The check as the definition reads: every pair t, u (u after t) that shares
// a pre-place, or where a pre-place of one is a condition place of the
// other, agrees in composition, sources and pre-places with conditions.
ChoicePair PairwiseUnfreeChoice(const Net& net) {
  const std::vector<Node*> ts = net.NodeVector(false);
  for (std::size_t i = 0; i < ts.size(); ++i) {
    // Starting at i + 1 visits each pair once, and the first pair found has the earliest t and,
    // for it, the earliest u. The fast check must report this very pair, not just some offending
    // one.
    for (std::size_t j = i + 1; j < ts.size(); ++j) {
      const Node& t = *ts[i];
      const Node& u = *ts[j];
      const NodeSet a = PrePlaces(t), b = PrePlaces(u);
      const NodeSet ca = ConditionPlaces(t), cb = ConditionPlaces(u);
      // Two transitions that share nothing but condition places are passed over; at least one
      // pre-place has to be involved.
      if (!NodeSetMeets(a, b) && !NodeSetMeets(a, cb) && !NodeSetMeets(b, ca)) continue;
      // The unions are built in copies, because NodeSetUnion changes its first argument. With
      // pre-place 1 on both sides and a condition of u on place 2, the sets are {1} and {1, 2},
      // and the pair is reported.
      NodeSet all = a, bll = b;
      NodeSetUnion(all, ca);
      NodeSetUnion(bll, cb);
      if (t.conjunction != u.conjunction || !ListEqual(t.signals, u.signals) ||
          !NodeSetEqual(all, bll))
        return {&t, &u};
    }
  }
  return {};
}

// A transition lies on a signal circuit exactly when the closure leads from it back to itself.
NodeSet ClosureCircuits(const Net& net) {
  const SignalTable table = net.ComputeSignalClosure();
  NodeSet in;
  for (const Node* t : net.Transitions()) {
    // The size test comes first, so a number beyond the table counts as lying on no circuit and is
    // never used as an index.
    if (t->number < table.size() && ListHas(t, table[t->number])) NodeSetIncl(in, t->number);
  }
  return in;
}

// Components grown from the lowest transition left, as the definition does.
std::vector<NetPart> SearchedParts(const Net& net, bool ignoreSignals, bool ignoreConditions) {
  NodeSet rest = net.NumberSet(false);
  std::vector<NetPart> parts;
  // Each round removes at least its starting transition from rest, so the loop ends. Places get in
  // only through a transition, which leaves isolated places out of every part.
  while (!rest.Empty()) {
    NetPart part;
    NodeSetIncl(part.transitions, NodeSetFirst(rest));
    // Passes repeat until one adds nothing, because a transition visited early may touch a place
    // that joins only later in the same pass.
    for (bool grown = true; grown;) {
      grown = false;
      for (const Node* t : net.Transitions()) {
        // Membership is read once per visit. A transition that joins at the end of its visit
        // brings in its places and sources in the next pass, which setting grown guarantees.
        const bool in = NodeSetHas(part.transitions, t->number);
        bool joins = false;
        for (const Bag* bag : {&t->preArcs, &t->postArcs, &t->conditions}) {
          if (bag == &t->conditions && ignoreConditions) continue;
          for (const BagCell& cell : *bag) {
            if (in && !NodeSetHas(part.places, cell.node->number)) {
              NodeSetIncl(part.places, cell.node->number);
              grown = true;
            }
            joins = joins || NodeSetHas(part.places, cell.node->number);
          }
        }
        // Signals connect both ways: a member pulls in its sources, and an outsider joins when one
        // of its sources is a member.
        if (!ignoreSignals) {
          for (const Node* s : t->signals) {
            if (in && !NodeSetHas(part.transitions, s->number)) {
              NodeSetIncl(part.transitions, s->number);
              grown = true;
            }
            joins = joins || NodeSetHas(part.transitions, s->number);
          }
        }
        if (!in && joins) {
          NodeSetIncl(part.transitions, t->number);
          grown = true;
        }
      }
    }
    NodeSetMinus(rest, part.transitions);
    // Inserting at the front puts the part with the highest starting transition first, the order
    // in which ConnectedParts is compared.
    parts.insert(parts.begin(), part);
  }
  return parts;
}

void ExpectSameChecks(const Net& net) {
  const ChoicePair fast = FirstUnfreeChoice(net);
  const ChoicePair slow = PairwiseUnfreeChoice(net);
  EXPECT_EQ(fast.first, slow.first);
  EXPECT_EQ(fast.second, slow.second);
  EXPECT_EQ(TransitionsInSignalCircuits(net), ClosureCircuits(net));
  // True means that signals or conditions are ignored, so the loops cover all four combinations.
  for (bool signals : {false, true}) {
    for (bool conditions : {false, true}) {
      const std::vector<NetPart> a = ConnectedParts(net, signals, conditions);
      const std::vector<NetPart> b = SearchedParts(net, signals, conditions);
      ASSERT_EQ(a.size(), b.size());
      for (std::size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].transitions, b[i].transitions);
        EXPECT_EQ(a[i].places, b[i].places);
      }
    }
  }
}

class PublicNets : public ::testing::TestWithParam<std::string> {};

TEST_P(PublicNets, ChecksAgreeWithTheirDefinitions) {
  NetFileBench bench;
  ASSERT_TRUE(bench.Read(ReadWholeFile(std::filesystem::path(TIRM_NETS) / GetParam())));
  ExpectSameChecks(bench.net);
  // Even with signals and conditions ignored, arcs alone hold each of these nets together.
  EXPECT_EQ(ConnectedParts(bench.net, true, true).size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, PublicNets,
                         ::testing::Values("cryptominer-d03n000.pnt", "dekker-010.pnt",
                                           "fms-00002.pnt", "kanban-00005.pnt", "peterson-2.pnt",
                                           "philosophers-000005.pnt", "tokenring-005.pnt"),
                         [](const auto& info) {
                           // Test names may not contain hyphens or dots, so only the part before
                           // the first hyphen is used. Two files with the same beginning would
                           // clash.
                           return info.param.substr(0, info.param.find('-'));
                         });

// Random nets small enough that pre-sets meet often, with conditions,
// signals (self-signals included) and both compositions.
Net RandomNet(uint32_t seed) {
  std::mt19937 rng(seed);
  // Yields 0 to n - 1. An n of 0 would wrap round to the largest 32-bit value.
  auto below = [&rng](uint32_t n) {
    return std::uniform_int_distribution<uint32_t>(0, n - 1)(rng);
  };
  Net net;
  const uint32_t places = 1 + below(6), transitions = 1 + below(7);
  // Places get 2, 4, 6 and so on, transitions start at 4. Numbers thus have gaps and overlap
  // between the kinds, which shows up any mix-up of number, index or kind.
  for (uint32_t p = 1; p <= places; ++p) net.NewNode(static_cast<NodeNumber>(p * 2), true);
  for (uint32_t t = 1; t <= transitions; ++t) net.NewNode(static_cast<NodeNumber>(t + 3), false);
  for (Node* t : net.NodeVector(false)) {
    for (Node* p : net.NodeVector(true)) {
      if (below(3) == 0) net.SetArc(p, t, 1 + below(2));
      if (below(4) == 0) net.SetArc(t, p, 1);
      if (below(6) == 0) BagAdd(t->conditions, p, below(3));
    }
    for (Node* s : net.NodeVector(false)) {
      if (below(7) == 0) ListInsert(s, t->signals);
    }
    t->conjunction = below(2) == 0;
  }
  return net;
}

TEST(StructuralChecks, RandomNetsAgreeWithTheDefinitions) {
  for (uint32_t seed = 1; seed <= 400; ++seed) {
    SCOPED_TRACE(seed);
    ExpectSameChecks(RandomNet(seed));
  }
}

TEST(StructuralChecks, SharedPreSetsStayFreeChoiceUntilAConditionDiffers) {
  NetFileBench bench;
  ASSERT_TRUE(bench.Read(CrLf({"P   M   PRE,POST  NET 1:x", "  1 1    , 1 2 ", "  2 0    ", "@",
                               "@", "    1: t1 0 v  ;;", "    2: t2 0 v  ;;", "@"})));
  EXPECT_EQ(FirstUnfreeChoice(bench.net).first, nullptr);
  Node* t2 = bench.net.FindNode(2, false);
  // Place 2 has no arcs, so this condition is the only difference between the two transitions.
  BagAdd(t2->conditions, bench.net.FindNode(2, true), 1);
  const ChoicePair pair = FirstUnfreeChoice(bench.net);
  ASSERT_NE(pair.first, nullptr);
  EXPECT_EQ(pair.first->number, 1);
  EXPECT_EQ(pair.second->number, 2);
}

TEST(StructuralChecks, SelfSignalIsACircuitAndIgnoredSignalsSplitTheNet) {
  Net net;
  Node* p = net.NewNode(1, true);
  Node* t1 = net.NewNode(1, false);
  Node* t2 = net.NewNode(2, false);
  net.NewNode(5, true);  // isolated: in no part
  net.SetArc(p, t1, 1);
  // A signal from t1 to t2 alone closes no circuit, but it is all that ties t2 to the rest. Once
  // signals are ignored, t2 is a part of its own.
  ListInsert(t1, t2->signals);
  EXPECT_TRUE(TransitionsInSignalCircuits(net).Empty());
  EXPECT_EQ(ConnectedParts(net, false, false).size(), 1u);
  EXPECT_EQ(ConnectedParts(net, true, false).size(), 2u);
  ListInsert(t2, t2->signals);
  NodeSet expected;
  NodeSetIncl(expected, 2);
  EXPECT_EQ(TransitionsInSignalCircuits(net), expected);
}

}  // namespace
}  // namespace tirm::test
