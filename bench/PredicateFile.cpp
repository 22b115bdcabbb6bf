// Reading predicate files of 1,000 to 100,000 conjunctions of three atoms
// each over a net of ten places: the time grows linearly with the file
// (measured: 1.6 ms, 16.5 ms and 162 ms for 1,000, 10,000 and 100,000).

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "firing/Predicates.h"
#include "net/Net.h"
#include "netio/Options.h"
#include "shell/Console.h"
#include "shell/Dialogue.h"

namespace {

using namespace tirm;

// Times ReadPredicate on files it generates itself. Before the clock starts, BM_ReadPredicateFile
// writes a text with the wanted number of conjunctions into a temporary directory made once per
// process and builds a net whose places carry the names used in the atoms. Each pass then reads
// the same file into a new Predicate, and the times over the three sizes are fitted to a linear
// growth.
std::filesystem::path WorkDir() {
  static const std::filesystem::path dir = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "tirm-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    return std::filesystem::path(pattern);
  }();
  return dir;
}

std::string AtomLine(uint32_t place, uint32_t low) {
  std::string name = "p" + std::to_string(place);
  // Pads the name to 16 columns, so that the bounds start at the same distance after the dot; p1
  // gets 14 blanks.
  name.resize(16, ' ');
  return "m + p" + std::to_string(place) + "." + name + "  low =  " + std::to_string(low) +
         "  upp = oo\r\n";
}

std::string WritePredicateText(int64_t conjunctions) {
  std::string text = "predicate for net:   0 BN\r\n";
  for (int64_t c = 1; c <= conjunctions; ++c) {
    text += "Conjunction nr: " + std::to_string(c) + "\r\n";
    for (uint32_t a = 0; a < 3; ++a) {
      // Gives each conjunction three different places, wrapping at ten: c = 1 takes 2, 3, 4 and c
      // = 9 takes 10, 1, 2.
      text += AtomLine(1 + static_cast<uint32_t>((c + a) % 10), 1 + a);
    }
  }
  return text + "@\r\n";
}

void BM_ReadPredicateFile(benchmark::State& state) {
  const std::string name = "bench" + std::to_string(state.range(0)) + ".pdc";
  {
    // The stream lives in its own block, so the file is flushed and closed before the first read.
    // Binary mode keeps the \r\n as written.
    std::ofstream out(WorkDir() / name, std::ios::binary);
    out << WritePredicateText(state.range(0));
  }
  Net net;
  for (uint32_t p = 1; p <= 10; ++p) {
    net.NewNode(static_cast<NodeNumber>(p), true)->name = MakeName("p" + std::to_string(p));
  }
  NetOptions options;
  ScriptConsole console("");
  Dialogue dlg(console, WorkDir());
  for (auto _ : state) {
    Predicate predicate;
    if (!ReadPredicate(dlg, net, options, predicate, name)) std::abort();
    benchmark::DoNotOptimize(predicate.Conjunctions().size());
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ReadPredicateFile)
    ->RangeMultiplier(10)
    ->Range(1000, 100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace

BENCHMARK_MAIN();
