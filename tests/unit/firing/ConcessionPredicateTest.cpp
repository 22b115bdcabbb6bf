// The concession predicate of given transitions: the requirement of each
// way to satisfy the signals of forced transitions, as conjunctions in the
// order a reader would build them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "firing/ConcessionPredicate.h"
#include "net/Net.h"

namespace tirm {
namespace {

// Describes small nets as tables of numbers, builds them and compares the resulting concession
// predicate with an expected text. Build turns a SmallNet into a Net, BuildConcessionPredicate
// works on the given transitions, and Shown writes the result so that the order of conjunctions
// and atoms counts too. Two further tests look at the limit on candidates and at the naming of
// coloured places.
struct Arc {
  uint32_t place, transition, weight;
};
struct Signal {
  uint32_t source, target;
};
// The cases fill this by position, so the order of the fields matters: conditions come before
// signals, and the conjunctive transitions last.
struct SmallNet {
  uint32_t places, transitions;
  std::vector<Arc> pre, conditions;
  std::vector<Signal> signals;
  std::vector<uint32_t> conjunctive;
};

// Nodes are created first, because arcs, conditions and signals look them up by number. Numbering
// places from 1 without gaps is also what Shown relies on when it checks the place index.
void Build(Net& net, const SmallNet& n) {
  for (uint32_t p = 1; p <= n.places; ++p) net.NewNode(static_cast<NodeNumber>(p), true);
  for (uint32_t t = 1; t <= n.transitions; ++t) net.NewNode(static_cast<NodeNumber>(t), false);
  auto place = [&](uint32_t p) { return net.FindNode(p, true); };
  auto transition = [&](uint32_t t) { return net.FindNode(t, false); };
  for (const Arc& a : n.pre) net.SetArc(place(a.place), transition(a.transition), a.weight);
  for (const Arc& a : n.conditions)
    BagSet(transition(a.transition)->conditions, place(a.place), a.weight);
  // The target comes first in the call, the reverse of the order in Signal.
  for (const Signal& s : n.signals) AddSignalSource(transition(s.target), transition(s.source));
  for (uint32_t t : n.conjunctive) transition(t)->conjunction = true;
}

// A conjunction as "k: p>=n p>=n ..." in list order.
std::vector<std::string> Shown(const Predicate& predicate) {
  std::vector<std::string> shown;
  for (const PredicateConjunction& c : predicate.Conjunctions()) {
    std::string text = std::to_string(c.number) + ":";
    for (const PredicateAtom& a : c.atoms) {
      // Concession only sets lower bounds on tokens, so a negated atom, a time atom or a finite
      // upper bound is an error here, and the text need not show them.
      EXPECT_FALSE(a.negated || a.timeAtom);
      EXPECT_EQ(a.upper, Infinite32);
      EXPECT_EQ(a.placeIndex + 1, a.place);  // places 1.. in a row
      text += " p" + std::to_string(a.place) + ">=" + std::to_string(a.lower);
    }
    shown.push_back(text);
  }
  return shown;
}

TEST(ConcessionPredicate, Conjunctions) {
  struct Case {
    const char* what;
    SmallNet net;
    std::vector<uint32_t> given;
    std::vector<std::string> conjunctions;
  };
  // Each case gives the net, the transitions asked about and the expected text. In the second one,
  // t1 is conjunctive on 2 and 3; place 1 must supply 1 token for t1 and 1 for t3, so p1>=2 is
  // expected. Conditions do not add up like this: a pre-arc of 2 and a condition of 3 on the same
  // place need 3 tokens, the larger of the two.
  const std::vector<Case> cases = {
      {"a spontaneous transition needs its pre-places",
       {2, 1, {{1, 1, 2}, {2, 1, 1}}, {}, {}, {}},
       {1},
       {"1: p2>=1 p1>=2"}},
      {"a conjunctive forced transition needs its sources' tokens as well",
       {3, 3, {{1, 1, 1}, {2, 2, 1}, {3, 3, 2}, {1, 3, 1}}, {}, {{2, 1}, {3, 1}}, {1}},
       {1},
       {"1: p3>=2 p2>=1 p1>=2"}},
      {"a disjunctive one gives a conjunction per source",
       {3, 3, {{1, 1, 1}, {2, 2, 1}, {3, 3, 1}}, {}, {{2, 1}, {3, 1}}, {}},
       {1},
       {"2: p3>=1 p1>=1", "1: p2>=1 p1>=1"}},
      {"signals are followed through forced sources",
       {3, 3, {{1, 1, 1}, {2, 2, 1}, {3, 3, 1}}, {}, {{2, 1}, {3, 2}}, {}},
       {1},
       {"1: p3>=1 p2>=1 p1>=1"}},
      {"a forced transition given before its source is extended all the same",
       {2, 2, {{1, 1, 1}, {2, 2, 1}}, {}, {{2, 1}}, {}},
       {2, 1},
       {"2: p2>=1 p1>=1", "1: p2>=1"}},
      {"the transitions given last come first",
       {2, 2, {{1, 1, 1}, {2, 2, 3}}, {}, {}, {}},
       {1, 2},
       {"2: p1>=1", "1: p2>=3"}},
      {"a condition raises the requirement of a place",
       {2, 1, {{1, 1, 2}}, {{1, 1, 3}, {2, 1, 1}}, {}, {}},
       {1},
       {"1: p2>=1 p1>=3"}},
      {"a condition below the pre-arc weight changes nothing",
       {1, 1, {{1, 1, 2}}, {{1, 1, 1}}, {}, {}},
       {1},
       {"1: p1>=2"}},
      {"a transition without pre-places and conditions needs nothing",
       {1, 2, {{1, 2, 1}}, {}, {}, {}},
       {1},
       {}},
      {"and numbers only the conjunctions it gives",
       {1, 2, {{1, 2, 1}}, {}, {}, {}},
       {2, 1},
       {"1: p1>=1"}},
      {"a forced transition whose source needs nothing needs only its own",
       {1, 2, {{1, 1, 1}}, {}, {{2, 1}}, {}},
       {1},
       {"1: p1>=1"}},
      {"a signal circuit ends",
       {2, 2, {{1, 1, 1}, {2, 2, 1}}, {}, {{2, 1}, {1, 2}}, {}},
       {1},
       {"1: p2>=1 p1>=1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Net net;
    Build(net, c.net);
    // The pointers keep the order of the case, since that order decides which conjunctions come
    // first.
    std::vector<Node*> given;
    for (uint32_t t : c.given) given.push_back(net.FindNode(t, false));
    EXPECT_EQ(Shown(BuildConcessionPredicate(net, false, given)), c.conjunctions);
  }
}

// Each level of disjunctive forced transitions doubles the ways to satisfy
// the signals: transition 1 is signalled by 2 and 3, each of those by 4 and
// 5, and so on. Past the limit the candidates count as memory exhausted.
TEST(ConcessionPredicate, TooManyCandidatesExhaustMemory) {
  for (uint32_t levels : {9u, 10u}) {
    SCOPED_TRACE(levels);
    // Each level adds two transitions to transition 1, which makes 19 for 9 levels. Only
    // transition 1 has a pre-place, so all conjunctions ask for the same token and are still
    // counted one by one.
    SmallNet n{1, 2 * levels + 1, {{1, 1, 1}}, {}, {}, {}};
    // Level 1 signals transition 1 from 2 and 3. Level 3 has the targets 4 and 5 and the sources 6
    // and 7, so each level's sources are the targets of the next. Nine levels give 2 to the power
    // 9, or 512 ways, and 1 + 2 + ... + 512 = 1023 candidates, which stays below 1100.
    for (uint32_t level = 1; level <= levels; ++level)
      for (uint32_t target : level == 1 ? std::vector<uint32_t>{1}
                                        : std::vector<uint32_t>{2 * level - 2, 2 * level - 1})
        for (uint32_t source : {2 * level, 2 * level + 1}) n.signals.push_back({source, target});
    Net net;
    Build(net, n);
    Node* t1 = net.FindNode(1, false);
    // 9 levels take 1023 candidates, 10 take 2047
    if (levels == 9)
      EXPECT_EQ(BuildConcessionPredicate(net, false, {&t1, 1}, 1100).Conjunctions().size(), 512u);
    else
      EXPECT_THROW(BuildConcessionPredicate(net, false, {&t1, 1}, 1100), std::bad_alloc);
  }
}

// With coloured tokens an atom names its place's coloured place and colour.
TEST(ConcessionPredicate, ColouredPlacesAreNamedByColour) {
  Net net;
  Build(net, {3, 1, {{1, 1, 1}, {3, 1, 2}}, {}, {}, {}});
  auto coloured = Net::NewAggregate(7, 3);
  // Member and place must refer to each other. The links are set before the aggregate is handed to
  // the net, because coloured gives up its pointer then.
  for (uint32_t p = 1; p <= 3; ++p) {
    Node* place = net.FindNode(p, true);
    coloured->members[p - 1] = place;
    place->aggregate = coloured.get();
  }
  net.InsertAggregate(true, std::move(coloured));
  Node* t1 = net.FindNode(1, false);
  // The predicate is kept in a variable, because atoms below is a reference into it.
  const Predicate predicate = BuildConcessionPredicate(net, true, {&t1, 1});
  ASSERT_EQ(predicate.Conjunctions().size(), 1u);
  const std::vector<PredicateAtom>& atoms = predicate.Conjunctions()[0].atoms;
  ASSERT_EQ(atoms.size(), 2u);
  // Place 3 comes first although its arc was given last. Its colour position is its index in the
  // aggregate counted from 1, and the lower bound 2 is the arc weight. Place 2 has no arc and
  // therefore no atom.
  EXPECT_EQ(atoms[0].place, 3u);
  EXPECT_EQ(atoms[0].colouredPlace, 7u);
  EXPECT_EQ(atoms[0].colourPosition, 3u);
  EXPECT_EQ(atoms[0].lower, 2u);
  EXPECT_EQ(atoms[1].colourPosition, 1u);
}

}  // namespace
}  // namespace tirm
