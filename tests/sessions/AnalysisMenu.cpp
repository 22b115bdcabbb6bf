// Whole sessions through the main menu's A: the elementary properties in the
// session report, the property table, the analysis menu and its entry R.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ReportLines.h"
#include "SessionHarness.h"

namespace tirm {
namespace {

using test::Lines;
using test::LinesFrom;
using test::SessionHarness;

std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

SessionHarness WithFixture(const std::string& name) {
  SessionHarness h;
  h.AddFixture(name + ".pnt", TIRM_FIXTURES "/analysis/" + name + ".pnt");
  return h;
}

// Main menu A, the net, no change of the name options; at the end quit,
// forget the net and keep no commands.
std::string Analyse(const std::string& net, const std::string& keys) {
  return "A" + net + "\nN" + keys + "QYN";
}

TEST(AnalysisSession, SourceTransitionFeedingOnePlace) {
  SessionHarness h = WithFixture("source");
  EXPECT_EQ(h.Run(Analyse("source", "Q")), 0);
  const std::vector<std::string> expected = {
      "The net is statically conflict-free.",
      "The net is dynamically conflict-free.",
      "The net has spontaneous transitions without pre-place and pre-condition.",
      "The net is not bounded.",
      "The net is not structurally bounded.",
      "The net is not live and bounded at the same state.",
      "The net is not covered by semipositive P-invariants.",
      "The net is not safe.",
      "The following transitions have no pre-place:",
      "       1,",
      "The net is not conservative.",
      "The net is not subconservative.",
      "The net is live.",
      "The net has no dead transitions at the initial marking.",
      "The net has no dead reachable states.",
      "The net is live, if dead transitions are ignored.",
      "At least the following places are simultaneously unbounded:",
      "       1,",
      "The net has places without post-transition but with pre-transition.",
      "The following places have no post-transition:",
      "       1,",
      "The net is not marked.",
      "The net is not marked with exactly one token.",
      "The net has no spontaneous transitions without post-place and signal arc.",
      "The net has no places without pre-transition but with post-transition.",
      "Maximal in/out-degree:  1",
      "SCV SCF Ft0 tF0 Fp0 pF0 CPI CTI  B  SB  REV DSt BSt DTr DCF  L   LV L&B ",
      " N   Y   Y   N   N   Y   N   ?   N   N   ?   N   ?   N   Y   Y   Y   N  ",
  };
  const std::string report = h.File("SESSION.vrk");
  EXPECT_EQ(LinesFrom(report, expected.front(), expected.size()), expected) << report;
  const std::vector<std::string> head = {
      "Net read from source.pnt",
      "The net contains no condition arcs.",
      "The net contains no signal arcs.",
      "It should be analyzed by means of ORV more efficiently.",
      "Information on elementary structural properties:",
  };
  EXPECT_EQ(LinesFrom(report, head.front(), head.size()), head);
  // Both bounds are decided, so neither S nor B is offered.
  EXPECT_EQ(h.Terminal().find("Decide structural boundedness"), std::string::npos);
  EXPECT_EQ(h.Terminal().find("Decide boundedness"), std::string::npos);
}

TEST(AnalysisSession, StaticConflictsPrintedOnRequest) {
  SessionHarness h = WithFixture("choice");
  EXPECT_EQ(h.Run(Analyse("choice", "YQ")), 0);
  const std::vector<std::string> expected = {
      "The net is not statically conflict-free.",
      "Static conflicts:",
      "transition 1 is in conflict with:",
      "       2,",
      "transition 2 is in conflict with:",
      "       1,",
      "",
      "The net is conservative.",
      "The net is subconservative.",
      "The net is structurally bounded.",
      "The net is bounded.",
      "The net is marked.",
      "The net is marked with exactly one token.",
      "The net has no spontaneous transitions without pre-place and pre-condition.",
      "The net has no spontaneous transitions without post-place and signal arc.",
      "The net has no places without pre-transition but with post-transition.",
      "The net has no places without post-transition but with pre-transition.",
      "Maximal in/out-degree:  2",
      "SCV SCF Ft0 tF0 Fp0 pF0 CPI CTI  B  SB  REV DSt BSt DTr DCF  L   LV L&B ",
      " Y   N   N   N   N   N   ?   ?   Y   Y   ?   ?   ?   ?   ?   ?   ?   ?  ",
  };
  const std::string report = h.File("SESSION.vrk");
  EXPECT_EQ(LinesFrom(report, expected.front(), expected.size()), expected) << report;
}

TEST(AnalysisSession, DeclinedConflictsAreOfferedOnTheNextEntry) {
  SessionHarness h = WithFixture("choice");
  // First entry: no printing. Second entry: the name options and the
  // question again, then the conflicts. Third entry: nothing is asked.
  EXPECT_EQ(h.Run("Achoice\nNNQ"
                  "ANYQ"
                  "AQ"
                  "QYN"),
            0);
  const std::string report = h.File("SESSION.vrk");
  EXPECT_EQ(Count(report, "Information on elementary structural properties:"), 1u);
  EXPECT_EQ(Count(report, "Static conflicts:"), 1u);
  EXPECT_EQ(Count(report, "The net contains no signal arcs."), 3u);
  EXPECT_EQ(Count(h.Terminal(), "Print the static conflicts"), 2u);
}

TEST(AnalysisSession, MenuOffersTheBoundsWhileUnknownAndIgnoresOtherKeys) {
  SessionHarness h = WithFixture("grow");
  // Z is no choice; S and B decide the bounds (B without the trace);
  // each is followed by a key for the pause.
  EXPECT_EQ(h.Run(Analyse("grow", "ZSxBNxQ")), 0);
  const std::string t = h.Terminal();
  EXPECT_NE(
      t.find("   Decide structural boundedness............................................S\n"),
      std::string::npos);
  EXPECT_NE(
      t.find("   Decide boundedness.......................................................B\n"),
      std::string::npos);
  EXPECT_EQ(t.find("choice > Z"), std::string::npos);
  EXPECT_NE(t.find("choice > S"), std::string::npos);
  EXPECT_NE(t.find("choice > B"), std::string::npos);
  const std::vector<std::string> menu = {
      "Analysis menue:",
      "",
      "Non-reachability test of a partial marking using the state equation.........N",
      "Compute a minimal path from the initial state to satisfy a predicate........P",
      "Compute a minimal path from the initial state to a (sub-)marking............O",
      "Check a CTL-formula.........................................................F",
      "Compute a reachability graph................................................R",
      "",
      "Compute the symmetries of the net...........................................Y",
      "Define a concession predicate...............................................D",
      "",
      "For the underlying Petri net (signal arcs ignored):",
      "   Decide structural boundedness............................................S",
      "   Decide boundedness.......................................................B",
      "   Compute a base for all S/T-invariants [non-reachability test]............I",
      "",
  };
  EXPECT_EQ(LinesFrom(t, menu.front(), menu.size()), menu);
  // The table before every choice: on the terminal and in the report; the
  // last one after the net was found not bounded.
  const std::string row =
      " N   Y   N   N   N   N   ?   ?   ?   ?   ?   ?   ?   ?   Y   ?   ?   ?  ";
  const std::string unbounded =
      " N   Y   N   N   N   N   N   ?   N   N   ?   ?   ?   ?   Y   ?   ?   N  ";
  EXPECT_EQ(Count(h.File("SESSION.vrk"), row), 2u);
  EXPECT_EQ(Count(t, row), 2u);
  EXPECT_EQ(Count(h.File("SESSION.vrk"), unbounded), 1u);
  EXPECT_EQ(Count(t, unbounded), 1u);
}

TEST(AnalysisSession, ReachabilityGraphAndBack) {
  SessionHarness h = WithFixture("choice");
  // R, keep the graph options, a key for the pause after the report, leave
  // the graph menu, a key for the pause.
  EXPECT_EQ(h.Run(Analyse("choice", "NRNxQxQ")), 0);
  const std::string report = h.File("SESSION.vrk");
  EXPECT_NE(report.find("States generated:"), std::string::npos) << report;
  EXPECT_NE(report.find("The net has no dead reachable states."), std::string::npos);
  EXPECT_NE(report.find("The net is safe."), std::string::npos);
  EXPECT_GE(Count(h.Terminal(), "Analysis menue:"), 2u);
}

TEST(AnalysisSession, BadStatesAreForgottenWithTheirGraph) {
  SessionHarness h;
  h.AddFixture("chain.pnt", TIRM_FIXTURES "/listings/chain.pnt");
  // R with a bad predicate typed in: p3 holds a token. The graph has one bad
  // state; the table after the graph menu no longer knows about bad states.
  EXPECT_EQ(h.Run(Analyse("chain", "NRYB\nN!3\n1\no\nNqNNN Q Q")), 0);
  const std::string report = h.File("SESSION.vrk");
  EXPECT_NE(report.find("The net has bad reachable states."), std::string::npos) << report;
  const std::vector<std::string> table =
      LinesFrom(report.substr(report.find("The computed graph is not complete.")),
                "SCV SCF Ft0 tF0 Fp0 pF0 CPI CTI  B  SB  REV DSt BSt DTr DCF  L   LV L&B ", 2);
  ASSERT_EQ(table.size(), 2u);
  EXPECT_EQ(table[1][13 * 4 - 3], '?') << table[1];
}

TEST(AnalysisSession, EndOfInputInTheMenuEndsTheProgram) {
  SessionHarness h = WithFixture("choice");
  EXPECT_EQ(h.Run("Achoice\nNN"), 1);
  EXPECT_NE(h.File("SESSION.vrk").find("Maximal in/out-degree:"), std::string::npos);
}

}  // namespace
}  // namespace tirm
