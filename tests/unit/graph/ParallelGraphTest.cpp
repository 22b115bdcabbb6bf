// The graph built with several threads is the sequential search's graph:
// the same states with the same numbers and markings, the same steps with
// the same numbers, the same arcs in the same order, the same dead states
// and conclusions; also when the store runs out of memory or the user
// interrupts, and the sequential search takes over where the parallel
// construction cannot go.

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "PlainNet.h"
#include "Session.h"
#include "firing/StepRule.h"
#include "shell/Console.h"
#include "statespace/GraphSearch.h"
#include "statespace/ParallelGraph.h"

namespace tirm {
namespace {

// The program's firing as the sequential search's source of steps.
class Source {
 public:
  explicit Source(FiringContext& firing) : firing_(firing) {}
  bool Steps(std::span<const uint32_t> m, std::span<const uint32_t> c, std::vector<uint32_t>& steps,
             uint32_t& delay) {
    return firing_.ComputeEnabledSteps(m, c, steps, delay);
  }
  void Fire(uint32_t step, uint32_t delay, std::span<const uint32_t> m, std::span<const uint32_t> c,
            std::vector<uint32_t>& next, std::vector<uint32_t>& nextClocks) {
    firing_.FireStep(step, delay, m, c, next, nextClocks);
  }
  bool AcceptCovering(const std::vector<std::size_t>&) { return true; }

