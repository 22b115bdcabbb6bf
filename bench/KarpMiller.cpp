// The boundedness decision of the underlying net beside the reachability
// graph construction (firing rule S, with and without the weak unboundedness
// test) on the same public nets: markings per second of each.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "Session.h"
#include "analysis/KarpMiller.h"
#include "firing/StepRule.h"
#include "netio/NetFile.h"
#include "shell/Console.h"
#include "statespace/ReachabilityGraph.h"

namespace tirm {
namespace {

void ReadPublicNet(Dialogue& dlg, Net& net, const char* file) {
  Dialogue files(dlg.console(), TIRM_NETS);
  files.Naming().defaultName = file;
  files.OpenCategoryFile(true, false, CatPetriNet + AskNot);
  if (!ReadNetFile(files, net, false)) std::abort();
  files.CloseFiles(true, false);
}

void Rate(benchmark::State& state, uint32_t markings) {
  state.counters["markings"] = static_cast<double>(markings);
  state.counters["markings/s"] = benchmark::Counter(static_cast<double>(markings),
                                                    benchmark::Counter::kIsIterationInvariantRate);
}

void Boundedness(benchmark::State& state, const char* file) {
  ScriptConsole console{""};
  Session session(console, std::filesystem::temp_directory_path());
  ReadPublicNet(session.dlg, session.net, file);
  const CompiledNet net = CompileNet(session.net, false);
  uint32_t markings = 0;
  for (auto _ : state) {
    GraphStore store;
    store.InitGraphStore(std::vector<uint16_t>(net.placeNumbers.begin(), net.placeNumbers.end()),
                         false);
    const BoundednessOutcome o = ExploreUnderlyingNet(net, store, SearchSettings{});
    benchmark::DoNotOptimize(o.search.unboundedFound);
    markings = store.MarkingCount();
  }
  Rate(state, markings);
}

// The graph construction through its own entry; the key answers "Omit weak
// unboundedness test".
void Graph(benchmark::State& state, const char* file, bool omitTest) {
  uint32_t markings = 0;
  for (auto _ : state) {
    state.PauseTiming();
    ScriptConsole console{omitTest ? "YN" : "NN"};
    Session session(console, std::filesystem::temp_directory_path());
    ReadPublicNet(session.dlg, session.net, file);
    session.options.firingRule = 'S';
    FiringContext firing(session.dlg, session.options);
    ComputedGraph graph;
    state.ResumeTiming();
    if (!ComputeGraph(session, firing, graph)) std::abort();
    markings = graph.store.MarkingCount();
    state.PauseTiming();
    DiscardGraph(session, firing, graph);
    state.ResumeTiming();
  }
  Rate(state, markings);
}

// n tokens leave p1 one by one, each putting a token on q and on c; q and
// c together move on to r. A transition that would add to c, but tests the
// empty p3, keeps every weighting from covering c, so the covering test
// stays on; the search goes n firings deep with c rising all the way. The
// time per marking must not grow with n.
void BoundednessOfDeepPath(benchmark::State& state) {
  const auto n = static_cast<uint32_t>(state.range(0));
  CompiledNetBuilder b;
  b.Place(1, n);  // p1
  b.Place(2);     // q
  b.Place(3);     // p3, never marked
  b.Place(4);     // c
  b.Place(5);     // r
  for (uint32_t t = 1; t <= 3; ++t) b.Transition(t);
  b.Pre(1, 1);
  b.Post(1, 2);
  b.Post(1, 4);
  b.Pre(2, 2);
  b.Pre(4, 2);
  b.Post(2, 5);
  b.Pre(3, 3);
  b.Post(3, 3);
  b.Post(3, 4);
  const CompiledNet net = b.Build();
  uint32_t markings = 0;
  for (auto _ : state) {
    GraphStore store;
    store.InitGraphStore(std::vector<uint16_t>{1, 2, 3, 4, 5}, false);
    const BoundednessOutcome o = ExploreUnderlyingNet(net, store, SearchSettings{});
    if (o.search.unboundedFound) std::abort();
    markings = store.MarkingCount();
  }
  Rate(state, markings);
}
BENCHMARK(BoundednessOfDeepPath)->Arg(250)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond);

#define BOUNDED_NET(name, file, iterations)                                             \
  void Boundedness_##name(benchmark::State& s) {                                        \
    Boundedness(s, file);                                                               \
  }                                                                                     \
  void Graph_##name(benchmark::State& s) {                                              \
    Graph(s, file, true);                                                               \
  }                                                                                     \
  void GraphWeakUnboundedness_##name(benchmark::State& s) {                             \
    Graph(s, file, false);                                                              \
  }                                                                                     \
  BENCHMARK(Boundedness_##name)->Unit(benchmark::kMillisecond)->Iterations(iterations); \
  BENCHMARK(Graph_##name)->Unit(benchmark::kMillisecond)->Iterations(iterations);       \
  BENCHMARK(GraphWeakUnboundedness_##name)->Unit(benchmark::kMillisecond)->Iterations(iterations)

BOUNDED_NET(Philosophers5, "philosophers-000005.pnt", 200);
BOUNDED_NET(Fms2, "fms-00002.pnt", 50);
BOUNDED_NET(Peterson2, "peterson-2.pnt", 10);
BOUNDED_NET(Dekker10, "dekker-010.pnt", 10);
BOUNDED_NET(Kanban5, "kanban-00005.pnt", 1);

// Unbounded: the graph construction ends only with its weak unboundedness
// test.
void Boundedness_Cryptominer(benchmark::State& s) {
  Boundedness(s, "cryptominer-d03n000.pnt");
}
void GraphWeakUnboundedness_Cryptominer(benchmark::State& s) {
  Graph(s, "cryptominer-d03n000.pnt", false);
}
BENCHMARK(Boundedness_Cryptominer)->Unit(benchmark::kMicrosecond);
BENCHMARK(GraphWeakUnboundedness_Cryptominer)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tirm

BENCHMARK_MAIN();
