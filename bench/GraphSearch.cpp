// The graph store and the depth-first search over public benchmark nets,
// fired transition by transition by a small rule of its own (so that the
// figures show the store and the search, not the firing rule).

#include <benchmark/benchmark.h>

#include "../tests/unit/graph/PlainNet.h"
#include "statespace/TirmRGSearch.h"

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

void DeepChain(benchmark::State& state) {
  const testing::PlainNet net = Chain(static_cast<uint32_t>(state.range(0)));
  SearchSettings settings;
  settings.unboundednessTest = state.range(1) != 0;
  for (auto _ : state) {
    GraphStore store;
    store.InitGraphStore(net.placeNumbers, false);
    testing::PlainSource source(net);
    GraphSearch<testing::PlainSource> search(source, store, settings);
    benchmark::DoNotOptimize(search.Run(net.initial, {}).deadCount);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(DeepChain)
    ->ArgsProduct({{1 << 18, 1 << 19, 1 << 20, 1 << 21}, {0, 1}})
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