 private:
  FiringContext& firing_;
};

// One construction of the graph of a net, sequential or parallel.
struct Construction {
  Construction(const CompiledNet& net, std::size_t storeLimit = SIZE_MAX)
      : console(""),
        session(console, std::filesystem::temp_directory_path()),
        firing(session.dlg, session.options) {
    session.options.firingRule = 'S';
    firing.PrepareFiring(net);
    store.SetMemoryLimit(storeLimit);
    std::vector<uint16_t> places(net.placeNumbers.begin(), net.placeNumbers.end());
    store.InitGraphStore(places, false);
  }
  void Sequential(const SearchSettings& settings = {}) {
    Source source(firing);
    outcome = GraphSearch<Source>(source, store, settings)
                  .Run(firing.Compiled().marking, firing.Compiled().clocks);
  }
  bool Parallel(const ParallelSettings& parallel, const SearchSettings& settings = {}) {
    std::optional<SearchOutcome> o = BuildGraphInParallel(firing, store, settings, parallel);
    if (o) outcome = *o;
    return o.has_value();
  }
  ScriptConsole console;
  Session session;
  FiringContext firing;
  GraphStore store;
  SearchOutcome outcome;
};

std::vector<uint32_t> MarkingOf(const Construction& r, StateNumber s) {
  std::vector<uint32_t> m(r.store.PlaceCount());
  r.store.LoadMarking(r.store.MarkingOf(s), m);
  return m;
}

std::vector<uint32_t> TransitionsOf(const Construction& r, uint32_t step) {
  const auto t = r.firing.Steps().StepTransitions(step);
  return {t.begin(), t.end()};
}

// Every state, arc, step and conclusion of b is that of a.
void ExpectSameGraph(const Construction& a, const Construction& b, const std::string& what) {
  SCOPED_TRACE(what);
  ASSERT_EQ(a.store.StateCount(), b.store.StateCount());
  ASSERT_EQ(a.store.ArcCount(), b.store.ArcCount());
  for (StateNumber s = 1; s <= a.store.StateCount(); ++s) {
    ASSERT_EQ(MarkingOf(a, s), MarkingOf(b, s)) << "state " << s;
    ASSERT_EQ(a.store.FirstArc(s), b.store.FirstArc(s)) << "state " << s;
    ASSERT_EQ(a.store.ArcCountOf(s), b.store.ArcCountOf(s)) << "state " << s;
  }
  for (ArcIndex i = 1; i <= a.store.ArcCount(); ++i) {
    ASSERT_EQ(a.store.ArcOf(i).step, b.store.ArcOf(i).step) << "arc " << i;
    ASSERT_EQ(a.store.ArcOf(i).target, b.store.ArcOf(i).target) << "arc " << i;
  }
  ASSERT_EQ(a.firing.Steps().StepCount(), b.firing.Steps().StepCount());
  for (uint32_t n = 1; n <= a.firing.Steps().StepCount(); ++n)
    ASSERT_EQ(TransitionsOf(a, n), TransitionsOf(b, n)) << "step " << n;
  EXPECT_EQ(a.store.DeadStates(), b.store.DeadStates());
  EXPECT_EQ(std::vector<uint32_t>(a.store.Capacities().begin(), a.store.Capacities().end()),
            std::vector<uint32_t>(b.store.Capacities().begin(), b.store.Capacities().end()));
  EXPECT_EQ(a.outcome.deadCount, b.outcome.deadCount);
  EXPECT_EQ(a.outcome.initialDead, b.outcome.initialDead);
  EXPECT_EQ(a.outcome.memoryExhausted, b.outcome.memoryExhausted);
  EXPECT_EQ(a.store.MemoryExhausted(), b.store.MemoryExhausted());
}

// The markings of b are found under their states' numbers, also after b
// stored a marking beyond every capacity (which widens its fields), and
// that one gets the number it gets in a (new unless there are no places).
void ExpectTableGoesOn(Construction& a, Construction& b) {
  if (a.store.MemoryExhausted()) return;
  const StateNumber states = b.store.StateCount();
  for (StateNumber s = 1; s <= states; ++s) ASSERT_EQ(b.store.FindMarking(MarkingOf(b, s)), s);
  std::vector<uint32_t> beyond(b.store.Capacities().begin(), b.store.Capacities().end());
  for (uint32_t& c : beyond) c = 2 * c + 1;
  bool newInA = false, newInB = false;
  EXPECT_EQ(b.store.StoreMarking(beyond, newInB), a.store.StoreMarking(beyond, newInA));
  EXPECT_EQ(newInB, newInA);
  for (StateNumber s = 1; s <= states; ++s) ASSERT_EQ(b.store.FindMarking(MarkingOf(b, s)), s);
}

void ExpectParallelAsSequential(const CompiledNet& net, unsigned threads, const std::string& what,
                                std::size_t storeLimit = SIZE_MAX) {
  Construction sequential(net, storeLimit), parallel(net, storeLimit);
  ASSERT_TRUE(ParallelGraphApplies(parallel.firing, SearchSettings{}, false)) << what;
  sequential.Sequential();
  ParallelSettings settings;
  settings.threads = threads;
  ASSERT_TRUE(parallel.Parallel(settings)) << what;
  ExpectSameGraph(sequential, parallel, what + " with " + std::to_string(threads) + " threads");
  ExpectTableGoesOn(sequential, parallel);
}

TEST(ParallelGraph, PublicNetsAsSequential) {
  for (const char* file : {"philosophers-000005.pnt", "tokenring-005.pnt", "fms-00002.pnt",
                           "dekker-010.pnt", "peterson-2.pnt"}) {
    const CompiledNet net = testing::CompileNetFile(std::string(TIRM_NETS "/") + file);
    for (unsigned threads : {2u, 7u}) ExpectParallelAsSequential(net, threads, file);
  }
}

// A random net whose transitions give as many tokens as they take, so that
// its graph is finite: some with a few transitions (each tested on every
// marking), some with more than 64 (tested again only where the fired one
// changed the marking), some with many per place (followed by watches);
// counts start small and outgrow their first fields; some transitions only
// test their places and lead back to the same marking.
CompiledNet RandomConservativeNet(std::mt19937& rng, uint32_t places, uint32_t transitions) {
  auto pick = [&](uint32_t n) { return std::uniform_int_distribution<uint32_t>(0, n - 1)(rng); };
  CompiledNetBuilder b;
  for (uint32_t p = 1; p <= places; ++p) b.Place(p, pick(4) == 0 ? pick(5) : pick(2));
  // one arc per place and direction: the weights of a place are summed
  std::vector<uint32_t> take(places + 1), give(places + 1);
  for (uint32_t t = 1; t <= transitions; ++t) {
    b.Transition(t);
    std::fill(take.begin(), take.end(), 0);
    std::fill(give.begin(), give.end(), 0);
    uint32_t weight = 0;
    for (uint32_t k = 1 + pick(2); k > 0; --k) {
      const uint32_t w = 1 + pick(2);
      take[1 + pick(places)] += w;
      weight += w;
    }
    if (pick(8) == 0) {
      give = take;  // a test of the places only
    } else {
      while (weight > 0) {
        const uint32_t w = 1 + pick(weight);
        give[1 + pick(places)] += w;
        weight -= w;
      }
    }
    for (uint32_t p = 1; p <= places; ++p) {
      if (take[p] != 0) b.Pre(p, t, take[p]);
      if (give[p] != 0) b.Post(t, p, give[p]);
    }
  }
  return b.Build();
}

TEST(ParallelGraph, RandomNetsAsSequential) {
  std::mt19937 rng(20261225);
  struct Shape {
    uint32_t places, transitions;
  };
  for (const Shape shape : {Shape{3, 5}, Shape{6, 40}, Shape{6, 90}, Shape{4, 200}}) {
    for (int k = 0; k < 16; ++k) {
      const CompiledNet net = RandomConservativeNet(rng, shape.places, shape.transitions);
      const unsigned threads = 2 + static_cast<unsigned>(k % 6);
      ExpectParallelAsSequential(net, threads,
                                 "random net " + std::to_string(shape.places) + "x" +
                                     std::to_string(shape.transitions) + " #" + std::to_string(k));
    }
  }
}

// Independent rings of places, a token in each, with two transitions from
// each place to the next: a graph of length^rings states, large enough for
// the numbering to catch up with the exploration and to wait for it.
CompiledNet RingsNet(uint32_t rings, uint32_t length) {
  CompiledNetBuilder b;
  for (uint32_t r = 0; r < rings; ++r)
    for (uint32_t k = 0; k < length; ++k) b.Place(1 + r * length + k, k == 0 ? 1 : 0);
  uint32_t t = 0;
  for (uint32_t r = 0; r < rings; ++r) {
    for (uint32_t k = 0; k < length; ++k) {
      for (int twin = 0; twin < 2; ++twin) {
        b.Transition(++t);
        b.Pre(1 + r * length + k, t);
        b.Post(t, 1 + r * length + (k + 1) % length);
      }
    }
  }
  return b.Build();
}

TEST(ParallelGraph, LargeNetAsSequential) {
  ExpectParallelAsSequential(RingsNet(5, 10), 4, "5 rings of 10 places");
}

// Nets at the edges: a dead initial state; no places at all, each
// transition leading back to the only marking. A net without transitions
// is not fired at all.
TEST(ParallelGraph, EdgeNetsAsSequential) {
  CompiledNetBuilder dead, placeless, still;
  dead.Place(1, 1);
  dead.Transition(1);
  dead.Pre(1, 1, 2);
  for (uint32_t t = 1; t <= 70; ++t) placeless.Transition(t);
  still.Place(1, 3);
  ExpectParallelAsSequential(dead.Build(), 3, "dead initial state");
  ExpectParallelAsSequential(placeless.Build(), 3, "no places");
  Construction none(still.Build());
  EXPECT_FALSE(ParallelGraphApplies(none.firing, SearchSettings{}, false));
}

// The store's memory runs out while it is filled: the same states, and the
// same arcs followed, as where the sequential search ran out.
TEST(ParallelGraph, StoreExhaustedAsSequential) {
  const CompiledNet net = testing::CompileNetFile(std::string(TIRM_NETS "/") + "dekker-010.pnt");
  for (std::size_t limit :
       {std::size_t{1} << 19, std::size_t{5} << 19, std::size_t{2} << 20, std::size_t{3} << 20})
    ExpectParallelAsSequential(net, 4, "store limit " + std::to_string(limit), limit);
}

// Where the parallel construction cannot go, it leaves the store untouched
// for the sequential search: a count beyond its fields, too little memory
// for the exploration.
TEST(ParallelGraph, LeavesTheGraphToTheSequentialSearch) {
  CompiledNetBuilder huge;
  huge.Place(1, 3000000000u);
  huge.Place(2, 0);
  huge.Transition(1);
  huge.Pre(1, 1);
  huge.Post(1, 2);
  const CompiledNet dekker = testing::CompileNetFile(std::string(TIRM_NETS "/") + "dekker-010.pnt");
  struct Case {
    const char* what;
    CompiledNet net;
    std::size_t explorationMemory;
  };
  const std::vector<Case> cases = {{"a count of 32 bits", huge.Build(), SIZE_MAX},
                                   {"no memory to explore", dekker, 1u << 16}};
  for (const Case& c : cases) {
    Construction run(c.net);
    ParallelSettings settings;
    settings.threads = 3;
    settings.explorationMemory = c.explorationMemory;
    EXPECT_FALSE(run.Parallel(settings)) << c.what;
    EXPECT_EQ(run.store.StateCount(), 0u) << c.what;
    EXPECT_FALSE(run.store.MemoryExhausted()) << c.what;
  }
}

// Interrupted at the second poll: the states stored are the first ones of
// the whole graph, each arc either followed to its state or not yet
// followed.
TEST(ParallelGraph, InterruptedGraphIsAPrefixOfTheWholeOne) {
  const CompiledNet net = testing::CompileNetFile(std::string(TIRM_NETS "/") + "peterson-2.pnt");
  Construction whole(net), cut(net);
  whole.Sequential();
  SearchSettings settings;
  int polls = 0;
  settings.interrupt = [&polls] {
    return ++polls >= 2 ? SearchSettings::Poll::Stop : SearchSettings::Poll::None;
  };
  ParallelSettings parallel;
  parallel.threads = 2;
  parallel.pollMilliseconds = 1;
  if (!cut.Parallel(parallel, settings)) GTEST_SKIP() << "interrupted before the first marking";
  EXPECT_TRUE(cut.outcome.interrupted || cut.store.StateCount() == whole.store.StateCount());
  ASSERT_LE(cut.store.StateCount(), whole.store.StateCount());
  for (StateNumber s = 1; s <= cut.store.StateCount(); ++s) {
    ASSERT_EQ(MarkingOf(cut, s), MarkingOf(whole, s)) << "state " << s;
    ASSERT_EQ(cut.store.ArcCountOf(s), whole.store.ArcCountOf(s)) << "state " << s;
  }
  for (ArcIndex i = 1; i <= cut.store.ArcCount(); ++i) {
    const StateNumber t = cut.store.ArcOf(i).target;
    ASSERT_TRUE(t == 0 || t == whole.store.ArcOf(i).target) << "arc " << i;
    ASSERT_LE(t, cut.store.StateCount()) << "arc " << i;
  }
}

TEST(ParallelGraph, AppliesToThePlainRuleOnly) {
  const CompiledNet net = testing::CompileNetFile(std::string(TIRM_NETS "/") + "fms-00002.pnt");
  Construction run(net);
  SearchSettings plain;
  EXPECT_TRUE(ParallelGraphApplies(run.firing, plain, false));
  EXPECT_FALSE(ParallelGraphApplies(run.firing, plain, true)) << "weak unboundedness test";
  SearchSettings depth;
  depth.maxDepth = 10;
  EXPECT_FALSE(ParallelGraphApplies(run.firing, depth, false)) << "depth limit";
  SearchSettings bad;
  bad.isBad = [](std::span<const uint32_t>, std::span<const uint32_t>) { return false; };
  EXPECT_FALSE(ParallelGraphApplies(run.firing, bad, false)) << "bad predicate";
  run.firing.SetStubbornRequest(true);
  EXPECT_FALSE(ParallelGraphApplies(run.firing, plain, false)) << "stubborn reduction";
}

}  // namespace
}  // namespace tirm
