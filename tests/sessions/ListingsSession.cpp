// The graph analysis menu reached from the main menu on a small net: its
// listings in the session report and in files of their own.
#include <gtest/gtest.h>

#include "SessionHarness.h"

namespace tirm::test {
namespace {

// The net p1 -t1-> p2, p2 -t2-> p3, p2 -t3-> p1 with one token on p1. Its
// graph: 1 (1,0,0) -{t1}-> 2 (0,1,0); 2 -{t2}-> 3 (0,0,1), dead; 2 -{t3}-> 1;
// steps s1 = {t1}, s2 = {t2}, s3 = {t3}.
//
// To the graph: A, the net file, keep the name options, do not print the
// static conflicts, R, keep the graph options, do not list the dead states.
// Every round of the graph menu starts with a pause (a blank).
constexpr std::string_view ToGraph = "Achain\nNNRNN";

std::string Lines(std::initializer_list<std::string_view> lines) {
  std::string text;
  for (std::string_view line : lines) (text += line) += "\r\n";
  return text;
}

const std::string State1 = Lines({"State nr.    1", "P.nr: 1 2 3", "toks: 1 0 0"});
const std::string State2 = Lines({"State nr.    2", "P.nr: 1 2 3", "toks: 0 1 0"});
const std::string State3 = Lines({"State nr.    3", "P.nr: 1 2 3", "toks: 0 0 1"});
const std::string Arcs1 = Lines({"=={t1}=> s2"});
const std::string Arcs2 = Lines({"=={t2}=> s3", "=={t3}=> s1"});
const std::string Arcs3 = Lines({"dead state"});

// The session report after the graph's report.
std::string AfterGraphReport(const SessionHarness& h) {
  std::string report = h.File("SESSION.vrk");
  std::string_view mark = "The net is safe.\r\n";
  std::size_t at = report.find(mark);
  return at == std::string::npos ? report : report.substr(at + mark.size());
}

SessionHarness RunOnChain(std::string_view menuKeys) {
  SessionHarness h;
  h.AddFixture("chain.pnt", TIRM_FIXTURES "/listings/chain.pnt");
  h.Run(std::string(ToGraph) + std::string(menuKeys));
  return h;
}

TEST(ListingsSession, ListingsOfTheWholeGraphInTheReport) {
  SessionHarness h = RunOnChain(" WNN XNN MNN Q");
  EXPECT_EQ(AfterGraphReport(h).substr(0, 400),
            ("\r\n" + State1 + Arcs1 + State2 + Arcs2 + State3 + Arcs3 +  // W
             "\r\n" + Lines({"State nr.    1"}) + Arcs1 + Lines({"State nr.    2"}) + Arcs2 +
             Lines({"State nr.    3"}) + Arcs3 +  // X
             "\r\n" + State1 + State2 + State3)   // M
                .substr(0, 400));
}

TEST(ListingsSession, SelectedStatesToASeparateFile) {
  // 3, 0 (not found), the line end alone (state 1), Q.
  SessionHarness h = RunOnChain(" WYgraph\nY3\n0\n\nQ Q");
  EXPECT_EQ(h.File("graph.gra"), State3 + Arcs3 + State1 + Arcs1);
  EXPECT_NE(h.Terminal().find(" not found"), std::string::npos);
}

TEST(ListingsSession, DeadStatesPredecessorsAndTrace) {
  SessionHarness h = RunOnChain(" DN G9\n3\nN TN3\nYtrace\n Q");
  std::string after = AfterGraphReport(h);
  EXPECT_EQ(after.substr(0, 2 + State3.size()), "\r\n" + State3);     // D
  EXPECT_NE(after.find("\r\n" + State2 + Arcs2), std::string::npos);  // G 3
  EXPECT_EQ(h.File("trace.tra"), State1 + Lines({"   n1==s1==> n2", "   1: 1,"}) + State2 +
                                     Lines({"   n2==s2==> n3", "   2: 2,"}) + State3 +
                                     Lines({"Trace has length 2", ""}));
}

TEST(ListingsSession, StepListAndItsInspection) {
  SessionHarness h = RunOnChain(" SNYsteps\n ILsteps\n Q");
  const std::string steps = Lines({"", "   1: 1.t1,", "   2: 2.t2,", "   3: 3.t3,"});
  EXPECT_EQ(h.File("steps.stp"), steps);
  // The copy goes to the session report, line by line.
  EXPECT_NE(AfterGraphReport(h).find(steps), std::string::npos);
}

TEST(ListingsSession, ConvertedStatesBecomeAPredicateFile) {
  SessionHarness h = RunOnChain(" CDstates\n CN2\n7\n2\nQmore\n Q");
  EXPECT_EQ(h.File("states.pdc"), Lines({"predicate for net:   1 BN", "Conjunction nr:  3",
                                         "m + p1.p1                low =  0  upp = 0",
                                         "m + p2.p2                low =  0  upp = 0",
                                         "m + p3.p3                low =  1  upp = 1", "@"}));
  EXPECT_EQ(h.File("more.pdc"), Lines({"predicate for net:   1 BN", "Conjunction nr:  2",
                                       "m + p1.p1                low =  0  upp = 0",
                                       "m + p2.p2                low =  1  upp = 1",
                                       "m + p3.p3                low =  0  upp = 0", "@"}));
}

TEST(ListingsSession, SessionReportShownThenStillTheOutput) {
  // The report pages after 22 lines: q shows the rest without pauses.
  SessionHarness h = RunOnChain(" IRq XNN Q");
  EXPECT_NE(h.Terminal().find("\nNet read from chain.pnt\n"), std::string::npos);
  EXPECT_NE(AfterGraphReport(h).find(Lines({"State nr.    2"}) + Arcs2), std::string::npos);
}

}  // namespace
}  // namespace tirm::test
