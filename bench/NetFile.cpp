// Reading and writing a net file of 10,000 places, 10,000 transitions and
// 100,000 arcs (black, and coloured with aggregates of ten colours).

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <random>
#include <string>

#include "net/Net.h"
#include "netio/NetFile.h"
#include "shell/Console.h"
#include "shell/Dialogue.h"

namespace {

using namespace tirm;

// Times writing and reading one generated net through the dialogue's net files, black and
// coloured. BuildNet draws the net from a fixed seed, so each call with the same flag gives the
// same net. FileOf writes each variant once per process into the shared temporary directory and
// hands its name to the read benchmarks, while the write benchmark builds its own net and
// overwrites a single file. Files puts the open, the net file call and the close together, so the
// measured times include all three.
constexpr uint32_t Places = 10000;
constexpr uint32_t Transitions = 10000;
// Must not exceed Transitions: BuildNet draws until a place has this many distinct partners and
// would otherwise never end.
constexpr uint32_t ArcsPerPlace = 10;  // 5 pre-arcs and 5 post-arcs

std::filesystem::path WorkDir() {
  static const std::filesystem::path dir = [] {
    // mkdtemp replaces the X's in place, so the pattern has to be a writable string, and the path
    // is built from it only afterwards.
    std::string pattern = (std::filesystem::temp_directory_path() / "tirm-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    return std::filesystem::path(pattern);
  }();
  return dir;
}

Name Label(std::string_view prefix, uint32_t number) {
  std::string text(prefix);
  text.append(std::to_string(number));
  return MakeName(text);
}

// Every place has five pre-arcs and five post-arcs to distinct random
// transitions, some with weights; the transitions get names, priorities,
// conditions and signals now and then.
void BuildNet(Net& net, bool coloured) {
  std::mt19937 random(12345);
  std::uniform_int_distribution<uint32_t> transition(1, Transitions);
  // Transitions come first, because the place loop below looks them up while it draws arcs.
  for (uint32_t t = 1; t <= Transitions; ++t) {
    Node* node = net.NewNode(static_cast<NodeNumber>(t), false);
    node->name = Label("t", t);
    node->priority = t % 7;
  }
  for (uint32_t p = 1; p <= Places; ++p) {
    Node* place = net.NewNode(static_cast<NodeNumber>(p), true);
    place->name = Label("place_", p);
    place->marking = p % 3;
    while (place->PreCount() + place->PostCount() < ArcsPerPlace) {
      Node* t = net.FindNode(transition(random), false);
      // A transition already joined to the place in either direction is drawn again. Setting it
      // once more would not raise the arc count by a new partner, and the place would not get ten
      // distinct ones.
      if (net.ArcWeight(t, place) != 0 || net.ArcWeight(place, t) != 0) continue;
      const uint32_t weight = 1 + random() % 3;
      // The first five accepted draws become pre-arcs; once PreCount is 5, the other five become
      // post-arcs.
      if (place->PreCount() < ArcsPerPlace / 2) {
        net.SetArc(t, place, weight);
      } else {
        net.SetArc(place, t, weight);
      }
    }
  }
  for (uint32_t t = 1; t <= Transitions; t += 10) {
    Node* node = net.FindNode(t, false);
    // The condition is the place with the transition's own number, which exists because there are
    // as many places as transitions.
    BagAdd(node->conditions, net.FindNode(t, true), 1);
    ListInsert(net.FindNode(transition(random), false), node->signals);
  }
  if (!coloured) return;
  for (bool isPlace : {true, false}) {
    const uint32_t count = isPlace ? Places : Transitions;
    for (uint32_t first = 1; first <= count; first += 10) {
      // Numbers the groups from 1: first = 1 gives 1, first = 11 gives 2, and first = 9991 gives
      // 1000. The counts must be multiples of ten, or the last group would ask for nodes that do
      // not exist.
      auto aggregate = Net::NewAggregate(first / 10 + 1, 10);
      aggregate->name = Label(isPlace ? "P" : "T", first / 10 + 1);
      for (uint32_t i = 0; i < 10; ++i) {
        aggregate->members[i] = net.FindNode(first + i, isPlace);
      }
      Aggregate* inserted = net.InsertAggregate(isPlace, std::move(aggregate));
      // The back pointers use the returned pointer, since the local owner has been moved from by
      // now.
      for (Node* member : inserted->members) member->aggregate = inserted;
    }
  }
}

struct Files {
  // Declared before dlg, because members are initialized in this order and dlg is built on the
  // console.
  ScriptConsole console{""};
  Dialogue dlg{console, WorkDir()};

  void Write(const Net& net, bool coloured, const std::string& name) {
    // The open call takes no file name, so the name has to be set here before it.
    dlg.Naming().defaultName = name;
    dlg.OpenCategoryFile(false, true, CatPetriNet + AskNot);
    WriteNetFile(dlg, net, coloured, nullptr);
    dlg.CloseFiles(false, true);
  }
  void Read(Net& net, bool coloured, const std::string& name) {
    dlg.Naming().defaultName = name;
    dlg.OpenCategoryFile(true, false, CatPetriNet + AskNot);
    // A failed read ends the run, so that no time is reported for a net that was not read.
    if (!ReadNetFile(dlg, net, coloured)) std::abort();
    dlg.CloseFiles(true, false);
  }
};

const std::string& FileOf(bool coloured) {
  static const std::string names[2] = {"black.pnt", "coloured.pnt"};
  static bool written[2] = {false, false};
  if (!written[coloured]) {
    Net net;
    BuildNet(net, coloured);
    // The file is closed inside Write, so it is complete before a reader opens it.
    Files().Write(net, coloured, names[coloured]);
    written[coloured] = true;
  }
  return names[coloured];
}

void BM_WriteNet(benchmark::State& state) {
  const bool coloured = state.range(0) != 0;
  Net net;
  BuildNet(net, coloured);
  Files files;
  for (auto _ : state) files.Write(net, coloured, "written.pnt");
  // The size is taken after the loop, when the file exists; every pass writes the same net, so the
  // last file stands for all of them.
  state.SetBytesProcessed(
      static_cast<int64_t>(state.iterations()) *
      static_cast<int64_t>(std::filesystem::file_size(WorkDir() / "written.pnt")));
}
BENCHMARK(BM_WriteNet)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_ReadNet(benchmark::State& state) {
  const bool coloured = state.range(0) != 0;
  const std::string& name = FileOf(coloured);
  Files files;
  for (auto _ : state) {
    Net net;
    files.Read(net, coloured, name);
    if (net.PlaceCount() != Places || net.TransitionCount() != Transitions) std::abort();
    benchmark::DoNotOptimize(net.FirstNode(true));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(std::filesystem::file_size(WorkDir() / name)));
}
BENCHMARK(BM_ReadNet)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Reading the same file again into the net it made: every place is replaced.
void BM_ReadIntoTheSameNet(benchmark::State& state) {
  const std::string& name = FileOf(false);
  Files files;
  Net net;
  // This untimed read fills the net, so that the first timed pass already replaces nodes instead
  // of creating them.
  files.Read(net, false, name);
  for (auto _ : state) files.Read(net, false, name);
}
BENCHMARK(BM_ReadIntoTheSameNet)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
