// The state equation and the structural boundedness on nets of about 2,000
// nodes: unions of public nets and a ring of philosophers. Targets: a
// marking reached by a random run (solvable), and one with a token too many
// on a place (not reachable for the covered nets).

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "Session.h"
#include "StructuralNets.h"
#include "analysis/StateEquation.h"
#include "analysis/StructuralBoundedness.h"

namespace tirm {
namespace {

// Times building a simplex tableau and solving it, for the state equation with a given target
// marking and for structural boundedness. This function gets a reachable target by firing random
// enabled transitions on a plain vector indexed by place number, and stops early at a dead
// marking. StateEquation and StructuralBoundedness do the measuring for both the unions and the
// ring; they move the caller's net into their session, so it must not be used afterwards.
std::vector<uint32_t> RandomRunTarget(const Net& net, uint32_t steps) {
  std::vector<uint32_t> m(net.LargestNumber(true) + 1, 0);
  for (const Node* p : net.Places()) m[p->number] = p->marking;
  std::vector<const Node*> transitions(net.Transitions().begin(), net.Transitions().end());
  std::mt19937 random(7);
  for (uint32_t s = 0; s < steps; ++s) {
    std::vector<const Node*> enabled;
    for (const Node* t : transitions) {
      bool ok = true;
      for (const BagCell& c : t->preArcs) ok = ok && m[c.node->number] >= c.count;
      if (ok) enabled.push_back(t);
    }
    if (enabled.empty()) break;
    const Node* t = enabled[random() % enabled.size()];
    for (const BagCell& c : t->preArcs) m[c.node->number] -= c.count;
    for (const BagCell& c : t->postArcs) m[c.node->number] += c.count;
  }
  return m;
}

void StateEquation(benchmark::State& state, Net& net, bool tooMany) {
  // Computed before the net is moved into the session below. The fixed seed gives both variants
  // the same run, so they differ by just the one token.
  std::vector<uint32_t> target = RandomRunTarget(net, 200);
  if (tooMany) target[net.FirstNode(true)->number] += 1;
  ScriptConsole console("");
  Session session(console, ".");
  session.net = std::move(net);
  const NodeSet fixed = session.net.NumberSet(true);
  bool decided = false;
  for (auto _ : state) {
    // Built anew in each pass, because Simplex works on the tableau itself; the time therefore
    // covers building and solving.
    SimplexTableau tableau = StateEquationTableau(session.net, target, fixed);
    // Only infeasibility decides anything: without a solution the target cannot be reached, while
    // a solution does not prove that it can. A counter of 0 therefore means undecided, not
    // reachable.
    decided = Simplex(session.dlg, tableau) == SimplexResult::Infeasible;
  }
  state.counters["nodes"] = session.net.PlaceCount() + session.net.TransitionCount();
  state.counters["unreachable"] = decided;
}

void BM_StateEquationUnion(benchmark::State& state, const char* name) {
  Net net;
  bench::BuildUnion(net, name, 2000);
  StateEquation(state, net, state.range(0) != 0);
}
BENCHMARK_CAPTURE(BM_StateEquationUnion, peterson, "peterson-2.pnt")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StateEquationUnion, dekker, "dekker-010.pnt")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StateEquationUnion, kanban, "kanban-00005.pnt")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond);

void BM_StateEquationRing(benchmark::State& state) {
  Net net;
  // Seven nodes for each philosopher: 285 * 7 = 1,995, close to the 2,000 asked of the unions.
  bench::BuildPhilosophers(net, 285);  // 1,995 nodes
  StateEquation(state, net, state.range(0) != 0);
}
BENCHMARK(BM_StateEquationRing)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void StructuralBoundedness(benchmark::State& state, Net& net) {
  ScriptConsole console("");
  Session session(console, ".");
  session.net = std::move(net);
  for (auto _ : state) {
    SimplexTableau tableau = StructuralBoundednessTableau(session.net);
    // With no artificial variables Simplex is not run, and the pass times the building of the
    // tableau alone.
    if (!tableau.artificial.Empty()) benchmark::DoNotOptimize(Simplex(session.dlg, tableau));
  }
  state.counters["nodes"] = session.net.PlaceCount() + session.net.TransitionCount();
}

void BM_StructuralBoundednessUnion(benchmark::State& state, const char* name) {
  Net net;
  bench::BuildUnion(net, name, 2000);
  StructuralBoundedness(state, net);
}
BENCHMARK_CAPTURE(BM_StructuralBoundednessUnion, peterson, "peterson-2.pnt")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StructuralBoundednessUnion, dekker, "dekker-010.pnt")
    ->Unit(benchmark::kMillisecond);
// This net is unbounded, so it cannot be structurally bounded; the two nets above are bounded from
// their initial marking.
BENCHMARK_CAPTURE(BM_StructuralBoundednessUnion, cryptominer, "cryptominer-d03n000.pnt")
    ->Unit(benchmark::kMillisecond);

void BM_StructuralBoundednessRing(benchmark::State& state) {
  Net net;
  bench::BuildPhilosophers(net, 285);
  StructuralBoundedness(state, net);
}
BENCHMARK(BM_StructuralBoundednessRing)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tirm

BENCHMARK_MAIN();
