// The step rule on a public benchmark net as the reachability graph uses it:
// the enabled steps of a state and the successor under every one of them.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../tests/unit/graph/PlainNet.h"
#include "firing/StepRule.h"
#include "netio/Options.h"
#include "shell/Console.h"
#include "shell/Dialogue.h"

namespace tirm {
namespace {

CompiledNet FromFile(const char* file) {
  return testing::CompileNetFile(std::string(TIRM_NETS "/") + file);
}

// One iteration is one state: its steps, all its successors, then the walk
// goes on to one of them (the choice rotates).
void AllSuccessors(benchmark::State& state, char rule, const char* file) {
  ScriptConsole console{""};
  Dialogue dlg(console, ".");
  NetOptions options;
  options.firingRule = rule;
  FiringContext firing(dlg, options);
  firing.PrepareFiring(FromFile(file));
  std::vector<uint32_t> marking = firing.InitialMarking();
  std::vector<uint32_t> clocks, next, nextClocks, chosen;
  std::vector<StepNumber> steps;
  uint32_t delay = 0;
  uint64_t turn = 0, arcs = 0;
  for (auto _ : state) {
    if (!firing.ComputeEnabledSteps(marking, clocks, steps, delay)) {
      state.SkipWithError("the step computation gave up");
      break;
    }
    if (steps.empty()) {
      marking = firing.InitialMarking();
      continue;
    }
    const std::size_t pick = turn++ % steps.size();
    for (std::size_t i = 0; i < steps.size(); ++i) {
      firing.FireStep(steps[i], delay, marking, clocks, next, nextClocks);
      benchmark::DoNotOptimize(next.data());
      if (i == pick) chosen.swap(next);
    }
    arcs += steps.size();
    marking.swap(chosen);
  }
  state.counters["states/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["arcs/state"] =
      static_cast<double>(arcs) / static_cast<double>(std::max<int64_t>(state.iterations(), 1));
}

void BM_RuleS_Kanban5(benchmark::State& s) {
  AllSuccessors(s, 'S', "kanban-00005.pnt");
}
void BM_RuleS_Dekker10(benchmark::State& s) {
  AllSuccessors(s, 'S', "dekker-010.pnt");
}

}  // namespace
}  // namespace tirm

BENCHMARK(tirm::BM_RuleS_Kanban5);
BENCHMARK(tirm::BM_RuleS_Dekker10);
BENCHMARK_MAIN();
