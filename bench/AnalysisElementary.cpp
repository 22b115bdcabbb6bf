// The elementary structural properties on chains of n places and n
// transitions, where each propagation takes n rounds: the cost must grow
// with n, not with n squared.

#include <benchmark/benchmark.h>

#include "Session.h"
#include "analysis/TirmAnal.h"

namespace tirm {
namespace {

// Bounded chain: p1 (marked) -> t1 -> p2 -> t2 -> ... -> tn -> p(n+1).
// Live chain: t1 (a source) -> p1 -> t2 -> p2 -> ... -> tn -> pn.
void BuildChain(Net& net, NodeNumber n, bool live) {
  for (NodeNumber i = 1; i <= n; ++i) {
    Node* t = net.NewNode(i, false);
    if (live) {
      if (i > 1) net.SetArc(net.FindNode(i - 1, true), t, 1);
      net.SetArc(t, net.NewNode(i, true), 1);
    } else {
      Node* p = net.NewNode(i, true);
      if (i == 1) p->marking = 1;
      net.SetArc(p, t, 1);
      net.SetArc(t, net.NewNode(i + 1, true), 1);
    }
  }
}

void Elementary(benchmark::State& state, bool live) {
  ScriptConsole console("");
  Session session(console, ".");
  BuildChain(session.net, static_cast<NodeNumber>(state.range(0)), live);
  for (auto _ : state) {
    session.properties.SetUnknown();
    ElementaryProperties(session, false, false, false);
  }
  state.SetComplexityN(state.range(0));
}

void BM_BoundedChain(benchmark::State& state) {
  Elementary(state, false);
}
void BM_LiveChain(benchmark::State& state) {
  Elementary(state, true);
}

BENCHMARK(BM_BoundedChain)->RangeMultiplier(4)->Range(1000, 64000)->Complexity();
BENCHMARK(BM_LiveChain)->RangeMultiplier(4)->Range(1000, 64000)->Complexity();

}  // namespace
}  // namespace tirm

BENCHMARK_MAIN();
