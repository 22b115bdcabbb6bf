// The minimal-path search on public benchmark nets: states generated on the
// fly in order of cost, without arcs. A goal that never holds makes it
// explore the whole state space, so its speed per state compares with the
// graph construction's.
// Measured (Release build, 15 cores shared with other work): Kanban N = 5,
// all 2,546,432 states, 2.59 s by length (about 990,000 states/s) and
// 3.1 s by values; Peterson 2, 20,754 states, 23 ms.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "../tests/unit/graph/PlainNet.h"
#include "firing/StepRule.h"
#include "netio/Options.h"
#include "shell/Console.h"
#include "shell/Dialogue.h"
#include "statespace/MinimalPaths.h"

namespace tirm {
namespace {

CompiledNet FromFile(const char* file) {
  return testing::CompileNetFile(std::string(TIRM_NETS "/") + file);
}

// measure 'L' or 'V'; reachable: a goal of place 1 with its initial count
// plus one (found on the way) or a count it never reaches.
void WholeSpace(benchmark::State& state, const char* file, char measure, uint32_t goalTokens) {
  ScriptConsole console{""};
  Dialogue dlg(console, ".");
  NetOptions options;
  options.firingRule = 'S';
  uint32_t generated = 0;
  for (auto _ : state) {
    FiringContext firing(dlg, options);
    firing.PrepareFiring(FromFile(file));
    std::vector<uint16_t> places;
    for (uint32_t p : firing.Compiled().placeNumbers) places.push_back(static_cast<uint16_t>(p));
    GraphStore store;
    store.InitGraphStore(places, false);
    PathGoal goal;
    goal.marking.assign(places.size(), 0);
    goal.counted.assign(places.size(), 0);
    goal.marking[0] = goalTokens;
    goal.counted[0] = 1;
    PathSearchSettings settings;
    settings.measure = measure;
    settings.transitionValues.assign(firing.Compiled().TransitionCount(), 2);
    const PathSearchResult r = SearchPath(firing, store, goal, settings);
    generated = r.generated;
    benchmark::DoNotOptimize(r.found);
  }
  state.counters["states"] = generated;
  state.counters["states/s"] =
      benchmark::Counter(generated, benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK_CAPTURE(WholeSpace, kanban5_length, "kanban-00005.pnt", 'L', 99)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(WholeSpace, kanban5_values, "kanban-00005.pnt", 'V', 99)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(WholeSpace, peterson2_length, "peterson-2.pnt", 'L', 99)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tirm

BENCHMARK_MAIN();
