// Concession predicates defined from the analysis menu (D) and the graph
// analysis menu (E), written as predicate files and read back by the graph
// construction as its bad predicate.
#include <gtest/gtest.h>

#include <string>

#include "SessionHarness.h"

namespace tirm {
namespace {

std::string Lines(std::initializer_list<std::string_view> lines) {
  std::string text;
  for (std::string_view line : lines) (text += line) += "\r\n";
  return text;
}

// p1, p2 marked, p3 empty; t1 takes p1 and is signalled by t2 or t3, which
// take p2 and p3.
const std::string SignalNet = Lines(
    {"P   M   PRE,POST  NET 0:cp", "  1 1    , 1 ", "  2 1    , 2 ", "  3 0    , 3 ", "@",
     "pl-nr. name             icp", "    1: p1                 0", "    2: p2                 0",
     "    3: p3                 0", "@", "tr-nr. name             pri md conditions; signals;",
     "    1: t1                 0 v  ; 2 3;", "    2: t2                 0 v  ;;",
     "    3: t3                 0 v  ;;", "@"});

// One conjunction per source of t1, the later source's first.
const std::string SignalPredicate = Lines(
    {"predicate for net:   0 BN", "Conjunction nr:  2",
     "m + p3.p3                low =  1  upp = oo", "m + p1.p1                low =  1  upp = oo",
     "Conjunction nr:  1", "m + p2.p2                low =  1  upp = oo",
     "m + p1.p1                low =  1  upp = oo", "@"});

TEST(ConcessionPredicateSession, AnalysisMenuWritesTheFileTheGraphReadsBack) {
  test::SessionHarness h({{"cp.pnt", SignalNet}});
  // D: t1, then none; the offered file name cp.pdc. R: bad predicate on,
  // read from cp.pdc.
  h.Run("OBNSN\nAcp.pnt\nND1\nQ\n xRYB\nNcp.pdc\n x");
  EXPECT_EQ(h.File("cp.pdc"), SignalPredicate);
  EXPECT_NE(h.Terminal().find("choice > D\n"
                              "We define a predicate satisfied by all states such that at least "
                              "one of\nthe transitions to be given has concession.\n"
                              "transition nr. 1 \b.t1\ntransition nr. Q\nPredicate "),
            std::string::npos)
      << h.Terminal();
  // Conjunction 2 needs the empty p3; conjunction 1 holds.
  EXPECT_NE(h.File("SESSION.vrk")
                .find(Lines({"Predicate read from cp.pdc",
                             "The initial state is bad: Conjunction nr. 1 is "
                             "true."})),
            std::string::npos);
}

TEST(ConcessionPredicateSession, GraphMenuWritesThePredicateToo) {
  test::SessionHarness h({{"cp.pnt", SignalNet}});
  // R without option changes, no list of the dead states; E twice.
  h.Run("OBNSN\nAcp.pnt\nNRNN EQ E1\nQsignal\n Q");
  EXPECT_EQ(h.File("signal.pdc"), SignalPredicate);
  // No transition given: nothing is asked for and nothing written.
  EXPECT_EQ(h.Terminal().find("Predicate output file"),
            h.Terminal().rfind("Predicate output file"));
}

// t2 needs no token: no conjunction, no file.
TEST(ConcessionPredicateSession, NoRequirementWritesNoFile) {
  const std::string net = Lines(
      {"P   M   PRE,POST  NET 0:free", "  1 1    , 1 ", "@", "pl-nr. name             icp",
       "    1: p1                 0", "@", "tr-nr. name             pri md conditions; signals;",
       "    1: t1                 0 v  ;;", "    2: t2                 0 v  ;;", "@"});
  test::SessionHarness h({{"free.pnt", net}});
  h.Run("OBNSN\nAfree.pnt\nND2\nQ\n x");
  EXPECT_FALSE(h.HasFile("free.pdc"));
  EXPECT_EQ(h.Terminal().find("Predicate "), std::string::npos);
  EXPECT_NE(h.Terminal().find("transition nr. 2 \b.t2\ntransition nr. Q\n"), std::string::npos);
}

}  // namespace
}  // namespace tirm
