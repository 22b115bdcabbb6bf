// Folding a net of 10,000 places and 10,000 transitions with 100,000 arcs,
// the node details of all its places (black and after folding to one
// coloured place and transition), and a signal-event system typed in.

#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "net/Net.h"
#include "netio/Colours.h"
#include "netio/NetInput.h"
#include "netio/Options.h"
#include "shell/Console.h"
#include "shell/Dialogue.h"

namespace tirm {
namespace {

constexpr uint32_t Nodes = 10000;
constexpr int Arcs = 100000;

void BuildNet(Net& net) {
  for (uint32_t i = 1; i <= Nodes; ++i) {
    const std::string number = std::to_string(i);
    net.NewNode(static_cast<NodeNumber>(i), true)->name = MakeName(std::string("p").append(number));
    net.NewNode(static_cast<NodeNumber>(i), false)->name =
        MakeName(std::string("t").append(number));
  }
  std::mt19937 random(42);
  for (int i = 0; i < Arcs; ++i) {
    Node* p = net.FindNode(random() % Nodes + 1, true);
    Node* t = net.FindNode(random() % Nodes + 1, false);
    if (random() % 2 == 0)
      net.SetArc(p, t, random() % 3 + 1);
    else
      net.SetArc(t, p, random() % 3 + 1);
    if (i % 10 == 0) BagAdd(t->conditions, p, 1);
  }
}

void BM_FoldNet(benchmark::State& state) {
  const char key = static_cast<char>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    Net net;
    BuildNet(net);
    ScriptConsole console(std::string(1, key));
    Dialogue dlg(console, ".");
    NetOptions options;
    state.ResumeTiming();
    FoldNet(dlg, net, options);
    benchmark::DoNotOptimize(net.ColouredPlaceCount());
  }
}
BENCHMARK(BM_FoldNet)->Arg('A')->Arg('C')->Unit(benchmark::kMillisecond);

void BM_ShowAllPlaces(benchmark::State& state) {
  const bool coloured = state.range(0) != 0;
  Net net;
  BuildNet(net);
  NetOptions options;
  if (coloured) {
    ScriptConsole folding("A");
    Dialogue dlg(folding, ".");
    FoldNet(dlg, net, options);
    options.tokenType = 'C';
  }
  for (auto _ : state) {
    // batch mode answers every pause at once
    ScriptConsole console("");
    Dialogue dlg(console, ".");
    dlg.SetBatchMode(true);
    ShowNodeInfo(dlg, net, options, true, false, false);
    benchmark::DoNotOptimize(console.Output().size());
  }
}
BENCHMARK(BM_ShowAllPlaces)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The node list of every place colour after folding to one coloured place,
// with aggregate and colour names, as the analyses write it.
void BM_ColouredNodeList(benchmark::State& state) {
  Net net;
  BuildNet(net);
  ScriptConsole folding("A");
  Dialogue foldDialogue(folding, ".");
  FoldNet(foldDialogue, net, NetOptions{});
  const NodeSet all = net.NumberSet(true);
  for (auto _ : state) {
    ScriptConsole console("");
    Dialogue dlg(console, ".");
    dlg.EnableTerminal(true);
    NodeSetWriteNodes(dlg, net, true, true, true, true, all, 3, 0);
    benchmark::DoNotOptimize(console.Output().size());
  }
}
BENCHMARK(BM_ColouredNodeList)->Unit(benchmark::kMillisecond);

// Places 1..n, each with one pre-arc and one post-arc, names by Enter.
void BM_InputSESystem(benchmark::State& state) {
  const uint32_t n = static_cast<uint32_t>(state.range(0));
  std::string keys = "1\nnet\n";
  for (uint32_t i = 1; i <= n; ++i) {
    const std::string num = std::to_string(i);
    keys.append(num).append("\n\n").append(num).append("\n\nQ").append(num).append("\n\nQ");
  }
  keys.append("QQ").append(n, '\n');                      // place names
  for (uint32_t i = 1; i <= n; ++i) keys.append("\nQQ");  // transition details
  for (auto _ : state) {
    ScriptConsole console(keys);
    Dialogue dlg(console, ".");
    Net net;
    NetOptions options;
    InputSESystem(dlg, net, options);
    benchmark::DoNotOptimize(net.PlaceCount());
  }
}
BENCHMARK(BM_InputSESystem)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tirm

BENCHMARK_MAIN();
