// The elementary structural properties on chains of n places and n
// transitions, where each propagation takes n rounds, and on a star of n
// transitions sharing one pre-place, where every transition is in conflict
// with all others: the cost must grow with n, not with n squared.

#include <benchmark/benchmark.h>

#include "Session.h"
#include "analysis/ElementaryProperties.h"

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

// Star: p1 (marked) -> ti -> p(i+1) for i = 1..n.
void BuildStar(Net& net, NodeNumber n) {
  Node* shared = net.NewNode(1, true);
  shared->marking = 1;
  for (NodeNumber i = 1; i <= n; ++i) {
    Node* t = net.NewNode(i, false);
    net.SetArc(shared, t, 1);
    net.SetArc(t, net.NewNode(i + 1, true), 1);
  }
}

enum class Shape { BoundedChain, LiveChain, Star };

void Elementary(benchmark::State& state, Shape shape) {
  ScriptConsole console("");
  Session session(console, ".");
  const auto n = static_cast<NodeNumber>(state.range(0));
  if (shape == Shape::Star)
    BuildStar(session.net, n);
  else
    BuildChain(session.net, n, shape == Shape::LiveChain);
  for (auto _ : state) {
    session.properties.SetUnknown();
    ElementaryProperties(session, false, false, false);
  }
  state.SetComplexityN(state.range(0));
}

void BM_BoundedChain(benchmark::State& state) {
  Elementary(state, Shape::BoundedChain);
}
void BM_LiveChain(benchmark::State& state) {
  Elementary(state, Shape::LiveChain);
}
void BM_ConflictStar(benchmark::State& state) {
  Elementary(state, Shape::Star);
}

BENCHMARK(BM_BoundedChain)->RangeMultiplier(4)->Range(1000, 64000)->Complexity();
BENCHMARK(BM_LiveChain)->RangeMultiplier(4)->Range(1000, 64000)->Complexity();
BENCHMARK(BM_ConflictStar)->RangeMultiplier(4)->Range(1000, 64000)->Complexity();

}  // namespace
}  // namespace tirm

BENCHMARK_MAIN();
