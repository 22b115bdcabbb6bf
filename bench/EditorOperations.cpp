// The editor's whole-net operations on a net of 30,000 places and 30,000
// transitions with 200,000 arcs, conditions and signals: the structural
// checks, the module search, deleting isolated nodes, reducing forced
// transitions, merging two nets read from a file, and single edits.

#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <filesystem>
#include <random>

#include "editor/Composition.h"
#include "editor/DeleteOperations.h"
#include "editor/StructuralChecks.h"
#include "netio/NetFile.h"
#include "shell/Console.h"

namespace tirm {
namespace {

constexpr NodeNumber Places = 30000;
constexpr NodeNumber Transitions = 30000;
constexpr int Arcs = 200000;

// Random arcs; every tenth transition tests a place, every twentieth is
// forced by its predecessor; the last 2,000 places and transitions stay
// isolated.
void Build(Net& net) {
  std::mt19937 random(42);
  for (NodeNumber n = 1; n <= Places; ++n) net.NewNode(n, true)->marking = n % 3;
  for (NodeNumber n = 1; n <= Transitions; ++n) net.NewNode(n, false);
  const uint32_t used = Places - 2000;
  for (int i = 0; i < Arcs; ++i) {
    Node* p = net.FindNode(random() % used + 1, true);
    Node* t = net.FindNode(random() % used + 1, false);
    if (i % 2 == 0)
      net.SetArc(p, t, random() % 3 + 1);
    else
      net.SetArc(t, p, 1);
  }
  for (NodeNumber n = 2; n <= used; ++n) {
    Node* t = net.FindNode(n, false);
    if (n % 10 == 0) BagAdd(t->conditions, net.FindNode(random() % used + 1, true), 1);
    if (n % 20 == 0) AddSignalSource(t, net.FindNode(n - 1, false));
  }
}

// A forced chain: t1 spontaneous, t2 .. tn each forced by its predecessor,
// without pre-arcs, each with a post-arc of its own.
void BuildChain(Net& net, NodeNumber n) {
  Node* p0 = net.NewNode(1, true);
  net.SetArc(p0, net.NewNode(1, false), 1);
  for (NodeNumber i = 2; i <= n; ++i) {
    Node* t = net.NewNode(i, false);
    net.SetArc(t, net.NewNode(i, true), 1);
    AddSignalSource(t, net.FindNode(i - 1, false));
  }
}

const Net& TheNet() {
  static Net net;
  if (net.Empty()) Build(net);
  return net;
}

class Workbench {
 public:
  Workbench() : console_(""), dlg_(console_, Dir()) { options_.tokenType = 'B'; }
  ~Workbench() {
    std::error_code ec;
    std::filesystem::remove_all(dlg_.WorkDir(), ec);
  }
  Editor Ed(Net& net) { return Editor{dlg_, net, options_}; }
  void AddKeys(std::string_view keys) { console_.AddKeys(keys); }
  Dialogue& Dlg() { return dlg_; }
  const NetOptions& Options() const { return options_; }

 private:
  static std::filesystem::path Dir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tirm-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) return std::filesystem::temp_directory_path();
    return pattern;
  }
  ScriptConsole console_;
  Dialogue dlg_;
  NetOptions options_;
};

void BM_ExtendedFreeChoice(benchmark::State& state) {
  const Net& net = TheNet();
  for (auto _ : state) benchmark::DoNotOptimize(FirstUnfreeChoice(net));
}
BENCHMARK(BM_ExtendedFreeChoice)->Unit(benchmark::kMillisecond);

void BM_SignalCircuits(benchmark::State& state) {
  const Net& net = TheNet();
  for (auto _ : state) benchmark::DoNotOptimize(TransitionsInSignalCircuits(net));
}
BENCHMARK(BM_SignalCircuits)->Unit(benchmark::kMillisecond);

void BM_ConnectedParts(benchmark::State& state) {
  const Net& net = TheNet();
  for (auto _ : state) benchmark::DoNotOptimize(ConnectedParts(net, false, false));
}
BENCHMARK(BM_ConnectedParts)->Unit(benchmark::kMillisecond);

void BM_ElementaryModules(benchmark::State& state) {
  const Net& net = TheNet();
  for (auto _ : state) benchmark::DoNotOptimize(ElementaryModules(net));
}
BENCHMARK(BM_ElementaryModules)->Unit(benchmark::kMillisecond);

void BM_DeleteIsolatedNodes(benchmark::State& state) {
  Workbench bench;
  for (auto _ : state) {
    state.PauseTiming();
    Net net;
    Build(net);
    Editor ed = bench.Ed(net);
    state.ResumeTiming();
    DeleteIsolatedNodes(ed);
  }
}
BENCHMARK(BM_DeleteIsolatedNodes)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ReduceForcedChain(benchmark::State& state) {
  Workbench bench;
  for (auto _ : state) {
    state.PauseTiming();
    Net net;
    BuildChain(net, static_cast<NodeNumber>(state.range(0)));
    Editor ed = bench.Ed(net);
    state.ResumeTiming();
    ReduceForcedTransitions(ed);
  }
}
BENCHMARK(BM_ReduceForcedChain)->Arg(30000)->Unit(benchmark::kMillisecond)->Iterations(3);

// The current net merged with the same net read from a file: every node is
// a common one.
void BM_MergeNets(benchmark::State& state) {
  Workbench bench;
  bench.Dlg().Naming().defaultName = "b.pnt";
  bench.Dlg().OpenCategoryFile(false, true, CatPetriNet + AskNot);
  WriteNetFile(bench.Dlg(), TheNet(), false, nullptr);
  bench.Dlg().CloseFiles(false, true);
  for (auto _ : state) {
    state.PauseTiming();
    Net net;
    Build(net);
    bench.AddKeys("b\n");
    Editor ed = bench.Ed(net);
    state.ResumeTiming();
    MergeNets(ed);
    benchmark::DoNotOptimize(net.PlaceCount());
  }
}
BENCHMARK(BM_MergeNets)->Unit(benchmark::kMillisecond)->Iterations(3);

// Fusing two places with their arcs and deleting a transition: each costs
// a walk over the transitions for the condition and signal references.
void BM_FuseAndDelete(benchmark::State& state) {
  Workbench bench;
  Net net;
  Build(net);
  Editor ed = bench.Ed(net);
  NodeNumber next = 1;
  for (auto _ : state) {
    FuseNodes(ed, net.FindNode(next, true), net.FindNode(next + 1, true));
    net.DeleteNode(net.FindNode(next, false));
    next = static_cast<NodeNumber>(next + 2);
  }
}
BENCHMARK(BM_FuseAndDelete)->Unit(benchmark::kMicrosecond)->Iterations(1000);

}  // namespace
}  // namespace tirm

BENCHMARK_MAIN();
