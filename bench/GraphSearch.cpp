// The graph store and the depth-first search over public benchmark nets,
// fired transition by transition by a small rule of its own (so that the
// figures show the store and the search, not the firing rule).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>

#include "../tests/unit/graph/PlainNet.h"
#include "statespace/GraphSearch.h"
#include "statespace/GrowthBounds.h"

namespace tirm {
namespace {

void BuildGraph(benchmark::State& state, const char* file, bool unboundednessTest) {
  const testing::PlainNet net = testing::ReadPlainNet(std::string(TIRM_NETS "/") + file);
  SearchSettings settings;
  settings.unboundednessTest = unboundednessTest;
  uint64_t states = 0, arcs = 0, bytes = 0;
  for (auto _ : state) {
    GraphStore store;
    store.InitGraphStore(net.placeNumbers, false);
    testing::PlainSource source(net);
    GraphSearch<testing::PlainSource> search(source, store, settings);
    SearchOutcome outcome = search.Run(net.initial, {});
    benchmark::DoNotOptimize(outcome.deadCount);
    states = store.StateCount();
    arcs = store.ArcCount();
    bytes = store.BytesUsed();
  }
  state.counters["states"] = static_cast<double>(states);
  state.counters["arcs"] = static_cast<double>(arcs);
  state.counters["bytes/state"] =
      static_cast<double>(bytes - 8 * arcs) / static_cast<double>(states);
  state.counters["states/s"] = benchmark::Counter(static_cast<double>(states),
                                                  benchmark::Counter::kIsIterationInvariantRate);
}

// Two places, n tokens moved one by one: n + 1 states on one path, so the
// search is as deep as the graph is large. The time per state must not grow
// with n, with or without the weak unboundedness test.
testing::PlainNet Chain(uint32_t n) {
  testing::PlainNet net;
  net.placeNumbers = {1, 2};
  net.initial = {n, 0};
  net.Index(1);
  net.pre[0].push_back({0, 1});
  net.post[0].push_back({1, 1});
  return net;
}

// Second argument: 0 without the weak unboundedness test, 1 with it (the
// chain keeps its token count, so it is left out), 2 with it over every
// place (the stack's totals are searched for every new state).
void DeepChain(benchmark::State& state) {
  const testing::PlainNet net = Chain(static_cast<uint32_t>(state.range(0)));
  SearchSettings settings;
  settings.unboundednessTest = state.range(1) != 0;
  for (auto _ : state) {
    GraphStore store;
    store.InitGraphStore(net.placeNumbers, false);
    testing::PlainSource source(net);
    source.findWeightings = state.range(1) != 2;
    GraphSearch<testing::PlainSource> search(source, store, settings);
    benchmark::DoNotOptimize(search.Run(net.initial, {}).deadCount);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(DeepChain)
    ->ArgsProduct({{1 << 18, 1 << 19, 1 << 20, 1 << 21}, {0, 1, 2}})
    ->Unit(benchmark::kMillisecond);

// Times the search for the weightings; the counter shows how many places
// are left that may grow.
void FindIncreasable(benchmark::State& state, std::size_t places,
                     const std::vector<std::vector<EntryChange>>& changes) {
  std::size_t increasable = 0;
  for (auto _ : state) {
    const std::vector<uint8_t> found = IncreasablePlaces(places, changes);
    increasable = static_cast<std::size_t>(std::count(found.begin(), found.end(), 1));
  }
  state.counters["increasable"] = static_cast<double>(increasable);
}

// A ring of n philosophers (think + fork -> catch, catch + next fork ->
// eat, eat -> think + both forks): the weightings that cover every place.
void IncreasablePlacesOfPhilosophers(benchmark::State& state) {
  const auto n = static_cast<uint32_t>(state.range(0));
  std::vector<std::vector<EntryChange>> changes;
  for (uint32_t i = 0; i < n; ++i) {
    const uint32_t think = 4 * i, fork = 4 * i + 1, catching = 4 * i + 2, eat = 4 * i + 3;
    const uint32_t next = 4 * ((i + 1) % n) + 1;
    changes.push_back({{think, -1}, {fork, -1}, {catching, 1}});
    changes.push_back({{catching, -1}, {next, -1}, {eat, 1}});
    changes.push_back({{eat, -1}, {think, 1}, {fork, 1}, {next, 1}});
  }
  FindIncreasable(state, 4 * n, changes);
}
BENCHMARK(IncreasablePlacesOfPhilosophers)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(4000)
    ->Unit(benchmark::kMillisecond);

// Random transitions over n places, each changing a tenth of them: the
// combinations grow fast, and the bounds on rows and work end the search.
void IncreasablePlacesOfRandomNet(benchmark::State& state) {
  const auto n = static_cast<uint32_t>(state.range(0));
  std::mt19937 random(5);
  std::vector<std::vector<EntryChange>> changes(n);
  for (auto& t : changes) {
    for (uint32_t p = 0; p < n; ++p)
      if (random() % 10 == 0) t.push_back({p, static_cast<int64_t>(random() % 5) - 2});
    MergeChanges(t);
  }
  FindIncreasable(state, n, changes);
}
BENCHMARK(IncreasablePlacesOfRandomNet)
    ->Arg(50)
    ->Arg(200)
    ->Arg(2000)
    ->Unit(benchmark::kMillisecond);

void Kanban5(benchmark::State& s) {
  BuildGraph(s, "kanban-00005.pnt", false);
}
void Kanban5WeakUnboundedness(benchmark::State& s) {
  BuildGraph(s, "kanban-00005.pnt", true);
}
void Peterson2(benchmark::State& s) {
  BuildGraph(s, "peterson-2.pnt", false);
}
void Dekker10(benchmark::State& s) {
  BuildGraph(s, "dekker-010.pnt", false);
}

BENCHMARK(Kanban5)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(Kanban5WeakUnboundedness)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(Peterson2)->Unit(benchmark::kMillisecond);
BENCHMARK(Dekker10)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tirm

BENCHMARK_MAIN();
