// Circuits of a small net with two loops through its initial state: t1 then
// t2 back, or t1, t3, t4 back.

#include <gtest/gtest.h>

#include "SessionHarness.h"

namespace tirm {
namespace {

constexpr const char* LoopsNet =
    "P   M   PRE,POST  NET 1:loops\r\n"
    "  1 1    2 4 , 1 \r\n"
    "  2 0    1 , 2 3 \r\n"
    "  3 0    3 , 4 \r\n"
    "@\r\n"
    "pl-nr. name             icp\r\n"
    "    1: p1                 0\r\n"
    "    2: p2                 0\r\n"
    "    3: p3                 0\r\n"
    "@\r\n"
    "tr-nr. name             pri md conditions; signals;\r\n"
    "    1: t1                 0 v  ;;\r\n"
    "    2: t2                 0 v  ;;\r\n"
    "    3: t3                 0 v  ;;\r\n"
    "    4: t4                 0 v  ;;\r\n"
    "@\r\n";

std::string WithoutCarriageReturns(std::string text) {
  std::erase(text, '\r');
  return text;
}

std::string Report(const std::string& keys) {
  test::SessionHarness h;
  h.AddFile("loops.pnt", LoopsNet);
  h.Run("OBNSN\nAloops.pnt\nNNRN " + keys);
  return WithoutCarriageReturns(h.File("SESSION.vrk"));
}

// The steps are numbered as the graph found them: s1 = {t1}, s2 = {t3},
// s3 = {t2}, s4 = {t4}.
const std::string LongCircuit =
    "\nCircuit nr. 1:\nn1<-s4--n3<-s2--n2<-s1--n1\nCorresponding step-invariant:\n"
    "  1  1  0  1\nLivelocked transitions:\n      2,\nCircuit length = 3\n";

TEST(CircuitsSession, FirstSelectedAndAll) {
  // With the default options only the first circuit is written.
  std::string report = Report("KNNN Q");
  EXPECT_NE(report.find("Computation of the circuits\n" + LongCircuit), std::string::npos)
      << report;
  EXPECT_EQ(report.find("Circuit nr. 2:"), std::string::npos);
  // All circuits (A off switches every selection on): both, and the extremes.
  report = Report("KYA\nNNN Q");
  EXPECT_NE(report.find(LongCircuit +
                        "\nCircuit nr. 2:\nn1<-s3--n2<-s1--n1\nCorresponding step-invariant:\n"
                        "  1  0  1  0\nLivelocked transitions:\n      3, 4,\nCircuit length = 2\n"
                        "Circuit nr.  2 has minimal length = 2.\n"
                        "Circuit nr.  1 has maximal length = 3.\n"
                        "The net is covered by semipositive T-invariants.\n"),
            std::string::npos)
      << report;
}

TEST(CircuitsSession, OnlyCircuitsThroughAState) {
  // State 3 lies on the long circuit only.
  const std::string report = Report("KYH\n3\nNNN Q");
  EXPECT_NE(report.find(LongCircuit), std::string::npos) << report;
  EXPECT_EQ(report.find("Circuit nr. 2:"), std::string::npos) << report;
}

TEST(CircuitsSession, Values) {
  // t2 is worth 5, the others 1: the long circuit has value 3 in 3 steps,
  // the short one 6 in 2.
  const std::string report = Report("KYAV\nNN!2\n5\nQNN Q");
  EXPECT_NE(report.find("Circuit length = 3    value =  3    efficiency =  1,00.\n"),
            std::string::npos)
      << report;
  EXPECT_NE(report.find("Circuit length = 2    value =  6    efficiency =  3,00.\n"),
            std::string::npos)
      << report;
  EXPECT_NE(report.find("Circuit nr.  1 has minimal value = 3.\n"
                        "Circuit nr.  2 has maximal value = 6.\n"
                        "Circuit nr.  1 has minimal efficiency =  1,00.\n"
                        "Circuit nr.  2 has maximal efficiency =  3,00.\n"),
            std::string::npos)
      << report;
}

// The only loop-free path from state 1 to state 3 is 1, 2, 3: two steps,
// exact (no circuit-free assumption), the numbers in fields of 2.
TEST(CircuitsSession, MaximalDistanceOnTheLoops) {
  const std::string report = Report("AYS1\nN3\nN Q");
  EXPECT_NE(report.find("maximal distance = 2\nA maximal path:\n 1==> 2==> 3\n"), std::string::npos)
      << report;
}

// A value file with oo for t1 closes the only arc from state 1 to state 2
// for the distances; t3 from state 2 to 3 keeps its value 1.
TEST(CircuitsSession, UnboundedValueClosesArcs) {
  test::SessionHarness h;
  h.AddFile("loops.pnt", LoopsNet);
  h.AddFile("v.val", "   1: oo;\r\n   2:  1;\r\n   3:  1;\r\n   4:  1;\r\n@");
  h.Run("OBNSN\nAloops.pnt\nNNRN ANVv.val\n1\nY2\nN ANVv.val\n2\nY3\nN Q");
  const std::string report = WithoutCarriageReturns(h.File("SESSION.vrk"));
  EXPECT_NE(report.find("Counting transition values\nComputation of minimal distances\n"
                        "The target node is not reachable from the source node.\n"),
            std::string::npos)
      << report;
  EXPECT_NE(report.find("distance(2,3)= 1\n"), std::string::npos) << report;
  EXPECT_EQ(report.find("distance(1,2)"), std::string::npos) << report;
}

}  // namespace
}  // namespace tirm
