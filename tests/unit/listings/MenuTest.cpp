// The graph analysis menu, the conversion of states to a predicate and the
// inspection of result files.
#include <gtest/gtest.h>

#include "FakeGraph.h"
#include "ListingTestSupport.h"

namespace tirm::testing {
namespace {

constexpr const char* LivenessLine = "     check liveness properties ........................... L";
constexpr const char* ComponentsLine =
    "     compute strongly connected components ............... V";
constexpr const char* ConflictsLine =
    "     check dynamic conflicts ............................. Y";
constexpr const char* DeadLine = "     write the dead states ............................... D";
constexpr const char* BadLine = "     write the bad states ................................ B";

// Each case sets one condition apart from the others. Liveness needs a complete graph without dead
// states and without stubborn reduction; components need only completeness; the dead and bad lines
// need such states; conflicts disappear when rule N is combined with diamonds.
TEST(GraphMenu, LinesShownByTheirRules) {
  struct Case {
    const char* name;
    bool complete;
    bool dead;
    bool bad;
    bool stubborn;
    char rule;
    bool diamond;
    std::vector<const char*> shown;
    std::vector<const char*> hidden;
  };
  const Case cases[] = {
      {"complete, nothing dead",
       true,
       false,
       false,
       false,
       'N',
       false,
       {LivenessLine, ComponentsLine, ConflictsLine},
       {DeadLine, BadLine}},
      {"dead states",
       true,
       true,
       false,
       false,
       'N',
       false,
       {ComponentsLine, DeadLine},
       {LivenessLine, BadLine}},
      {"incomplete with bad states",
       false,
       false,
       true,
       false,
       'N',
       false,
       {BadLine},
       {LivenessLine, ComponentsLine}},
      {"stubborn", true, false, false, true, 'N', false, {ComponentsLine}, {LivenessLine}},
      // "Arbitrary maximal steps" is the rule N; the rule D reduces its step
      // lists by diamonds of its own and keeps the conflicts.
      {"maximal steps with diamonds", true, false, false, false, 'N', true, {}, {ConflictsLine}},
      {"maximal steps alone", true, false, false, false, 'N', false, {ConflictsLine}, {}},
      {"diamond rule", true, false, false, false, 'D', true, {ConflictsLine}, {}},
  };
  for (const Case& c : cases) {
    // In these scripts a blank comes before every menu choice, here before the Q that leaves the
    // menu.
    ScriptedDialogue run(" Q");
    FakeGraph g = ChainGraph();
    g.dlg = &run.dlg();
    g.flags.complete = c.complete;
    // ChainGraph comes with state 3 as its dead state, so the cases without dead states have to
    // clear the set.
    if (!c.dead) g.dead.clear();
    if (c.bad) g.bad = {2};
    NetOptions options;
    options.stubbornReduction = c.stubborn;
    options.firingRule = c.rule;
    options.diamondReduction = c.diamond;
    RunGraphMenu(run.dlg(), options, g);
    for (const char* line : c.shown) EXPECT_TRUE(Has(run.Terminal(), line)) << c.name << line;
    for (const char* line : c.hidden) EXPECT_FALSE(Has(run.Terminal(), line)) << c.name << line;
    // Leaving the menu gives up the graph, whichever lines were shown.
    EXPECT_TRUE(g.discarded) << c.name;
  }
}

TEST(GraphMenu, LayoutOfTheMenu) {
  // The small q is accepted and echoed as a capital, as the last expected line shows.
  ScriptedDialogue run(" q");
  FakeGraph g = ChainGraph();
  g.dlg = &run.dlg();
  NetOptions options;
  RunGraphMenu(run.dlg(), options, g);
  EXPECT_TRUE(Has(run.Terminal(),
                  "[properties]\nGraph analysis menue\nDo You want to\n"
                  "     quit analysis of the computed graph ................. Q\n\n"
                  "     test the reachability/coverability of a marking ..... R\n"));
  EXPECT_TRUE(Has(run.Terminal(),
                  "     inspect a result file ............................... I\n"
                  "choice> Q\n"));
}

TEST(GraphMenu, HiddenAndUnknownChoicesDoNothing) {
  // D and B without such states, L on an incomplete graph, a digit, then Q.
  ScriptedDialogue run(" D B L 7 Q");
  FakeGraph g = ChainGraph();
  g.dlg = &run.dlg();
  g.dead.clear();
  g.flags.complete = false;
  NetOptions options;
  RunGraphMenu(run.dlg(), options, g);
  // The question about a separate file is the first thing a listing asks, so its absence shows
  // that neither D nor B started one.
  EXPECT_FALSE(Has(run.Terminal(), "Write to a separate file"));
  EXPECT_EQ(g.loaded, 0u);
  EXPECT_TRUE(g.discarded);
}

// Most scripts answer N to the separate file, and M, X and W need a second N for the selection. D
// has no selection question, since its set of states is given. G1 lists state 2, the predecessor
// of state 1, with both of its arcs and not just the one back to 1. T2 traces from state 1 to
// state 2, which is one step.
TEST(GraphMenu, ChoicesReachTheirListings) {
  struct Case {
    const char* keys;
    const char* expected;
  };
  const Case cases[] = {
      {" MNN Q", "State nr.    3\nP.nr: 1 2 3\ntoks: 0 0 1\n\n"},
      {" XNN Q", "State nr.    2\n=={t2}=> s3\n"},
      {" WNN Q", "toks: 0 1 0\n=={t2}=> s3\n"},
      {" DN Q", "State nr.    3\nP.nr: 1 2 3\ntoks: 0 0 1\n\n"},
      {" G1\rN Q", "State nr.    2\nP.nr: 1 2 3\ntoks: 0 1 0\n=={t2}=> s3\n=={t3}=> s1\n"},
      {" T2\rN Q", "Trace has length 1\n"},
      {" SN Q", "[all steps width 2]\n"},
  };
  for (const Case& c : cases) {
    ScriptedDialogue run(c.keys);
    FakeGraph g = ChainGraph();
    g.dlg = &run.dlg();
    NetOptions options;
    RunGraphMenu(run.dlg(), options, g);
    EXPECT_TRUE(Has(run.Terminal(), c.expected)) << c.keys << "\n" << run.Terminal();
    EXPECT_TRUE(g.discarded) << c.keys;
  }
}

TEST(GraphMenu, MemoryExhaustedInAListingClosesItsFile) {
  // The last blank and Q are read by the menu again: running out of memory ends the listing but
  // not the menu.
  ScriptedDialogue run(" WYout\rN Q");
  FakeGraph g = ChainGraph();
  g.dlg = &run.dlg();
  g.stepsExhaustMemory = true;
  NetOptions options;
  RunGraphMenu(run.dlg(), options, g);
  // This text must land in the session file. If out.gra were still the current output after the
  // failure, it would be found there instead.
  run.dlg().OutText("after the menu");
  run.dlg().OutLn();
  EXPECT_TRUE(Has(run.Terminal(), "Sorry, no space!"));
  // The listing stops inside the first arc.
  EXPECT_EQ(run.File("out.gra"), "\r\nState nr.    1\r\nP.nr: 1 2 3\r\ntoks: 1 0 0\r\n=={");
  EXPECT_TRUE(Has(run.File("SESSION.vrk"), "after the menu"));
  EXPECT_TRUE(g.discarded);
}

// Repeated and invalid entries do no harm: 3, 1, 9, x, 3 gives states 1 and 3, once each and
// ascending. With T the states are found through the steps on their arcs, so t3 gives state 2. For
// t1 and t2 the key Y wants both in one step, which no state offers, while N accepts either and
// gives states 1 and 2. An empty answer and the unknown key Z write nothing.
TEST(Conversion, ChosenStatesBecomeConjunctionsInAscendingOrder) {
  struct Case {
    const char* keys;
    std::vector<std::vector<uint32_t>> transitions;
    std::vector<uint32_t> states;
  };
  const Case cases[] = {
      {"A", {}, {1, 2, 3}},       {"D", {}, {3}},         {"N3\r1\r9\rx3\rQ", {}, {1, 3}},
      {"T", {{3}}, {2}},          {"TY", {{1}, {2}}, {}},  // no step holds t1 and t2 together
      {"TN", {{1}, {2}}, {1, 2}}, {"T", {}, {}},          {"Z", {}, {}},
  };
  for (const Case& c : cases) {
    ScriptedDialogue run(c.keys);
    FakeGraph g = ChainGraph();
    g.dlg = &run.dlg();
    // The transition sets come from the fake graph and not from the keys, one set for each time
    // they are asked for.
    g.transitionAnswers = c.transitions;
    NetOptions options;
    ConvertStatesToPredicate(run.dlg(), options, g);
    std::vector<uint32_t> written;
    // Only the state numbers are compared here; the next test looks at the atoms.
    for (const StateConjunction& conjunction : g.written) written.push_back(conjunction.state);
    EXPECT_EQ(written, c.states) << c.keys;
  }
}

TEST(Conversion, AtomsCarryTheTokensOfEveryPlace) {
  ScriptedDialogue run("N2\rQ");
  FakeGraph g = ChainGraph();
  g.dlg = &run.dlg();
  NetOptions options;
  ConvertStatesToPredicate(run.dlg(), options, g);
  ASSERT_EQ(g.written.size(), 1u);
  std::vector<uint32_t> tokens;
  // Place and tokens are packed into one number to keep the comparison short: place 2 with one
  // token gives 21. In state 2 the places 1 and 3 are empty and appear as 10 and 30, so empty
  // places get an atom too.
  for (const PlaceLoad& p : g.written[0].places) tokens.push_back(p.place * 10 + p.tokens);
  EXPECT_EQ(tokens, (std::vector<uint32_t>{10, 21, 30}));
}

TEST(Conversion, NoMatchingStepIsReported) {
  ScriptedDialogue run("T");
  FakeGraph g = ChainGraph();
  g.dlg = &run.dlg();
  // Transition 9 is in none of the steps of the graph, so the search ends with a message and
  // without a predicate.
  g.transitionAnswers = {{9}};
  NetOptions options;
  ConvertStatesToPredicate(run.dlg(), options, g);
  EXPECT_TRUE(Has(run.Terminal(), "No corresponding steps found.\n"));
  EXPECT_TRUE(g.written.empty());
}

TEST(Conversion, DeadStatesOfferedOnlyWhenThereAreSome) {
  ScriptedDialogue run("D");
  FakeGraph g = ChainGraph();
  g.dlg = &run.dlg();
  g.dead.clear();
  NetOptions options;
  ConvertStatesToPredicate(run.dlg(), options, g);
  // With no dead states the choice is missing from the menu, and the key D has no effect.
  EXPECT_FALSE(Has(run.Terminal(), "dead states"));
  EXPECT_TRUE(g.written.empty());
}

TEST(InspectFile, CopiesTheChosenFileToTheOutput) {
  // Keys other than the offered letters are ignored.
  ScriptedDialogue run("xGold\r");
  run.AddFile("old.gra", "first line\r\nsecond\nthird");
  FakeGraph g = ChainGraph();
  g.dlg = &run.dlg();
  InspectResultFile(run.dlg(), g);
  EXPECT_TRUE(Has(run.Terminal(), "choice> G\n"));
  // Both kinds of line end come out as one \n. The last character of a file counts as its end, so
  // the d of third is not copied, and the line is closed after "thir".
  EXPECT_TRUE(Has(run.Terminal(), "first line\nsecond\nthir\n"));
}

// R and Q need no file name. Each block has its own dialogue, so the output of the first cannot
// satisfy the check of the second.
TEST(InspectFile, SessionReportAndQuit) {
  {
    ScriptedDialogue run("R");
    FakeGraph g = ChainGraph();
    g.dlg = &run.dlg();
    InspectResultFile(run.dlg(), g);
    EXPECT_TRUE(Has(run.Terminal(), "[session report]"));
  }
  {
    ScriptedDialogue run("q");
    FakeGraph g = ChainGraph();
    g.dlg = &run.dlg();
    InspectResultFile(run.dlg(), g);
    EXPECT_TRUE(Has(run.Terminal(), "choice> Q\n"));
  }
}

}  // namespace
}  // namespace tirm::testing
