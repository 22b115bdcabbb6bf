// The analyses of a whole computed graph on the graphs of public benchmark
// nets (built once per net by the plain rule of single transitions): the
// terminal components with the step sets that liveness needs, the minimal
// distances from the initial state and the false-diamond scan.
// Measured on Kanban N = 5 (2,546,432 states, 24,460,016 arcs), Release
// build, 15 cores shared with other work: components and step sets
// 455-570 ms; minimal distances in steps 680-840 ms, in values (ring of
// buckets) 906 ms; false diamonds 86 ms.

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

#include "../tests/unit/graph/PlainNet.h"
#include "statespace/Components.h"
#include "statespace/Conflicts.h"
#include "statespace/Distances.h"
#include "statespace/GraphSearch.h"

namespace tirm {
namespace {

const GraphStore& GraphOf(const std::string& file) {
  static std::map<std::string, std::unique_ptr<GraphStore>> graphs;
  std::unique_ptr<GraphStore>& store = graphs[file];
  if (!store) {
    const testing::PlainNet net = testing::ReadPlainNet(std::string(TIRM_NETS "/") + file);
    store = std::make_unique<GraphStore>();
    store->InitGraphStore(net.placeNumbers, false);
    testing::PlainSource source(net);
    const SearchSettings settings;  // the search keeps a reference to it
    GraphSearch<testing::PlainSource> search(source, *store, settings);
    search.Run(net.initial, {});
  }
  return *store;
}

void Counters(benchmark::State& state, const GraphStore& store) {
  state.counters["states"] = static_cast<double>(store.StateCount());
  state.counters["arcs"] = static_cast<double>(store.ArcCount());
}

// The components and, per component, the steps leaving its states: the
// whole of the graph's share of the liveness check.
void ComponentsAndSteps(benchmark::State& state, const char* file) {
  const GraphStore& store = GraphOf(file);
  for (auto _ : state) {
    bool interrupted = false;
    const std::vector<TerminalComponent> components =
        FindTerminalComponents(store, {}, interrupted);
    std::vector<uint32_t> seen;
    uint32_t stamp = 0;
    std::size_t steps = 0;
    for (const TerminalComponent& c : components)
      steps += ComponentSteps(store, c, seen, ++stamp).size();
    benchmark::DoNotOptimize(steps);
  }
  Counters(state, store);
}

void MinimalFromInitial(benchmark::State& state, const char* file, char mode) {
  const GraphStore& store = GraphOf(file);
  ArcWeights weights;
  weights.mode = mode;
  weights.stepValues.assign(1000, 3);
  DistanceRun run;
  for (auto _ : state) {
    run.distance.assign(std::size_t{store.StateCount()} + 1, DistanceNotKnown);
    MinimalDistances(store, weights, 1, 0, {}, run);
    benchmark::DoNotOptimize(run.distance.back());
  }
  Counters(state, store);
}

// The false-diamond test of every state; single transitions as steps
// (step n is transition n), so no diamond is found but every pair is
// looked at.
void FalseDiamondScan(benchmark::State& state, const char* file) {
  const GraphStore& store = GraphOf(file);
  std::vector<std::vector<uint32_t>> steps(1000);
  for (uint32_t n = 0; n < steps.size(); ++n) steps[n] = {n};
  const auto transitionsOf = [&steps](uint32_t step) -> const std::vector<uint32_t>& {
    return steps[step];
  };
  for (auto _ : state) {
    std::size_t found = 0;
    for (StateNumber s = 1; s <= store.StateCount(); ++s)
      found += FalseDiamondsAt(store, s, transitionsOf).size();
    benchmark::DoNotOptimize(found);
  }
  Counters(state, store);
}

BENCHMARK_CAPTURE(FalseDiamondScan, kanban5, "kanban-00005.pnt")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(ComponentsAndSteps, dekker, "dekker-010.pnt")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ComponentsAndSteps, kanban5, "kanban-00005.pnt")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(MinimalFromInitial, kanban5_steps, "kanban-00005.pnt", 'S')
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(MinimalFromInitial, kanban5_values, "kanban-00005.pnt", 'V')
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace
}  // namespace tirm

BENCHMARK_MAIN();
