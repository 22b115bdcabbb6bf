// The step rule on generated nets: the enabled steps of a state and the
// firing of a step, as a state-space walk calls them.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "firing/StepRule.h"
#include "netio/Options.h"
#include "shell/Console.h"
#include "shell/Dialogue.h"

namespace tirm {
namespace {

// n independent cycles a_i -> f_i -> b_i -> g_i -> a_i, one token each.
CompiledNet IndependentCycles(uint32_t n) {
  CompiledNetBuilder b;
  for (uint32_t i = 0; i < n; ++i) {
    b.Place(2 * i + 1, 1);
    b.Place(2 * i + 2, 0);
    b.Transition(2 * i + 1);
    b.Transition(2 * i + 2);
    b.Pre(2 * i + 1, 2 * i + 1);
    b.Post(2 * i + 1, 2 * i + 2);
    b.Pre(2 * i + 2, 2 * i + 2);
    b.Post(2 * i + 2, 2 * i + 1);
  }
  return b.Build();
}

// One ring of n places and n transitions with one token.
CompiledNet SingleTokenRing(uint32_t n) {
  CompiledNetBuilder b;
  for (uint32_t i = 1; i <= n; ++i) {
    b.Place(i, i == 1 ? 1 : 0);
    b.Transition(i);
    b.Pre(i, i);
    b.Post(i, i % n + 1);
  }
  return b.Build();
}

// Dining philosophers: think_i + fork_i -> left_i; left_i + fork_i+1 ->
// eat_i; eat_i -> think_i + fork_i + fork_i+1.
CompiledNet Philosophers(uint32_t n) {
  CompiledNetBuilder b;
  auto think = [](uint32_t i) { return 4 * i + 1; };
  auto fork = [](uint32_t i) { return 4 * i + 2; };
  auto left = [](uint32_t i) { return 4 * i + 3; };
  auto eat = [](uint32_t i) { return 4 * i + 4; };
  for (uint32_t i = 0; i < n; ++i) {
    b.Place(think(i), 1);
    b.Place(fork(i), 1);
    b.Place(left(i), 0);
    b.Place(eat(i), 0);
  }
  for (uint32_t i = 0; i < n; ++i) {
    const uint32_t next = (i + 1) % n;
    const uint32_t take = 3 * i + 1, second = 3 * i + 2, release = 3 * i + 3;
    b.Transition(take);
    b.Transition(second);
    b.Transition(release);
    b.Pre(think(i), take);
    b.Pre(fork(i), take);
    b.Post(take, left(i));
    b.Pre(left(i), second);
    b.Pre(fork(next), second);
    b.Post(second, eat(i));
    b.Pre(eat(i), release);
    b.Post(release, think(i));
    b.Post(release, fork(i));
    b.Post(release, fork(next));
  }
  return b.Build();
}

// n transitions, each on a marked place of its own: 2^n - 1 steps.
CompiledNet Concurrent(uint32_t n) {
  CompiledNetBuilder b;
  for (uint32_t i = 1; i <= n; ++i) {
    b.Place(i, 1);
    b.Transition(i);
    b.Pre(i, i);
    b.Post(i, i);
  }
  return b.Build();
}

// n cycles in which the spontaneous s_i signals the forced f_i: every step
// of s_i is extended by f_i (and a conjunctive g_i waits for s_i and s_i+1).
CompiledNet SignalledCycles(uint32_t n) {
  CompiledNetBuilder b;
  for (uint32_t i = 0; i < n; ++i) {
    const uint32_t a = 3 * i + 1, c = 3 * i + 2, d = 3 * i + 3;
    b.Place(a, 1);
    b.Place(c, 1);
    b.Place(d, 1);
    const uint32_t s = 3 * i + 1, f = 3 * i + 2, g = 3 * i + 3;
    b.Transition(s);
    b.Transition(f);
    b.Transition(g);
    b.Pre(a, s);
    b.Post(s, a);
    b.Pre(c, f);
    b.Post(f, c);
    b.Pre(d, g);
    b.Post(g, d);
    b.Signal(s, f);
    b.Signal(s, g);
    b.Signal(3 * ((i + 1) % n) + 1, g);
    b.Conjunction(g);
  }
  return b.Build();
}

// The same net with arc time intervals: arc i gets [i mod 3, i mod 3 + 2].
CompiledNet WithArcTimes(CompiledNet net) {
  for (std::size_t i = 0; i < net.preArcs.size(); ++i) {
    net.preEft[i] = static_cast<uint32_t>(i % 3);
    net.preLft[i] = net.preEft[i] + 2;
  }
  return net;
}

struct Bench {
  explicit Bench(char rule, bool timed = false) : dlg(console, ".") {
    options.firingRule = rule;
    options.arcTimed = timed;
  }
  ScriptConsole console{""};
  Dialogue dlg;
  NetOptions options;
  FiringContext firing{dlg, options};
};

// The wide net of bench/wide_net.py: agents in one of `states` local states
// step on when they see the states of their `reads` next agents, so every
// place has thousands of consumers and every marking few enabled steps.
CompiledNet WideAgents(uint32_t agents, uint32_t states, uint32_t reads) {
  CompiledNetBuilder b;
  auto place = [&](uint32_t agent, uint32_t state) { return agent * states + state + 1; };
  for (uint32_t a = 0; a < agents; ++a)
    for (uint32_t s = 0; s < states; ++s) b.Place(place(a, s), s == 0 ? 1 : 0);
  uint32_t guards = 1;
  for (uint32_t k = 0; k < reads; ++k) guards *= states;
  uint32_t t = 0;
  for (uint32_t a = 0; a < agents; ++a)
    for (uint32_t s = 0; s < states; ++s)
      for (uint32_t g = 0; g < guards; ++g) {
        b.Transition(++t);
        b.Pre(place(a, s), t);
        uint32_t sum = 0;
        for (uint32_t k = 0, rest = g; k < reads; ++k, rest /= states) {
          const uint32_t other = place((a + 1 + k) % agents, rest % states);
          sum += rest % states;
          b.Pre(other, t);
          b.Post(t, other);
        }
        b.Post(t, place(a, (s + 1 + sum % 2) % states));
      }
  return b.Build();
}

// A walk: the enabled steps of the state, then one of them fired (the choice
// rotates); one iteration is one state.
void Walk(benchmark::State& state, char rule, CompiledNet net, bool timed = false) {
  Bench b(rule, timed);
  b.firing.PrepareFiring(std::move(net));
  std::vector<uint32_t> marking = b.firing.InitialMarking();
  std::vector<uint32_t> clocks = b.firing.InitialClocks();
  std::vector<uint32_t> next, nextClocks;
  std::vector<StepNumber> steps;
  uint32_t delay = 0;
  uint64_t stepCount = 0;
  uint64_t turn = 0;
  for (auto _ : state) {
    if (!b.firing.ComputeEnabledSteps(marking, clocks, steps, delay)) {
      state.SkipWithError("the step computation gave up");
      break;
    }
    if (steps.empty()) {  // a dead state: the walk starts again
      marking = b.firing.InitialMarking();
      clocks = b.firing.InitialClocks();
      continue;
    }
    stepCount += steps.size();
    b.firing.FireStep(steps[turn++ % steps.size()], delay, marking, clocks, next, nextClocks);
    marking.swap(next);
    clocks.swap(nextClocks);
  }
  state.counters["states/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["steps/state"] = static_cast<double>(stepCount) /
                                  static_cast<double>(std::max<int64_t>(state.iterations(), 1));
  state.counters["stored steps"] = b.firing.Steps().StepCount();
}

void BM_RuleS_IndependentCycles1000(benchmark::State& s) {
  Walk(s, 'S', IndependentCycles(1000));
}
void BM_RuleS_Philosophers100(benchmark::State& s) {
  Walk(s, 'S', Philosophers(100));
}
void BM_RuleS_WideAgents_7_8_3(benchmark::State& s) {
  Walk(s, 'S', WideAgents(7, 8, 3));
}
void BM_RuleS_Ring1000(benchmark::State& s) {
  Walk(s, 'S', SingleTokenRing(1000));
}
void BM_RuleN_Ring1000(benchmark::State& s) {
  Walk(s, 'N', SingleTokenRing(1000));
}
void BM_RuleS_SignalledCycles100(benchmark::State& s) {
  Walk(s, 'S', SignalledCycles(100));
}
void BM_RuleN_SignalledCycles(benchmark::State& s) {
  Walk(s, 'N', SignalledCycles(static_cast<uint32_t>(s.range(0))));
}
void BM_RuleN_Philosophers(benchmark::State& s) {
  Walk(s, 'N', Philosophers(static_cast<uint32_t>(s.range(0))));
}
// Earliest maximal steps: the delays and time tests of arc intervals.
void BM_Timed_Ring1000(benchmark::State& s) {
  Walk(s, 'N', WithArcTimes(SingleTokenRing(1000)), true);
}
void BM_Timed_Philosophers(benchmark::State& s) {
  Walk(s, 'N', WithArcTimes(Philosophers(static_cast<uint32_t>(s.range(0)))), true);
}

// Rule N where the step list cannot be built: the time to give up cleanly.
void Explode(benchmark::State& state, CompiledNet net) {
  for (auto _ : state) {
    Bench b('N');
    b.dlg.EnableTerminal(true);
    b.firing.PrepareFiring(net);
    std::vector<uint32_t> marking = b.firing.InitialMarking();
    std::vector<uint32_t> clocks;
    std::vector<StepNumber> steps;
    uint32_t delay = 0;
    const bool ok = b.firing.ComputeEnabledSteps(marking, clocks, steps, delay);
    if (ok || b.console.Output().find(" steplist exploded ") == std::string::npos)
      state.SkipWithError("the step list did not explode");
  }
}

void BM_RuleN_Concurrent40_Explodes(benchmark::State& s) {
  Explode(s, Concurrent(40));
}
void BM_RuleN_IndependentCycles1000_Explodes(benchmark::State& s) {
  Explode(s, IndependentCycles(1000));
}
void BM_RuleN_Philosophers100_Explodes(benchmark::State& s) {
  Explode(s, Philosophers(100));
}

BENCHMARK(BM_RuleS_IndependentCycles1000);
BENCHMARK(BM_RuleS_Philosophers100);
BENCHMARK(BM_RuleS_WideAgents_7_8_3);
BENCHMARK(BM_RuleS_Ring1000);
BENCHMARK(BM_RuleN_Ring1000);
BENCHMARK(BM_RuleN_Philosophers)->Arg(5)->Arg(10);
BENCHMARK(BM_RuleS_SignalledCycles100);
BENCHMARK(BM_RuleN_SignalledCycles)->Arg(4)->Arg(8);
BENCHMARK(BM_Timed_Ring1000);
BENCHMARK(BM_Timed_Philosophers)->Arg(5)->Arg(10);
BENCHMARK(BM_RuleN_Concurrent40_Explodes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RuleN_IndependentCycles1000_Explodes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RuleN_Philosophers100_Explodes)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tirm

BENCHMARK_MAIN();
