// Whole sessions through the analysis menu's I: the invariant options, the
// incidence matrix, the basis in its three formats, the coverage and the
// non-reachability test, in the session report. The expected lines are
// worked out by hand from the nets in tests/fixtures/structural.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ReportLines.h"
#include "SessionHarness.h"

namespace tirm {
namespace {

using test::Lines;
using test::LinesFrom;
using test::SessionHarness;

void ExpectBlock(const std::string& report, const std::vector<std::string>& expected) {
  EXPECT_EQ(LinesFrom(report, expected.front(), expected.size()), expected) << report;
}

SessionHarness WithNet(const std::string& name) {
  SessionHarness h;
  h.AddFixture(name + ".pnt", TIRM_FIXTURES "/structural/" + name + ".pnt");
  return h;
}

// Main menu A with the net, no change of the name options, the keys, then
// leave the analysis (the key after the entry answers "Press a key!") and
// quit, forgetting the net and keeping no commands.
std::string Analyse(const std::string& net, const std::string& keys) {
  return "A" + net + "\nN" + keys + "xQQYN";
}

TEST(InvariantsSession, PlaceInvariantOfASelfLoopCoversTheNet) {
  SessionHarness h = WithNet("loop");
  // I, keep the options, matrix to the report, write the invariants to the
  // report, no other format, no test.
  ASSERT_EQ(h.Run(Analyse("loop", "INNYNNN")), 0);
  const std::string report = h.File("SESSION.vrk");
  ExpectBlock(report, {
                          "     computation of place-invariants",
                          "     output of the incidence matrix",
                          "     output format = complete table",
                          "Input matrix (transposed incidence matrix):",
                          "",
                          "           1",
                          "~~~~~~~~~~~~",
                          "   1 |     0",
                          "",
                      });
  ExpectBlock(report, {
                          "Covering place-invariant:",
                          "",
                          "Nr. |  1",
                          "~~~~~~~~",
                          "   0|  1 +",
                          "",
                          "Place-invariants of net 0.loop:",
                          "",
                          "Nr. |  1",
                          "~~~~~~~~",
                          "   1|  1 +",
                          "",
                      });
  EXPECT_NE(report.find("The net is covered by semipositive P-invariants."), std::string::npos);
  EXPECT_EQ(report.find("Covered (bounded) places:"), std::string::npos);
}

TEST(InvariantsSession, TransitionInvariantsInTheEntryFormats) {
  SessionHarness h = WithNet("cycle");
  // Reset options: P (transitions), O (no matrix), F then E; write them,
  // not to a file; again with the format #; then no more.
  ASSERT_EQ(h.Run(Analyse("cycle", "IYPOF\nEYNY#NN")), 0);
  const std::string report = h.File("SESSION.vrk");
  EXPECT_EQ(report.find("Input matrix"), std::string::npos);
  EXPECT_NE(report.find("The net is covered by semipositive T-invariants."), std::string::npos);
  ExpectBlock(report, {
                          "Covering transition-invariant:",
                          "",
                          "Nr. |  1  2",
                          "~~~~~~~~~~~",
                          "   0|  1  1 +",
                          "",
                          "Transition-invariants of net 0.cycle:",
                          "   1:  1: 1",
                          "       2: 1",
                          "     ",
                          "Transition-invariants of net 0.cycle:",
                          "   1:  1.t1: 1",
                          "       2.t2: 1",
                          "     ",
                      });
}

TEST(InvariantsSession, NonReachabilityTestOfMarkings) {
  SessionHarness h = WithNet("cycle");
  // The weighted sum p1 + 2 p2 is 1 initially. First p2 = 2 (sum 4), then
  // the same marking with p1 = 1, p2 = 0 (the initial marking); last p2 =
  // oo, which leaves the only invariant (it weighs p2) undecided.
  ASSERT_EQ(h.Run(Analyse("cycle",
                          "INNN"
                          "Y!2\n2\nQN"
                          "YY1\n1\n2\n0\nQN"
                          "YY2\nOQN"
                          "N")),
            0);
  const std::string report = h.File("SESSION.vrk");
  ExpectBlock(report, {
                          "Input matrix (transposed incidence matrix):",
                          "",
                          "           1  2",
                          "~~~~~~~~~~~~~~~",
                          "   1 |    -2  1",
                          "   2 |     2 -1",
                          "",
                      });
  ExpectBlock(report, {
                          "Non-reachability test of the marking:",
                          "  p : 1 2",
                          "m(p): 0 2",
                          "The marking is not reachable.",
                          "Invariant Nr. 1 is not satisfied.",
                          "Non-reachability test of the marking:",
                          "  p : 1 2",
                          "m(p): 1 0",
                          "No decision possible.",
                          "Non-reachability test of the marking:",
                          "  p : 1 2",
                      });
  const std::vector<std::string> lines = Lines(report);
  const auto tests =
      std::count(lines.begin(), lines.end(), "Non-reachability test of the marking:");
  EXPECT_EQ(tests, 3);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "No decision possible."), 2);
}

// Entry N on the cycle: p2 = 1 needs p1 = 1 - 2 p2 < 0 (worked out pivot by
// pivot: one artificial variable stays). Entry S: the weighting (1, 2).
TEST(InvariantsSession, StateEquationAndStructuralBoundedness) {
  SessionHarness h = WithNet("cycle");
  ASSERT_EQ(h.Run(Analyse("cycle", "N!2\n1\nQNxS")), 0);
  const std::string report = h.File("SESSION.vrk");
  ExpectBlock(report, {
                          "Testing non-reachability of a partial marking",
                          "target submarking:",
                          "   2:   1;",
                          "The marking is not reachable.",
                      });
  ExpectBlock(report, {
                          "The net is covered by semipositive place sub-invariants.",
                          " 1 2",
                          " 1 2",
                      });
  EXPECT_NE(report.find("Deciding structural boundedness"), std::string::npos);
  EXPECT_NE(report.find("The net is structurally bounded."), std::string::npos);
}

// A place given as oo is not fixed: only non-negative tokens are asked for.
// By hand: t1 enters at p2's row (ratio 0), then p2's slack at p1's row,
// which leaves t1 = 1/2 (p1 = 0, p2 = 1/2).
TEST(InvariantsSession, StateEquationWithAnUnboundedTarget) {
  SessionHarness h = WithNet("cycle");
  ASSERT_EQ(h.Run(Analyse("cycle", "N!2\nOQN")), 0);
  ExpectBlock(h.File("SESSION.vrk"), {
                                         "Testing non-reachability of a partial marking",
                                         "target submarking:",
                                         "",
                                         "The state equation is solvable:",
                                         "t1: 1/2  ",
                                         "No conclusion on non-reachability possible.",
                                     });
}

}  // namespace
}  // namespace tirm
