// The invariant basis and the coverage decision on nets of up to about
// 10,000 nodes: disjoint unions of copies of the public nets, and one
// connected ring of dining philosophers, where elimination meets the whole
// ring.

#include <benchmark/benchmark.h>

#include <optional>
#include <string>

#include "Session.h"
#include "StructuralNets.h"
#include "analysis/Invariants.h"

namespace tirm {
namespace {

using bench::BuildPhilosophers;
using bench::BuildUnion;

void BasisAndCoverage(benchmark::State& state, Net& net) {
  ScriptConsole console("");
  Dialogue dlg(console, ".");
  const bool ofPlaces = state.range(0) != 0;
  std::size_t count = 0;
  for (auto _ : state) {
    const InvariantSet set = ComputeInvariants(net, ofPlaces);
    std::optional<SparseRow> covering;
    benchmark::DoNotOptimize(DecideCoverage(dlg, set, covering));
    count = set.invariants.size();
  }
  state.counters["nodes"] = net.PlaceCount() + net.TransitionCount();
  state.counters["invariants"] = static_cast<double>(count);
}

void BM_UnionOfPublicNet(benchmark::State& state, const char* name) {
  Net net;
  BuildUnion(net, name, 10000);
  BasisAndCoverage(state, net);
}
BENCHMARK_CAPTURE(BM_UnionOfPublicNet, peterson, "peterson-2.pnt")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_UnionOfPublicNet, dekker, "dekker-010.pnt")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_UnionOfPublicNet, tokenring, "tokenring-005.pnt")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_UnionOfPublicNet, fms, "fms-00002.pnt")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_UnionOfPublicNet, kanban, "kanban-00005.pnt")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond);

void BM_PhilosopherRing(benchmark::State& state) {
  Net net;
  BuildPhilosophers(net, 1428);  // 9,996 nodes
  BasisAndCoverage(state, net);
}
BENCHMARK(BM_PhilosopherRing)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tirm

BENCHMARK_MAIN();
