// The depth-first construction over a plain net fired transition by
// transition: numbering, depth limit, bad states, unboundedness, dead
// states, interruption, memory exhaustion, and the published state spaces.

#include <gtest/gtest.h>

#include <map>
#include <random>

#include "PlainNet.h"
#include "statespace/GraphSearch.h"

namespace tirm {
namespace {

using testing::PlainArc;
using testing::PlainNet;
using testing::PlainSource;
using Vec = std::vector<uint32_t>;

// Transition t (1-based) with its pre- and post-arcs as (place index, weight).
struct T {
  std::vector<PlainArc> pre, post;
};

PlainNet MakeNet(Vec initial, const std::vector<T>& transitions) {
  PlainNet net;
  for (std::size_t p = 0; p < initial.size(); ++p)
    net.placeNumbers.push_back(static_cast<uint16_t>(p + 1));
  net.initial = std::move(initial);
  for (std::size_t t = 0; t < transitions.size(); ++t) {
    net.Index(static_cast<uint32_t>(t + 1));
    net.pre[t] = transitions[t].pre;
    net.post[t] = transitions[t].post;
  }
  return net;
}

struct Built {
  PlainNet net;
  GraphStore store;
  SearchOutcome outcome;
  std::unique_ptr<PlainSource> source;
};

void Build(PlainNet net, const SearchSettings& settings, Built& b, bool findWeightings = true) {
  b.net = std::move(net);
  ASSERT_TRUE(b.store.InitGraphStore(b.net.placeNumbers, false));
  b.source = std::make_unique<PlainSource>(b.net);
  b.source->findWeightings = findWeightings;
  GraphSearch<PlainSource> search(*b.source, b.store, settings);
  b.outcome = search.Run(b.net.initial, {});
}

// (source, step's transition, target) of every arc, in arc order.
std::vector<Vec> Arcs(const Built& b) {
  std::vector<Vec> arcs;
  for (StateNumber s = 1; s <= b.store.StateCount(); ++s)
    for (uint32_t k = 0; k < b.store.ArcCountOf(s); ++k) {
      const Arc& a = b.store.ArcOf(b.store.FirstArc(s) + k);
      arcs.push_back({s, b.source->TransitionOf(a.step), a.target});
    }
  return arcs;
}

// p1 -t1-> p2 -t3-> p1, p1 -t2-> p3 (dead end).
PlainNet ChoiceNet() {
  return MakeNet({1, 0, 0}, {{{{0, 1}}, {{1, 1}}}, {{{0, 1}}, {{2, 1}}}, {{{1, 1}}, {{0, 1}}}});
}

// p1 -t3-> p2 -t2-> p3 -t4-> p4, and p1 -t1-> p3 directly.
PlainNet ShortcutNet() {
  return MakeNet(
      {1, 0, 0, 0},
      {{{{0, 1}}, {{2, 1}}}, {{{1, 1}}, {{2, 1}}}, {{{0, 1}}, {{1, 1}}}, {{{2, 1}}, {{3, 1}}}});
}

TEST(GraphSearch, NumbersStatesAndArcsInDepthFirstOrder) {
  Built b;
  Build(ChoiceNet(), {}, b);
  // Steps run in descending transition order: t2 first reaches the dead
  // state 2, then t1 reaches state 3, whose t3 returns to state 1.
  EXPECT_EQ(Arcs(b), (std::vector<Vec>{{1, 2, 2}, {1, 1, 3}, {3, 3, 1}}));
  EXPECT_EQ(b.store.DeadStates(), (std::vector<StateNumber>{2}));
  EXPECT_EQ(b.outcome.deadCount, 1u);
  EXPECT_FALSE(b.outcome.cut || b.outcome.interrupted || b.outcome.memoryExhausted);
  Vec m(3);
  b.store.LoadState(3, m);
  EXPECT_EQ(m, (Vec{0, 1, 0}));
}

TEST(GraphSearch, DepthLimit) {
  struct Case {
    PlainNet net;
    uint32_t maxDepth;
    std::vector<Vec> arcs;
  };
  const std::vector<Case> cases = {
      // Depth 1 expands only the initial state; its successors keep no arcs
      // and are not dead.
      {ChoiceNet(), 1, {{1, 2, 2}, {1, 1, 3}}},
      // State 3 is cut on the long path 1-2-3 and not expanded when the
      // shortcut t1 reaches it again.
      {ShortcutNet(), 2, {{1, 3, 2}, {1, 1, 3}, {2, 2, 3}}},
  };
  for (const Case& c : cases) {
    SearchSettings settings;
    settings.maxDepth = c.maxDepth;
    Built b;
    Build(c.net, settings, b);
    EXPECT_EQ(Arcs(b), c.arcs);
    EXPECT_TRUE(b.outcome.cut);
    EXPECT_TRUE(b.store.DeadStates().empty());
    EXPECT_EQ(b.store.ArcCountOf(3), 0u);
  }
}

TEST(GraphSearch, BadStates) {
  SearchSettings settings;
  settings.isBad = [](std::span<const uint32_t> m, std::span<const uint32_t>) { return m[2] >= 1; };
  Built choice;
  Build(ChoiceNet(), settings, choice);
  EXPECT_EQ(choice.outcome.badStates, (std::vector<StateNumber>{2}));
  EXPECT_EQ(choice.outcome.deadCount, 0u);
  EXPECT_TRUE(choice.outcome.interrupted);
  EXPECT_EQ(choice.store.StateCount(), 3u);

  // A bad state beyond the depth limit is only cut.
  settings.maxDepth = 2;
  Built deep;
  Build(ShortcutNet(), settings, deep);
  EXPECT_TRUE(deep.outcome.badStates.empty());
  EXPECT_TRUE(deep.outcome.cut);
}

TEST(GraphSearch, InitialDeadState) {
  Built b;
  Build(MakeNet({0, 1}, {{{{0, 1}}, {{1, 1}}}}), {}, b);
  EXPECT_TRUE(b.outcome.initialDead);
  EXPECT_EQ(b.store.StateCount(), 1u);
  EXPECT_EQ(b.store.DeadStates(), (std::vector<StateNumber>{1}));
}

TEST(GraphSearch, UnboundednessFoundAtTheSecondState) {
  // t1 puts a token on p2, which nothing consumes.
  SearchSettings settings;
  settings.unboundednessTest = true;
  Built b;
  Build(MakeNet({1, 0}, {{{{0, 1}}, {{0, 1}, {1, 1}}}}), settings, b);
  EXPECT_TRUE(b.outcome.unboundedFound);
  EXPECT_EQ(b.outcome.coveringState, 2u);
  EXPECT_EQ(b.outcome.coveredState, 1u);
  EXPECT_EQ(b.outcome.greaterPlaces, (std::vector<std::size_t>{1}));
  EXPECT_EQ(b.store.StateCount(), 2u);
}

TEST(GraphSearch, InterruptStopsTheSearch) {
  SearchSettings settings;
  settings.pollEvery = 1;
  settings.interrupt = [] { return SearchSettings::Poll::Stop; };
  Built b;
  Build(testing::ReadPlainNet(TIRM_NETS "/fms-00002.pnt"), settings, b);
  EXPECT_TRUE(b.outcome.interrupted);
  EXPECT_LT(b.store.StateCount(), 10u);
}

// A state limit ends the search with the first states of the whole graph.
TEST(GraphSearch, StateLimitKeepsTheFirstStates) {
  const PlainNet net = testing::ReadPlainNet(TIRM_NETS "/fms-00002.pnt");
  Built whole, cut;
  Build(net, {}, whole);
  SearchSettings settings;
  settings.stateLimit = 1000;
  Build(net, settings, cut);
  EXPECT_TRUE(cut.outcome.stateLimitReached);
  EXPECT_FALSE(whole.outcome.stateLimitReached);
  ASSERT_EQ(cut.store.StateCount(), 1000u);
  std::vector<uint32_t> a(net.placeNumbers.size()), b(net.placeNumbers.size());
  for (StateNumber s = 1; s <= 1000; ++s) {
    cut.store.LoadMarking(cut.store.MarkingOf(s), a);
    whole.store.LoadMarking(whole.store.MarkingOf(s), b);
    ASSERT_EQ(a, b) << "state " << s;
  }
}

TEST(GraphSearch, MemoryExhaustionKeepsAConsistentGraph) {
  Built b;
  b.store.SetMemoryLimit(std::size_t{5} << 17);
  Build(testing::ReadPlainNet(TIRM_NETS "/dekker-010.pnt"), {}, b);
  EXPECT_TRUE(b.outcome.memoryExhausted);
  EXPECT_GT(b.store.StateCount(), 100u);
  EXPECT_LT(b.store.StateCount(), 6144u);
  for (ArcIndex i = 1; i <= b.store.ArcCount(); ++i)
    ASSERT_LE(b.store.ArcOf(i).target, b.store.StateCount());
}

// The published sizes of the benchmark nets under single-transition steps.
TEST(GraphSearch, PublishedStateSpaces) {
  struct Case {
    const char* file;
    uint32_t states, arcs, maxInPlace;
    bool dead;
  };
  const std::vector<Case> cases = {
      {"philosophers-000005.pnt", 243, 945, 1, true}, {"tokenring-005.pnt", 166, 365, 1, false},
      {"fms-00002.pnt", 3444, 16311, 3, false},       {"dekker-010.pnt", 6144, 171530, 1, false},
      {"peterson-2.pnt", 20754, 62262, 1, false},
  };
  for (const Case& c : cases) {
    for (bool test : {false, true}) {
      SearchSettings settings;
      settings.unboundednessTest = test;
      Built b;
      Build(testing::ReadPlainNet(std::string(TIRM_NETS "/") + c.file), settings, b);
      EXPECT_EQ(b.store.StateCount(), c.states) << c.file;
      EXPECT_EQ(b.store.ArcCount(), c.arcs) << c.file;
      const auto caps = b.store.Capacities();
      EXPECT_EQ(*std::max_element(caps.begin(), caps.end()), c.maxInPlace) << c.file;
      EXPECT_EQ(!b.store.DeadStates().empty(), c.dead) << c.file;
      EXPECT_FALSE(b.outcome.unboundedFound) << c.file;
      for (ArcIndex i = 1; i <= b.store.ArcCount(); ++i) ASSERT_NE(b.store.ArcOf(i).target, 0u);
    }
  }
}

TEST(GraphSearch, UnboundedCryptominer) {
  SearchSettings settings;
  settings.unboundednessTest = true;
  Built b;
  Build(testing::ReadPlainNet(TIRM_NETS "/cryptominer-d03n000.pnt"), settings, b);
  EXPECT_TRUE(b.outcome.unboundedFound);
  EXPECT_FALSE(b.outcome.greaterPlaces.empty());
  Vec covering(8), covered(8);
  b.store.LoadState(b.outcome.coveringState, covering);
  b.store.LoadState(b.outcome.coveredState, covered);
  for (std::size_t p = 0; p < 8; ++p) EXPECT_GE(covering[p], covered[p]);
}

// Looking only at the places where a covering marking may be larger finds
// the same covering as looking at all of them, on random nets of which
// many are unbounded; a long search is cut by an interrupt at the same
// point in both.
TEST(GraphSearch, CoveringTestOnTheIncreasablePlacesFindsTheSameCovering) {
  std::mt19937 random(11);
  auto draw = [&](uint32_t lo, uint32_t hi) {
    return std::uniform_int_distribution<uint32_t>(lo, hi)(random);
  };
  for (int round = 0; round < 300; ++round) {
    const uint32_t places = draw(2, 6);
    Vec initial(places);
    for (auto& x : initial) x = draw(0, 2);
    std::vector<T> transitions(draw(1, 5));
    for (T& t : transitions)
      for (uint32_t p = 0; p < places; ++p) {
        if (draw(0, 2) == 0) t.pre.push_back({p, draw(1, 2)});
        if (draw(0, 2) == 0) t.post.push_back({p, draw(1, 2)});
      }
    SearchSettings settings;
    settings.unboundednessTest = true;
    int polls = 0;
    settings.pollEvery = 64;
    settings.interrupt = [&polls] {
      return ++polls > 200 ? SearchSettings::Poll::Stop : SearchSettings::Poll::None;
    };
    Built all, increasable;
    Build(MakeNet(initial, transitions), settings, all, false);
    polls = 0;
    Build(MakeNet(initial, transitions), settings, increasable, true);
    EXPECT_EQ(increasable.outcome.unboundedFound, all.outcome.unboundedFound) << round;
    EXPECT_EQ(increasable.outcome.coveringState, all.outcome.coveringState) << round;
    EXPECT_EQ(increasable.outcome.coveredState, all.outcome.coveredState) << round;
    EXPECT_EQ(increasable.outcome.greaterPlaces, all.outcome.greaterPlaces) << round;
    EXPECT_EQ(Arcs(increasable), Arcs(all)) << round;
  }
}

TEST(StackTotals, FindsTheTopmostSmallerTotal) {
  std::mt19937 random(3);
  StackTotals totals;
  std::vector<uint64_t> mirror;
  for (int round = 0; round < 5000; ++round) {
    if (!mirror.empty() && random() % 3 == 0) {
      totals.Pop();
      mirror.pop_back();
    } else {
      uint64_t v = random() % 50;
      totals.Push(v);
      mirror.push_back(v);
    }
    const uint64_t bound = random() % 50;
    const std::size_t limit = mirror.empty() ? 0 : random() % (mirror.size() + 1);
    std::size_t expected = StackTotals::npos;
    for (std::size_t i = limit; i-- > 0;)
      if (mirror[i] < bound) {
        expected = i;
        break;
      }
    ASSERT_EQ(totals.FindBelow(limit, bound), expected) << round;
  }
}

namespace tirm {
namespace {

// A symmetry that identifies the two dead ends of the choice net: the
// successor under t2 is taken for state 2 wherever it is met.
TEST(GraphSearch, SymmetricImagesAreNotStored) {
  SearchSettings settings;
  GraphStore* store = nullptr;
  settings.findSymmetric = [&store](std::span<const uint32_t> m, std::span<const uint32_t>) {
    // (0, 1, 0) is the image of the stored (0, 0, 1).
    const uint32_t image[3] = {m[0], m[2], m[1]};
    return m[1] == 1 ? store->FindState(store->FindMarking(image)) : StateNumber{0};
  };
  Built b;
  store = &b.store;
  Build(ChoiceNet(), settings, b);
  EXPECT_EQ(b.store.StateCount(), 2u);
  EXPECT_EQ(Arcs(b), (std::vector<Vec>{{1, 2, 2}, {1, 1, 2}}));
}

}  // namespace
}  // namespace tirm

namespace tirm {
namespace {

// The graph a plain recursive depth-first search with a map of markings
// builds: (source, transition, target) of every arc, and every marking, in
// the order of first storage; the search's store must also know the largest
// count of every place.
struct Reference {
  std::vector<Vec> markings;
  std::vector<Vec> arcs;
};
void ReferenceVisit(const PlainNet& net, testing::PlainSource& source,
                    std::map<Vec, uint32_t>& numbers, Reference& r, const Vec& m,
                    std::vector<std::vector<Vec>>& pending) {
  const uint32_t s = numbers.at(m);
  Vec steps;
  uint32_t delay = 0;
  source.Steps(m, {}, steps, delay);
  for (uint32_t step : steps) {
    Vec next, clocks;
    source.Fire(step, 0, m, {}, next, clocks);
    auto [it, isNew] = numbers.emplace(next, static_cast<uint32_t>(numbers.size() + 1));
    pending[s - 1].push_back({s, source.TransitionOf(step), it->second});
    if (isNew) {
      r.markings.push_back(next);
      pending.emplace_back();
      ReferenceVisit(net, source, numbers, r, next, pending);
    }
  }
}
Reference ReferenceGraph(const PlainNet& net) {
  testing::PlainSource source(net);
  std::map<Vec, uint32_t> numbers{{net.initial, 1}};
  Reference r;
  r.markings.push_back(net.initial);
  std::vector<std::vector<Vec>> pending(1);
  ReferenceVisit(net, source, numbers, r, net.initial, pending);
  for (auto& arcs : pending) r.arcs.insert(r.arcs.end(), arcs.begin(), arcs.end());
  return r;
}

void ExpectReferenceGraph(const PlainNet& net, std::size_t places) {
  const Reference expected = ReferenceGraph(net);
  Built b;
  Build(net, {}, b);
  ASSERT_EQ(b.store.StateCount(), expected.markings.size()) << places;
  EXPECT_EQ(Arcs(b), expected.arcs) << places;
  Vec m(places), largest(places, 0);
  for (StateNumber s = 1; s <= b.store.StateCount(); ++s) {
    b.store.LoadState(s, m);
    ASSERT_EQ(m, expected.markings[s - 1]) << places << " state " << s;
    for (std::size_t p = 0; p < places; ++p) largest[p] = std::max(largest[p], m[p]);
  }
  EXPECT_EQ(Vec(b.store.Capacities().begin(), b.store.Capacities().end()), largest) << places;
}

// Tokens of place 1 flow to place 3 and on to place 4; once all of them
// are there they may become 40 tokens on place 2 (a dead state). The other
// places idle. With many places the fields are narrow and widen in the
// search, also in that dead state deep in the stack, so that the fields
// behind place 2 move while successors are prepared and stacked markings
// kept packed; with hundreds of places the markings span many words.
TEST(GraphSearch, PackedShortcutsGiveTheGraphOfAPlainSearch) {
  for (std::size_t places : {6u, 16u, 40u, 130u, 700u}) {
    Vec initial(places, 0);
    initial[0] = 20;
    for (std::size_t p = 5; p < places; p += 3) initial[p] = 1;
    const PlainNet net =
        MakeNet(initial, {{{{0, 1}}, {{2, 1}}}, {{{2, 1}}, {{3, 1}}}, {{{3, 20}}, {{1, 40}}}});
    ExpectReferenceGraph(net, places);
    Built b;
    Build(net, {}, b);
    EXPECT_EQ(b.store.Capacities()[3], 20u);
    if (places >= 16) {
      EXPECT_GT(b.store.Markings().Repacks(), 0u) << places;
    }
  }
}

// The first step from the initial state (t2) leads to a dead state whose
// place 3 outgrows its field; its sibling over t1, prepared under the old
// layout, must still reach its own state. With 64 places or more the first
// word has no bits to spare.
TEST(GraphSearch, SiblingOfAWideningDeadStateReachesItsOwnState) {
  for (std::size_t places : {64u, 700u}) {
    Vec initial(places, 0);
    initial[0] = 1;
    ExpectReferenceGraph(MakeNet(initial, {{{{0, 1}}, {{1, 1}}}, {{{0, 1}}, {{2, 5}}}}), places);
  }
}

}  // namespace
}  // namespace tirm

// t2 moves the tokens of place 1 to place 2 one by one, t1 the token of
// place 3 to place 4 once; t2 fires first, so the search goes n levels deep
// before it takes t1 from each state on its way back. The returns go far
// below the topmost stacked positions, whose packed markings are kept; the
// idle places keep the fields narrow, so that place 2's field widens on the
// way down and the markings come to need a second word.
TEST(GraphSearch, DeepStackGivesEveryStateItsArcsOnTheWayBack) {
  const uint32_t n = 20000;
  Vec initial(64, 0);
  initial[0] = n;
  initial[2] = 1;
  Built b;
  Build(MakeNet(initial, {{{{2, 1}}, {{3, 1}}}, {{{0, 1}}, {{1, 1}}}}), {}, b);
  ASSERT_EQ(b.store.StateCount(), 2 * (n + 1));
  EXPECT_GT(b.store.Markings().Repacks(), 0u);
  // states 1 .. n + 1 hold k = 0 .. n moved tokens with place 3 marked,
  // states n + 2 on hold k = n, n - 1, ... with place 4 marked
  auto before = [&](uint32_t k) { return k + 1; };
  auto after = [&](uint32_t k) { return n + 2 + (n - k); };
  std::vector<Vec> expected;
  for (uint32_t k = 0; k < n; ++k) {
    expected.push_back({before(k), 2, before(k + 1)});
    expected.push_back({before(k), 1, after(k)});
  }
  expected.push_back({before(n), 1, after(n)});
  for (uint32_t k = n; k-- > 0;) expected.push_back({after(k), 2, after(k + 1)});
  EXPECT_EQ(Arcs(b), expected);
  EXPECT_EQ(b.store.DeadStates(), (std::vector<StateNumber>{after(n)}));
  EXPECT_GT(b.store.Markings().PackedWords(), 1u);
  Vec m(64), expectedMarking(64, 0);
  for (uint32_t k : {0u, 1u, 8191u, n - 1}) {
    b.store.LoadState(after(k), m);
    expectedMarking[0] = n - k;
    expectedMarking[1] = k;
    expectedMarking[3] = 1;
    EXPECT_EQ(m, expectedMarking) << k;
  }
}

}  // namespace
}  // namespace tirm
