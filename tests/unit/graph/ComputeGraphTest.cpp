// The construction with the program's firing rule and dialogue: the report,
// its conclusions and the property settings, on the benchmark nets.

#include <gtest/gtest.h>

#include <filesystem>

#include "PlainNet.h"
#include "Session.h"
#include "firing/StepRule.h"
#include "netio/NetFile.h"
#include "shell/Console.h"
#include "statespace/ReachabilityGraph.h"

namespace tirm {
namespace {

// Fills the compiled form directly from a plain net, without the program's own net reader. Place
// entries in the arcs are indexes, not place numbers.
CompiledNet Compile(const testing::PlainNet& plain) {
  CompiledNet net;
  net.placeNumbers.assign(plain.placeNumbers.begin(), plain.placeNumbers.end());
  net.transitionNumbers = plain.transitionNumbers;
  auto fill = [](Spans& spans, std::vector<PlaceWeight>& arcs,
                 const std::vector<std::vector<testing::PlainArc>>& from) {
    // The list is copied on purpose, as sorting by place must not change the plain net.
    for (auto list : from) {
      std::sort(list.begin(), list.end(), [](auto& a, auto& b) { return a.place < b.place; });
      for (auto& a : list) arcs.push_back({a.place, a.weight});
      // One end position is added per transition: lists of 1, 1 and 2 arcs add 1, 2 and 4. An
      // empty list repeats the last value, so it must not be skipped.
      spans.begin.push_back(static_cast<uint32_t>(arcs.size()));
    }
  };
  fill(net.pre, net.preArcs, plain.pre);
  fill(net.post, net.postArcs, plain.post);
  for (uint32_t t : net.transitionNumbers) net.transitionLabels.push_back({t, "", 0, "", 0});
  net.placeNames.assign(net.placeNumbers.size(), "");
  net.Finish();
  // Assigned after Finish, so the initial marking stands whatever Finish leaves in this field.
  net.marking = plain.initial;
  return net;
}

// A whole session for one net file, with the keys that answer the questions of the dialogue. The
// constructor already prepares the net, so a test can call ComputeGraph at once.
struct GraphRun {
  explicit GraphRun(const std::string& file, std::string keys)
      : console(std::move(keys)),
        session(console, std::filesystem::temp_directory_path()),
        firing(session.dlg, session.options) {
    session.dlg.EnableTerminal(true);
    // The rule is chosen before the net is prepared. With single transitions each arc stands for
    // one transition, and the expected arc counts rest on that.
    session.options.firingRule = 'S';
    firing.PrepareFiring(Compile(testing::ReadPlainNet(std::string(TIRM_NETS "/") + file)));
  }
  // Members are built in the order of declaration: session needs the console, and firing needs the
  // dialogue and options of session. Keep this order.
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
    // Expected settings, 'Y' or 'N'; a property that is not determined would read '?'.
    char bounded, dead, safe;
  };
  // The third net shows that an incomplete graph can still settle properties: a state that covers
  // an earlier one proves the net unbounded, and an unbounded net cannot be safe.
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
    // True does not mean a complete graph: the unbounded net returns true as well.
    ASSERT_TRUE(ComputeGraph(run.session, run.firing, run.graph)) << c.file;
    const std::string& out = run.console.Output();
    std::size_t at = 0;
    for (const std::string& line : c.lines) {
      // The search goes on behind the previous hit, so a line that is printed too early counts as
      // not found.
      std::size_t found = out.find(line, at);
      ASSERT_NE(found, std::string::npos) << c.file << ": " << line << "\n" << out;
      at = found + line.size();
    }
    EXPECT_EQ(run.session.properties.Get(prop::Bounded), c.bounded) << c.file;
    EXPECT_EQ(run.session.properties.Get(prop::DeadStates), c.dead) << c.file;
    EXPECT_EQ(run.session.properties.Get(prop::Safe), c.safe) << c.file;
    EXPECT_TRUE(run.graph.results.graphComputed);
    // Properties and results are read before this call, which also releases the firing context and
    // empties the store.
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
  // The limit, 5 * 131072 = 655360, must be in place before the construction starts, and is low
  // enough to stop it midway.
  run.graph.store.SetMemoryLimit(std::size_t{5} << 17);
  ASSERT_TRUE(ComputeGraph(run.session, run.firing, run.graph));
  const std::string& out = run.console.Output();
  for (const char* line : {"|", "Memory exhausted!", "States generated:",
                           "Capacities needed so far:", "The computed graph is not complete."})
    EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
  EXPECT_TRUE(run.graph.results.memoryExhausted);
  EXPECT_FALSE(run.graph.results.graphComplete);
  EXPECT_TRUE(run.graph.results.graphReduced);
  // The construction broke off without a covering state, so boundedness stays open, unlike for the
  // unbounded net above.
  EXPECT_EQ(run.session.properties.Get(prop::Bounded), '?');
  // The graph kept is usable: every arc target is a stored state or none.
  for (ArcIndex i = 1; i <= run.graph.store.ArcCount(); ++i)
    ASSERT_LE(run.graph.store.ArcOf(i).target, run.graph.store.StateCount());
  DiscardGraph(run.session, run.firing, run.graph);
}

}  // namespace
}  // namespace tirm

