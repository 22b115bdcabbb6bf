// Traces, predecessors, the states satisfying a predicate and the step list.
#include <gtest/gtest.h>

#include "FakeGraph.h"
#include "ListingTestSupport.h"

namespace tirm::testing {
namespace {

TEST(TracePath, FirstDepthFirstPathInArcOrder) {
  // 1 -> 2 -> 4 -> 3 is found before the direct arc 1 -> 3; arcs without a
  // target are skipped; 5 cannot be reached.
  FakeGraph g;
  g.places = {1};
  g.steps = {{1}, {2}, {3}};
  // The first arc of state 1 has target 0 and is passed over. The search then goes 1, 2, 4; from 4
  // the arc to 2 leads to a state already visited, and the next one reaches 3.
  g.states = {State({0}, {{1, 0}, {2, 2}, {3, 3}}), State({0}, {{1, 4}}), State({0}, {{1, 1}}),
              State({0}, {{2, 2}, {3, 3}}), State({0}, {})};
  struct Case {
    uint32_t target;
    std::vector<uint32_t> path;
  };
  // Target 0 is taken as the initial state and gives the same path as 1. State 5 exists but has no
  // arc into it, and 6 is beyond the last state; both give an empty path.
  const Case cases[] = {{0, {1}},       {1, {1}}, {2, {1, 2}}, {3, {1, 2, 4, 3}},
                        {4, {1, 2, 4}}, {5, {}},  {6, {}}};
  for (const Case& c : cases) EXPECT_EQ(FindTracePath(g, c.target), c.path) << c.target;
}

TEST(Trace, WritesStatesAndStepsToTheTraceFile) {
  // 9 is no state and is asked again.
  ScriptedDialogue run("9\r3\rYtr\r");
  FakeGraph g = ChainGraph();
  g.dlg = &run.dlg();
  NetOptions options;
  WriteTraceDialogue(run.dlg(), options, g);
  // The name dialogue is run once for the whole trace, not once for each state or step.
  EXPECT_EQ(g.nameDialogues, 1);
  EXPECT_EQ(
      run.File("tr.tra"),
      Lines({"State nr.    1", "P.nr: 1 2 3", "toks: 1 0 0", "   n1==s1==> n2[step 1 width 2]",
             "State nr.    2", "P.nr: 1 2 3", "toks: 0 1 0", "   n2==s2==> n3[step 2 width 2]",
             "State nr.    3", "P.nr: 1 2 3", "toks: 0 0 1", "Trace has length 2", ""}));
  // The colon stands in the prompt for the state number, so two colons mean two prompts: one
  // answered with 9 and one with 3. The colons of the trace itself go to the file and are not
  // counted.
  EXPECT_EQ(std::count(run.Terminal().begin(), run.Terminal().end(), ':'), 2)
      << "the state number is asked twice";
}

TEST(Trace, ToTheInitialStateHasLengthZero) {
  // 1 and 0 both mean the initial state. The path is then that state alone, written without any
  // step.
  for (const char* keys : {"1\rN", "0\rN"}) {
    ScriptedDialogue run(keys);
    FakeGraph g = ChainGraph();
    g.dlg = &run.dlg();
    NetOptions options;
    WriteTraceDialogue(run.dlg(), options, g);
    EXPECT_TRUE(
        Has(run.Terminal(), "State nr.    1\nP.nr: 1 2 3\ntoks: 1 0 0\nTrace has length 0\n\n"))
        << keys;
    EXPECT_FALSE(Has(run.Terminal(), "State nr.    2")) << keys;
  }
}

TEST(Trace, TimedTraceAddsUpTheDelays) {
  ScriptedDialogue run("3\rN");
  FakeGraph g;
  g.dlg = &run.dlg();
  g.places = {1};
  g.steps = {{1}};
  // The delays 4 and 6 belong to the arcs leaving states 1 and 2. The total in a heading is the
  // time on reaching that state: 0, then 4, then 4 + 6 = 10. State 3 is the end of the trace, so
  // its Infinite32 is not added.
  g.states = {{{1}, {{1, 2}}, 1, 1, 4, {0}},
              {{1}, {{1, 3}}, 1, 2, 6, {4}},
              {{1}, {}, 1, 3, Infinite32, {10}}};
  NetOptions options;
  options.arcTimed = true;
  WriteTraceDialogue(run.dlg(), options, g);
  const std::string& t = run.Terminal();
  EXPECT_TRUE(
      Has(t, "State nr.    1     Marking nr.    1     Clocks nr.    1     total delay =    0"));
  EXPECT_TRUE(Has(t, "   n1==4:s1==> n2[step 1 width 2]"));
  EXPECT_TRUE(
      Has(t, "State nr.    2     Marking nr.    1     Clocks nr.    2     total delay =    4"));
  EXPECT_TRUE(Has(t, "   n2==6:s1==> n3"));
  EXPECT_TRUE(
      Has(t, "State nr.    3     Marking nr.    1     Clocks nr.    3     total delay =   10"));
  EXPECT_TRUE(Has(t, "time: 10"));
}

TEST(Predecessors, EveryStateWithAnArcToTheGivenOne) {
  // The arcs are 1 to 2, 2 to 3 and 2 to 1, so state 2 precedes both 1 and 3.
  FakeGraph g = ChainGraph();
  EXPECT_EQ(PredecessorsOf(g, 1), std::vector<uint32_t>{2});
  EXPECT_EQ(PredecessorsOf(g, 2), std::vector<uint32_t>{1});
  EXPECT_EQ(PredecessorsOf(g, 3), std::vector<uint32_t>{2});
}

TEST(Predecessors, ListedWithArcsOrReportedMissing) {
  {
    // 0 and 4 are asked again; 3 has predecessor 2.
    ScriptedDialogue run("0\r4\r3\rN");
    FakeGraph g = ChainGraph();
    g.dlg = &run.dlg();
    NetOptions options;
    ListPredecessors(run.dlg(), options, g);
    EXPECT_TRUE(Has(run.Terminal(), "State nr.    2\nP.nr: 1 2 3\ntoks: 0 1 0\n=={t2}=> s3\n"));
    EXPECT_FALSE(Has(run.Terminal(), "State nr.    1\n"));
  }
  {
    // The script ends after the state number: with no predecessor to list, the question about a
    // separate file is not reached.
    ScriptedDialogue run("1\r");
    FakeGraph g = ChainGraph();
    g.dlg = &run.dlg();
    // The last arc of state 2, by t3, is the sole arc into state 1.
    g.states[1].arcs.pop_back();  // no arc back to 1
    NetOptions options;
    ListPredecessors(run.dlg(), options, g);
    EXPECT_TRUE(Has(run.Terminal(), "No precedessors found.\n"));
  }
}

// The first key answers whether to negate, the second declines a separate file. With state 2
// satisfying, Y turns the list into the remaining states 1 and 3. When no state satisfies the
// predicate, the message comes after the first key, and no second one is needed.
TEST(PredicateStates, CollectedOrNegatedOrNone) {
  struct Case {
    const char* keys;
    std::vector<uint32_t> satisfying;
    std::vector<const char*> listed;
    std::vector<const char*> absent;
  };
  const Case cases[] = {
      {"NN", {2}, {"State nr.    2"}, {"State nr.    1", "State nr.    3"}},
      {"YN", {2}, {"State nr.    1", "State nr.    3"}, {"State nr.    2"}},
      {"N", {}, {"No satisfying states found."}, {"State nr."}},
  };
  for (const Case& c : cases) {
    ScriptedDialogue run(c.keys);
    FakeGraph g = ChainGraph();
    g.dlg = &run.dlg();
    g.satisfying = c.satisfying;
    NetOptions options;
    ListStatesSatisfyingPredicate(run.dlg(), options, g);
    for (const char* text : c.listed) EXPECT_TRUE(Has(run.Terminal(), text)) << c.keys << text;
    for (const char* text : c.absent) EXPECT_FALSE(Has(run.Terminal(), text)) << c.keys << text;
  }
}

TEST(PredicateStates, NoPredicateGivesUpSilently) {
  // The script can be empty because nothing is asked once the predicate is missing, and not even a
  // message is written.
  ScriptedDialogue run("");
  FakeGraph g = ChainGraph();
  g.dlg = &run.dlg();
  g.predicateGiven = false;
  NetOptions options;
  ListStatesSatisfyingPredicate(run.dlg(), options, g);
  EXPECT_EQ(run.Terminal(), "");
}

TEST(StepList, WrittenWithTheTransitionColumnWidth) {
  ScriptedDialogue run("Ysteps\r");
  FakeGraph g = ChainGraph();
  g.dlg = &run.dlg();
  // The column is one wider than the largest transition number: 120 has three digits and gives 4,
  // while the one-digit numbers of the unchanged graph give 2.
  g.steps[2] = {1, 120};
  WriteStepList(run.dlg(), g);
  EXPECT_EQ(g.nameDialogues, 1);
  EXPECT_EQ(run.File("steps.stp"), "[all steps width 4]\r\n");
  EXPECT_TRUE(Has(run.Terminal(), "Steplist "));
}

}  // namespace
}  // namespace tirm::testing
