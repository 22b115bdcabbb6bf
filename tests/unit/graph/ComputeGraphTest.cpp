// The construction with the program's firing rule and dialogue: the report,
// its conclusions and the property settings, on the benchmark nets.

#include <gtest/gtest.h>

#include <filesystem>

#include "PlainNet.h"
#include "Session.h"
#include "firing/TirmFire.h"
#include "shell/Console.h"
#include "statespace/TirmRG.h"

namespace tirm {
namespace {

CompiledNet Compile(const testing::PlainNet& plain) {
  CompiledNet net;
  net.placeNumbers.assign(plain.placeNumbers.begin(), plain.placeNumbers.end());
  net.transitionNumbers = plain.transitionNumbers;
  auto fill = [](Spans& spans, std::vector<PlaceWeight>& arcs,
                 const std::vector<std::vector<testing::PlainArc>>& from) {
    for (auto list : from) {
      std::sort(list.begin(), list.end(), [](auto& a, auto& b) { return a.place < b.place; });
      for (auto& a : list) arcs.push_back({a.place, a.weight});
      spans.begin.push_back(static_cast<uint32_t>(arcs.size()));
    }
  };
  fill(net.pre, net.preArcs, plain.pre);
  fill(net.post, net.postArcs, plain.post);
  for (uint32_t t : net.transitionNumbers) net.transitionLabels.push_back({t, "", 0, "", 0});
  net.placeNames.assign(net.placeNumbers.size(), "");
  net.Finish();
  net.marking = plain.initial;
  return net;
}

struct GraphRun {
  explicit GraphRun(const std::string& file, std::string keys)
      : console(std::move(keys)),
        session(console, std::filesystem::temp_directory_path()),
        firing(session.dlg, session.options) {
    session.dlg.EnableTerminal(true);
    session.options.firingRule = 'S';
    firing.PrepareFiring(Compile(testing::ReadPlainNet(std::string(TIRM_NETS "/") + file)));
  }
  ScriptConsole console;
  Session session;
  FiringContext firing;
  ComputedGraph graph;
};

TEST(ComputeGraph, ReportAndPropertiesOfTheBenchmarkNets) {
  struct Case {
    const char* file;
    const char* keys;
    std::vector<std::string> lines;  // in this order in the output
    char bounded, dead, safe;
  };
  const std::vector<Case> cases = {
      {"philosophers-000005.pnt",
       "NN",
       {"States generated: 243", "Arcs generated:  945",
        "Capacities needed:", "Number of dead states found: 2",
        "The net has dead reachable states.", "The net is bounded.", "The net is safe."},
       'Y',
       'Y',
       'Y'},
      {"fms-00002.pnt",
       "N",
       {"States generated: 3444", "Arcs generated:  16311", "The net has no dead reachable states.",
        "The net is bounded.", "The net is not safe."},
       'Y',
       'N',
       'N'},
      {"cryptominer-d03n000.pnt",
       "NN",
       {"Capacities needed so far:", " covers state nr.",
        "At least the following places are unbounded:", "The net is not bounded.",
        "The computed graph is not complete."},
       'N',
       'Y',
       'N'},
  };
  for (const Case& c : cases) {
    GraphRun run(c.file, c.keys);
    ASSERT_TRUE(ComputeGraph(run.session, run.firing, run.graph)) << c.file;
    const std::string& out = run.console.Output();
    std::size_t at = 0;
    for (const std::string& line : c.lines) {
      std::size_t found = out.find(line, at);
      ASSERT_NE(found, std::string::npos) << c.file << ": " << line << "\n" << out;
      at = found + line.size();
    }
    EXPECT_EQ(run.session.properties.Get(prop::Bounded), c.bounded) << c.file;
    EXPECT_EQ(run.session.properties.Get(prop::DeadStates), c.dead) << c.file;
    EXPECT_EQ(run.session.properties.Get(prop::Safe), c.safe) << c.file;
    EXPECT_TRUE(run.graph.results.graphComputed);
    DiscardGraph(run.session, run.firing, run.graph);
    EXPECT_FALSE(run.firing.FiringInitialised());
    EXPECT_EQ(run.graph.store.StateCount(), 0u);
  }
}

}  // namespace
}  // namespace tirm

namespace tirm {
namespace {

TEST(ComputeGraph, MemoryExhaustionEndsWithTheReport) {
  GraphRun run("dekker-010.pnt", "N");
  run.graph.store.SetMemoryLimit(std::size_t{5} << 19);
  ASSERT_TRUE(ComputeGraph(run.session, run.firing, run.graph));
  const std::string& out = run.console.Output();
  for (const char* line : {"|", "Memory exhausted!", "States generated:",
                           "Capacities needed so far:", "The computed graph is not complete."})
    EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
  EXPECT_TRUE(run.graph.results.memoryExhausted);
  EXPECT_FALSE(run.graph.results.graphComplete);
  EXPECT_TRUE(run.graph.results.graphReduced);
  EXPECT_EQ(run.session.properties.Get(prop::Bounded), '?');
  // The graph kept is usable: every arc target is a stored state or none.
  for (ArcIndex i = 1; i <= run.graph.store.ArcCount(); ++i)
    ASSERT_LE(run.graph.store.ArcOf(i).target, run.graph.store.StateCount());
  DiscardGraph(run.session, run.firing, run.graph);
}

}  // namespace
}  // namespace tirm