namespace tirm {
namespace {

// p1 -t1-> p2 -t2-> p1 with one token, t1 after 2 to 3 time units, t2 at
// once or later. The token on p3 never moves (t3 also needs the empty p4):
// its clock ages by the delays up to its stop time 5.
CompiledNet TimedCycle() {
  testing::PlainNet plain;
  plain.placeNumbers = {1, 2, 3, 4};
  plain.initial = {1, 0, 1, 0};
  // This has to come first, as the lines below write pre and post at indexes 0 to 2.
  for (uint32_t t = 1; t <= 3; ++t) plain.Index(t);
  plain.pre[0] = {{0, 1}};
  plain.post[0] = {{1, 1}};
  plain.pre[1] = {{1, 1}};
  plain.post[1] = {{0, 1}};
  plain.pre[2] = {{2, 1}, {3, 1}};
  CompiledNet net = Compile(plain);
  // One entry per pre-arc in the flat order of Compile: p1 to t1, p2 to t2, then p3 and p4 to t3.
  // So t1 has [2,3] and t2 [0,oo], while the 5 on the arc from p3 gives that place its stop time.
  net.preEft = {2, 0, 5, 0};
  net.preLft = {3, Infinite32, Infinite32, Infinite32};
  return net;
}

TEST(ComputeGraph, TimedStatesKeepTheirClocksAndDelays) {
  ScriptConsole console("NNN");
  Session session(console, std::filesystem::temp_directory_path());
  session.dlg.EnableTerminal(true);
  session.options.arcTimed = true;
  FiringContext firing(session.dlg, session.options);
  firing.PrepareFiring(TimedCycle());
  ASSERT_TRUE(firing.FiringInitialised());
  ComputedGraph graph;
  ASSERT_TRUE(ComputeGraph(session, firing, graph));
  const GraphStore& store = graph.store;
  EXPECT_TRUE(store.Timed());
  const std::string& out = console.Output();
  for (const char* line : {"States generated: 7", "Markings: 2     Clock positions: 4",
                           "Arcs generated:  7", "The following transitions are dead",
                           "The net has dead transitions at the initial marking."})
    EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
  // The states alternate between the two markings while the clock of p3
  // grows 0, 2, 4 and stops at 5; state 7 leads back to state 6.
  const std::vector<uint32_t> p3Clock = {0, 2, 2, 4, 4, 5, 5};
  std::vector<uint32_t> marking(4), clocks(4);
  // Odd states have the token on p1 and wait 2 units for t1; even ones have it on p2, where t2 can
  // fire at once. From state 5 the clock of p3 would reach 4 + 2 = 6 but stops at 5, so firing t1
  // in state 7 gives state 6 again.
  for (StateNumber s = 1; s <= store.StateCount(); ++s) {
    store.LoadState(s, marking, clocks);
    EXPECT_EQ(marking[0], s % 2) << s;
    EXPECT_EQ(clocks[2], p3Clock[s - 1]) << s;
    // Looking a state up by its own marking and clocks must return the same number, though three
    // or four states share each marking.
    EXPECT_EQ(store.FindState(store.MarkingOf(s), store.ClocksOf(s)), s);
    EXPECT_EQ(store.StateDelay(s), s % 2 == 1 ? 2u : 0u) << s;
  }
  EXPECT_EQ(store.StatesWithMarking(store.MarkingOf(2)), (std::vector<StateNumber>{2, 4, 6}));
  // Each of the 7 states has a single successor, so arc 7 is the one that leaves state 7 and
  // closes the cycle.
  EXPECT_EQ(store.ArcOf(7).target, 6u);
  DiscardGraph(session, firing, graph);
}

}  // namespace
}  // namespace tirm

namespace tirm {
namespace {

// The bad states found belong to the graph: discarding it makes the
// property unknown again.
TEST(ComputeGraph, DiscardingTheGraphForgetsTheBadStates) {
  GraphRun run("philosophers-000005.pnt", "NN");
  ASSERT_TRUE(ComputeGraph(run.session, run.firing, run.graph));
  // Set by hand after the construction, so the '?' at the end shows the effect of DiscardGraph and
  // not a value that was never set.
  run.session.properties.SetProperty(run.session.dlg, run.session.options, prop::BadStates, 'Y');
  DiscardGraph(run.session, run.firing, run.graph);
  EXPECT_EQ(run.session.properties.Get(prop::BadStates), '?');
}

}  // namespace
}  // namespace tirm
