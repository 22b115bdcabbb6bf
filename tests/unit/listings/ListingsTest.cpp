// The listings of states and arcs in their modes, with their selection and
// their separate files.
#include <gtest/gtest.h>

#include "FakeGraph.h"
#include "ListingTestSupport.h"

namespace tirm::testing {
namespace {

struct ModeCase {
  ListingMode mode;
  const char* file;
  std::string expected;
};

// S writes the states, A the arcs under the bare state number, and G both together, so the
// expected texts are put together from the same six pieces. Each of the three files starts with an
// empty line.
TEST(Listing, EachModeWritesEveryStateToItsFile) {
  const std::string s1 = Lines({"State nr.    1", "P.nr: 1 2 3", "toks: 1 0 0"});
  const std::string s2 = Lines({"State nr.    2", "P.nr: 1 2 3", "toks: 0 1 0"});
  const std::string s3 = Lines({"State nr.    3", "P.nr: 1 2 3", "toks: 0 0 1"});
  const std::string a1 = Lines({"=={t1}=> s2"});
  const std::string a2 = Lines({"=={t2}=> s3", "=={t3}=> s1"});
  const std::string a3 = Lines({"dead state"});
  const ModeCase cases[] = {
      {ListingMode::S, "out.sta", "\r\n" + s1 + s2 + s3},
      {ListingMode::G, "out.gra", "\r\n" + s1 + a1 + s2 + a2 + s3 + a3},
      {ListingMode::A, "out.arc",
       "\r\n" + Lines({"State nr.    1"}) + a1 + Lines({"State nr.    2"}) + a2 +
           Lines({"State nr.    3"}) + a3},
  };
  for (const ModeCase& c : cases) {
    // Y asks for a separate file, out is its name without the ending, and N declines to choose
    // single states. The ending comes from the mode.
    ScriptedDialogue run("Yout\rN");
    FakeGraph g = ChainGraph();
    g.dlg = &run.dlg();
    NetOptions options;
    WriteListing(run.dlg(), options, g, c.mode);
    EXPECT_EQ(run.File(c.file), c.expected) << static_cast<char>(c.mode);
    EXPECT_TRUE(Has(run.Terminal(), "State nr.")) << "counter shown while writing a file";
  }
}

TEST(Listing, SetModesListOnlyTheirStates) {
  // No N follows the file name here: with a given set of states the question about a selection is
  // not asked, so a further key would be left over.
  ScriptedDialogue run("Yout\r");
  FakeGraph g = ChainGraph();
  g.dlg = &run.dlg();
  NetOptions options;
  WriteListing(run.dlg(), options, g, ListingMode::B, {2, 3});
  EXPECT_EQ(run.File("out.sta"), "\r\n" + Lines({"State nr.    2", "P.nr: 1 2 3", "toks: 0 1 0",
                                                 "=={t2}=> s3", "=={t3}=> s1", "State nr.    3",
                                                 "P.nr: 1 2 3", "toks: 0 0 1", "dead state"}));
}

TEST(Listing, SelectionListsChosenStatesAndRejectsOthers) {
  // 2, the line end alone (state 1), 0, 4 (too large), a letter, then Q.
  ScriptedDialogue run("Ysel\rY2\r\r0\r4\rxQ");
  FakeGraph g = ChainGraph();
  g.dlg = &run.dlg();
  NetOptions options;
  WriteListing(run.dlg(), options, g, ListingMode::A);
  // The states come in the order they were typed, 2 before 1, and this file has no empty line at
  // its start, unlike the full listing.
  EXPECT_EQ(run.File("sel.arc"), Lines({"State nr.    2", "=={t2}=> s3", "=={t3}=> s1",
                                        "State nr.    1", "=={t1}=> s2"}));
  std::string terminal = run.Terminal();
  std::size_t count = 0;
  for (std::size_t at = terminal.find(" not found"); at != std::string::npos;
       at = terminal.find(" not found", at + 1))
    ++count;
  // One message for each of 0, 4 and the letter x; the bare line end is no error, it stands for
  // state 1.
  EXPECT_EQ(count, 3u);
}

TEST(Listing, StatesWithoutArcsSayWhy) {
  ScriptedDialogue run("Yout\rN");
  FakeGraph g;
  g.dlg = &run.dlg();
  g.places = {2};
  g.steps = {{4}, {4, 7}};
  // State 1 has an arc by step 2 to target 0, which is written as "not computed". States 2, 3 and
  // 4 all lack arcs, and the text for them depends on the sets below: 4 is in dead, 3 is in bad, 2
  // is in neither.
  g.states = {State({1}, {{1, 2}, {2, 0}}), State({0}, {}), State({3}, {}), State({2}, {})};
  g.dead = {4};
  g.bad = {3};
  NetOptions options;
  WriteListing(run.dlg(), options, g, ListingMode::A);
  EXPECT_EQ(run.File("out.arc"),
            "\r\n" + Lines({"State nr.    1", "=={t4}=> s2", "=={t4,t7}=> not computed",
                            "State nr.    2", "no outgoing arcs found.", "State nr.    3",
                            "bad state", "State nr.    4", "dead state"}));
}

TEST(Listing, TimedStatesShowNumbersDelayAndClocks) {
  ScriptedDialogue run("Yout\rN");
  FakeGraph g;
  g.dlg = &run.dlg();
  g.places = {1, 2};
  g.steps = {{1}};
  // The values after the arcs are the marking number, the clocks number, the delay and the clocks.
  // State 1 thus has delay 3 and clocks 5 0. The delay of state 2 is Infinite32, and its heading
  // leaves the delay out.
  g.states = {{{1, 0}, {{1, 2}}, 1, 1, 3, {5, 0}}, {{0, 1}, {}, 1, 2, Infinite32, {0, 0}}};
  g.dead = {2};
  NetOptions options;
  options.arcTimed = true;
  WriteListing(run.dlg(), options, g, ListingMode::G);
  EXPECT_EQ(
      run.File("out.gra"),
      "\r\n" + Lines({"State nr.    1     Marking nr.    1     Clocks nr.    1     Delay =    3",
                      "P.nr: 1 2", "toks: 1 0", "time: 5 0", "==3:{t1}=> s2",
                      "State nr.    2     Marking nr.    1     Clocks nr.    2", "P.nr: 1 2",
                      "toks: 0 1", "time: 0 0", "dead state"}));
}

TEST(Listing, ColouredArcsNameColouredTransitionAndColour) {
  ScriptedDialogue run("Yout\rN");
  FakeGraph g = ChainGraph();
  g.dlg = &run.dlg();
  g.steps = {{1, 3}, {2}, {3}};
  // Each entry gives a transition, its coloured transition and its colour: 2 becomes t1;c2 and 3
  // becomes t5;c1. Step 1 holds transitions 1 and 3 and is therefore written as t1;c1,t5;c1.
  g.colours = {{1, 1, 1}, {2, 1, 2}, {3, 5, 1}};
  NetOptions options;
  options.tokenType = 'C';
  WriteListing(run.dlg(), options, g, ListingMode::A);
  std::string file = run.File("out.arc");
  EXPECT_TRUE(Has(file, "State nr.    1\r\n=={t1;c1,t5;c1}=> s2\r\n")) << file;
  EXPECT_TRUE(Has(file, "State nr.    2\r\n=={t1;c2}=> s3\r\n=={t5;c1}=> s1\r\n")) << file;
}

TEST(Listing, ResultOnTheSessionOutputWhenNoSeparateFile) {
  // The first N keeps the listing on the session output, the second declines the selection.
  ScriptedDialogue run("NN");
  FakeGraph g = ChainGraph();
  g.dlg = &run.dlg();
  NetOptions options;
  WriteListing(run.dlg(), options, g, ListingMode::A);
  EXPECT_TRUE(Has(run.Terminal(), "State nr.    2\n=={t2}=> s3\n=={t3}=> s1\n"));
}

}  // namespace
}  // namespace tirm::testing
