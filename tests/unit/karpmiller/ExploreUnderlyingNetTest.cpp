// The search of the underlying net for a covering: verdicts and marking
// counts against the published sizes of the public nets, the covering path,
// condition arcs as tests, interrupts and exhausted memory.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/KarpMiller.h"
#include "firing/StepRule.h"
#include "net/Net.h"
#include "netio/NetFile.h"
#include "shell/Console.h"
#include "shell/Dialogue.h"

namespace tirm {
namespace {

// Failures are recorded with EXPECT because ASSERT returns without a value and cannot stand in a
// function that yields a net. After a failed open the reading and compiling still go on.
CompiledNet ReadPublicNet(const std::string& name) {
  ScriptConsole console{""};
  Dialogue dlg(console, TIRM_NETS);
  Net net;
  dlg.Naming().defaultName = name;
  EXPECT_NE(dlg.OpenCategoryFile(true, false, CatPetriNet + AskNot) & InputFileOpen, 0u);
  EXPECT_TRUE(ReadNetFile(dlg, net, false));
  dlg.CloseFiles(true, false);
  return CompileNet(net, false);
}

// The constructor runs the whole search, so a test just reads store and outcome afterwards. No
// reference to the net is kept here, which lets callers pass a temporary.
struct Exploration {
  explicit Exploration(const CompiledNet& net, const SearchSettings& settings = {},
                       std::size_t memoryLimit = 0) {
    store.InitGraphStore(std::vector<uint16_t>(net.placeNumbers.begin(), net.placeNumbers.end()),
                         false);
    // Set before the search starts so that it bounds the search; 0 leaves the store's own limit as
    // it is.
    if (memoryLimit != 0) store.SetMemoryLimit(memoryLimit);
    outcome = ExploreUnderlyingNet(net, store, settings);
  }
  // Takes a marking number, not a state number: states go through MarkingOf first. The index of
  // the result is the position of the place counted from 0, not the place number.
  std::vector<uint32_t> Marking(MarkingNumber m) const {
    std::vector<uint32_t> v(store.PlaceCount());
    store.LoadMarking(m, v);
    return v;
  }
  GraphStore store;
  BoundednessOutcome outcome;
};

TEST(ExploreUnderlyingNet, PublicNets) {
  struct Case {
    const char* file;
    bool unbounded;
    uint32_t markings;  // when bounded: the published number
  };
  const Case cases[] = {
      {"philosophers-000005.pnt", false, 243}, {"tokenring-005.pnt", false, 166},
      {"fms-00002.pnt", false, 3444},          {"dekker-010.pnt", false, 6144},
      {"peterson-2.pnt", false, 20754},        {"cryptominer-d03n000.pnt", true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const Exploration run(ReadPublicNet(c.file));
    const SearchOutcome& o = run.outcome.search;
    EXPECT_FALSE(o.memoryExhausted || o.interrupted || o.initialDead);
    EXPECT_EQ(o.unboundedFound, c.unbounded);
    // When a covering ends the search, the count tells only how far it got, so the 0 of
    // cryptominer is not compared.
    if (!c.unbounded) {
      EXPECT_EQ(run.store.MarkingCount(), c.markings);
    }
  }
}

// The path leads from the initial marking to the covering one, each marking
// following from the one before by the transition fired; the covering
// marking exceeds the covered one exactly on the places named.
TEST(ExploreUnderlyingNet, CoveringPathOfCryptominer) {
  const CompiledNet net = ReadPublicNet("cryptominer-d03n000.pnt");
  const Exploration run(net);
  const BoundednessOutcome& o = run.outcome;
  ASSERT_TRUE(o.search.unboundedFound);
  // This also guards the code below: path holds at least one marking, so front and back are valid,
  // and fired[i] exists for each pair of neighbours.
  ASSERT_EQ(o.fired.size() + 1, o.path.size());
  EXPECT_EQ(o.path.front(), 1u);
  EXPECT_EQ(o.path.back(), run.store.MarkingOf(o.search.coveringState));
  EXPECT_EQ(run.Marking(1), net.marking);
  for (std::size_t i = 0; i + 1 < o.path.size(); ++i) {
    std::vector<uint32_t> m = run.Marking(o.path[i]);
    const uint32_t t = o.fired[i];
    for (const PlaceWeight& a : net.Pre(t)) {
      // Tokens are unsigned, so the check must precede the subtraction: 1 - 2 would wrap to
      // 4294967295. Taking the pre-arcs before adding the post-arcs tests the transition against
      // the tokens it found, not those it makes.
      ASSERT_GE(m[a.place], a.weight);
      m[a.place] -= a.weight;
    }
    for (const PlaceWeight& a : net.Post(t)) m[a.place] += a.weight;
    EXPECT_EQ(m, run.Marking(o.path[i + 1]));
  }
  const std::vector<uint32_t> covering = run.Marking(o.path.back());
  const std::vector<uint32_t> covered = run.Marking(run.store.MarkingOf(o.search.coveredState));
  std::vector<std::size_t> greater;
  for (std::size_t p = 0; p < covering.size(); ++p) {
    ASSERT_GE(covering[p], covered[p]);
    if (covering[p] > covered[p]) greater.push_back(p);
  }
  EXPECT_EQ(greater, o.search.greaterPlaces);
}

// Small nets: places 1.., transitions 1..; pre, post and condition arcs.
struct Arc {
  // The order is place, transition, weight for post-arcs too: {2, 1, 1} in post means that
  // transition 1 puts one token on place 2. Build swaps the first two for the builder's Post.
  uint32_t place, transition, weight;
};
struct SmallNet {
  std::vector<uint32_t> tokens;  // of places 1, 2, ...
  uint32_t transitions;
  std::vector<Arc> pre, post, conditions;
  std::vector<std::pair<uint32_t, uint32_t>> signals;  // source, target
};

// Place p + 1 gets tokens[p], so the numbers in the arc lists start at 1.
CompiledNet Build(const SmallNet& n) {
  CompiledNetBuilder b;
  for (uint32_t p = 0; p < n.tokens.size(); ++p) b.Place(p + 1, n.tokens[p]);
  for (uint32_t t = 1; t <= n.transitions; ++t) b.Transition(t);
  for (const Arc& a : n.pre) b.Pre(a.place, a.transition, a.weight);
  for (const Arc& a : n.post) b.Post(a.transition, a.place, a.weight);
  for (const Arc& a : n.conditions) b.Condition(a.place, a.transition, a.weight);
  for (auto [s, t] : n.signals) b.Signal(s, t);
  return b.Build();
}

TEST(ExploreUnderlyingNet, SmallNets) {
  struct Case {
    const char* what;
    SmallNet net;
    bool unbounded, initialDead;
    uint32_t markings;
    std::vector<MarkingNumber> path;  // with a covering
    StateNumber covered;
  };
  // In the third row t1 turns (1,0) into (0,2) and t2 makes (1,1) of it, which exceeds (1,0) but
  // not (0,2): path 1, 2, 3 and covered state 1. In the fourth, (2,0) becomes (0,1) and then (2,0)
  // again, which is equal and so no covering. With condition weight 3, two tokens meet the pre-arc
  // of 1 but not the condition, so the initial marking is dead. Transitions without arcs are
  // enabled, so their row is not dead.
  const std::vector<Case> cases = {
      {"a source transition covers the initial marking at once",
       {{0}, 1, {}, {{1, 1, 1}}, {}, {}},
       true,
       false,
       2,
       {1, 2},
       1},
      {"signal arcs are ignored",
       {{0}, 2, {{1, 2, 1}}, {{1, 1, 1}}, {}, {{1, 2}}},
       true,
       false,
       2,
       {1, 2},
       1},
      {"the covering is looked for down to the initial marking",
       {{1, 0}, 2, {{1, 1, 1}, {2, 2, 1}}, {{2, 1, 2}, {1, 2, 1}}, {}, {}},
       true,
       false,
       3,
       {1, 2, 3},
       1},
      {"a cycle back to the initial marking is no covering",
       {{2, 0}, 2, {{1, 1, 2}, {2, 2, 1}}, {{2, 1, 1}, {1, 2, 2}}, {}, {}},
       false,
       false,
       2,
       {},
       0},
      {"nothing enabled",
       {{0, 0}, 2, {{1, 1, 1}, {2, 2, 1}}, {{2, 1, 2}, {1, 2, 1}}, {}, {}},
       false,
       true,
       1,
       {},
       0},
      {"a condition arc keeps the pump from firing",
       {{1, 0, 0, 0},
        2,
        {{1, 1, 1}, {1, 2, 1}},
        {{1, 1, 1}, {2, 1, 1}, {4, 2, 1}},
        {{3, 1, 1}},
        {}},
       false,
       false,
       2,
       {},
       0},
      {"a condition on a marked place lets it fire",
       {{1, 0, 1, 0},
        2,
        {{1, 1, 1}, {1, 2, 1}},
        {{1, 1, 1}, {2, 1, 1}, {4, 2, 1}},
        {{3, 1, 1}},
        {}},
       true,
       false,
       2,
       {1, 2},
       1},
      {"a condition weight above the pre-arc weight on one place",
       {{2}, 1, {{1, 1, 1}}, {{1, 1, 2}}, {{1, 1, 3}}, {}},
       false,
       true,
       1,
       {},
       0},
      {"transitions without arcs change nothing", {{1}, 2, {}, {}, {}, {}}, false, false, 1, {}, 0},
      {"no places", {{}, 1, {}, {}, {}, {}}, false, false, 1, {}, 0},
      {"no transitions", {{3}, 0, {}, {}, {}, {}}, false, true, 1, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Exploration run(Build(c.net));
    const BoundednessOutcome& o = run.outcome;
    EXPECT_FALSE(o.search.memoryExhausted || o.search.interrupted);
    EXPECT_EQ(o.search.unboundedFound, c.unbounded);
    EXPECT_EQ(o.search.initialDead, c.initialDead);
    EXPECT_EQ(run.store.MarkingCount(), c.markings);
    EXPECT_EQ(o.path, c.path);
    EXPECT_EQ(o.search.coveredState, c.covered);
  }
}

// The pumping net of 200 places in a row: the marking moves a token along
// and leaves one behind, so the covering lies 200 firings deep.
TEST(ExploreUnderlyingNet, DeepCovering) {
  SmallNet n{std::vector<uint32_t>(201, 0), 200, {}, {}, {}, {}};
  n.tokens[0] = 1;
  for (uint32_t t = 1; t <= 200; ++t) {
    n.pre.push_back({t, t, 1});
    n.post.push_back({t + 1, t, 1});
  }
  // Transition 200 also refills place 1, so 200 firings end with one token on place 1 and one on
  // place 201, which covers the start. Without this arc the token would run to place 201 and stop.
  n.post.push_back({1, 200, 1});
  const Exploration run(Build(n));
  ASSERT_TRUE(run.outcome.search.unboundedFound);
  EXPECT_EQ(run.outcome.path.size(), 201u);
  EXPECT_EQ(run.outcome.search.coveredState, 1u);
  // Position 200 counts from 0 and is place 201.
  EXPECT_EQ(run.outcome.search.greaterPlaces, std::vector<std::size_t>{200});
}

TEST(ExploreUnderlyingNet, InterruptAndExhaustedMemoryGiveNoVerdict) {
  const CompiledNet fms = ReadPublicNet("fms-00002.pnt");
  SearchSettings interrupted;
  interrupted.pollEvery = 16;
  // The callback asks to stop at its first call, and the small poll interval brings that call well
  // before the full 3444 markings.
  interrupted.interrupt = [] { return SearchSettings::Poll::Stop; };
  const Exploration stopped(fms, interrupted);
  EXPECT_TRUE(stopped.outcome.search.interrupted);
  EXPECT_LT(stopped.store.MarkingCount(), 3444u);

  // 5 << 17 is 655360. The same net completes with 6144 markings in PublicNets, where no limit is
  // passed, so a smaller count here shows that the limit cut the search short.
  const Exploration exhausted(ReadPublicNet("dekker-010.pnt"), {}, std::size_t{5} << 17);
  EXPECT_TRUE(exhausted.outcome.search.memoryExhausted);
  EXPECT_FALSE(exhausted.outcome.search.unboundedFound);
  EXPECT_LT(exhausted.store.MarkingCount(), 6144u);
}

}  // namespace
}  // namespace tirm
