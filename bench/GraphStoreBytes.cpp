// The bytes the graph store takes per state and per arc on the public
// benchmark nets (the graph built by the depth-first search with a small
// firing rule of its own): the arcs' blocks per arc, everything else per
// state. The whole program's peak memory comes from bench/graph_runs.sh.

#include <benchmark/benchmark.h>

#include "../tests/unit/graph/PlainNet.h"
#include "statespace/GraphSearch.h"

namespace tirm {
namespace {

void StoreBytes(benchmark::State& state, const char* file) {
  const testing::PlainNet net = testing::ReadPlainNet(std::string(TIRM_NETS "/") + file);
  uint64_t states = 0, arcs = 0, bytes = 0, arcBytes = 0, words = 0;
  for (auto _ : state) {
    GraphStore store;
    store.InitGraphStore(net.placeNumbers, false);
    testing::PlainSource source(net);
    GraphSearch<testing::PlainSource> search(source, store, {});
    SearchOutcome outcome = search.Run(net.initial, {});
    benchmark::DoNotOptimize(outcome.deadCount);
    states = store.StateCount();
    arcs = store.ArcCount();
    bytes = store.BytesUsed();
    arcBytes = store.ArcBytes();
    words = store.Markings().PackedWords();
  }
  state.counters["states"] = static_cast<double>(states);
  state.counters["arcs"] = static_cast<double>(arcs);
  state.counters["words"] = static_cast<double>(words);
  state.counters["bytes/state"] =
      static_cast<double>(bytes - arcBytes) / static_cast<double>(states);
  state.counters["bytes/arc"] = static_cast<double>(arcBytes) / static_cast<double>(arcs);
}

BENCHMARK_CAPTURE(StoreBytes, Kanban5, "kanban-00005.pnt")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(StoreBytes, Peterson2, "peterson-2.pnt")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(StoreBytes, Dekker10, "dekker-010.pnt")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(StoreBytes, Fms2, "fms-00002.pnt")->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace tirm

BENCHMARK_MAIN();
