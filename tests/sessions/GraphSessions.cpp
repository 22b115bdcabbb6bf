// Reachability graphs built through the menus: options for firing rule S,
// main menu A with a benchmark net, analysis menu R and the graph options.

#include <gtest/gtest.h>

#include "SessionHarness.h"

namespace tirm {
namespace {

std::string WithoutCarriageReturns(std::string text) {
  std::erase(text, '\r');
  return text;
}

TEST(GraphSessions, ReportsInTheSessionReport) {
  struct Case {
    const char* net;
    const char* graphKeys;           // from the graph options dialogue on
    const char* predicate;           // the atom of the file bad.pdc, or nullptr
    std::vector<std::string> lines;  // in this order in the session report
  };
  const std::vector<Case> cases = {
      {"tokenring-005",
       "NNN",
       nullptr,
       {"Computation of a reachability graph\nStates generated: 166\nArcs generated:  365\n",
        "Capacities needed:\n", "The net has no dead reachable states.", "The net is safe."}},
      // The two deadlocks of the philosophers, listed on request.
      {"philosophers-000005",
       "NNY",
       nullptr,
       {"States generated: 243\nArcs generated:  945\n",
        "Dead states:\n       16, 188,\nNumber of dead states found: 2\n"
        "The net has dead reachable states.\n"}},
      // Depth 1: the initial state alone is expanded.
      {"philosophers-000005",
       "YD\n1\nN",
       nullptr,
       {"States generated: 11\nArcs generated:  10\n", "Capacities needed so far:\n",
        "The computed graph is not complete."}},
      {"cryptominer-d03n000",
       "NNN",
       nullptr,
       {"Capacities needed so far:\n", " covers state nr.",
        "At least the following places are unbounded:", "The net is not bounded.",
        "The computed graph is not complete."}},
      // A bad predicate that holds initially: no graph.
      {"philosophers-000005",
       "YB\nNbad.pdc\n",
       "m + p1.Think_1           low =  1  upp = oo",
       {"Predicate read from bad.pdc\nThe initial state is bad: Conjunction nr. 1 is true.\n"}},
      // Bad states are not expanded and make the graph incomplete.
      {"philosophers-000005",
       "YB\nNbad.pdc\nNNN",
       "m + p11.Catch1_1          low =  1  upp = oo",
       {"States generated: 243\nArcs generated:  762\n", "Capacities needed so far:\n",
        "Bad state found.\nNumber of bad states found: 54\nThe net has bad reachable states.\n",
        "The computed graph is not complete."}},
  };
  for (const Case& c : cases) {
    test::SessionHarness h;
    h.AddFixture(std::string(c.net) + ".pnt", std::string(TIRM_NETS "/") + c.net + ".pnt");
    if (c.predicate)
      h.AddFile("bad.pdc", std::string("predicate for net:   0 BN\r\nConjunction nr: 1\r\n") +
                               c.predicate + "\r\n@\r\n");
    h.Run(std::string("OBNSN\nA") + c.net + ".pnt\nNNR" + c.graphKeys);
    const std::string report = WithoutCarriageReturns(h.File("SESSION.vrk"));
    std::size_t at = 0;
    for (const std::string& line : c.lines) {
      const std::size_t found = report.find(line, at);
      ASSERT_NE(found, std::string::npos) << c.net << ": " << line << "\n" << report;
      at = found + line.size();
    }
  }
}

}  // namespace
}  // namespace tirm

namespace tirm {
namespace {

// Every transition receives signals: firing cannot be prepared, no graph,
// and the analysis menu goes on.
TEST(GraphSessions, NoSpontaneousTransition) {
  test::SessionHarness h;
  h.AddFile("forced.pnt",
            "P   M   PRE,POST  NET 0:forced\r\n  1 1    2 , 1 \r\n  2 0    1 , 2 \r\n@\r\n"
            "pl-nr. name             icp\r\n    1: p1                 0\r\n"
            "    2: p2                 0\r\n@\r\n"
            "tr-nr. name             pri md conditions; signals;\r\n"
            "    1: t1                 0 v  ; 2;\r\n    2: t2                 0 v  ; 1;\r\n@\r\n");
  h.Run("OBNSN\nAforced.pnt\nRNx");
  const std::string report = WithoutCarriageReturns(h.File("SESSION.vrk"));
  EXPECT_NE(report.find("Computation of a reachability graph\n"), std::string::npos) << report;
  EXPECT_EQ(report.find("States generated:"), std::string::npos) << report;
  const std::size_t refused = h.Terminal().find(" No spontaneous transition found!");
  ASSERT_NE(refused, std::string::npos) << h.Terminal();
  EXPECT_NE(h.Terminal().find("Analysis menue:", refused), std::string::npos) << h.Terminal();
}

}  // namespace
}  // namespace tirm

namespace tirm {
namespace {

// Places 2 and 7 only: t3 puts a token on p7, which nothing consumes.
TEST(GraphSessions, PlaceNumbersWithGapsAndAnUnboundedPlace) {
  test::SessionHarness h;
  h.AddFile("gaps.pnt",
            "P   M   PRE,POST  NET 0:gaps\r\n  2 1    3 , 3 \r\n  7 0    3 \r\n@\r\n"
            "pl-nr. name             icp\r\n    2: p2                 0\r\n"
            "    7: p7                 0\r\n@\r\n"
            "tr-nr. name             pri md conditions; signals;\r\n"
            "    3: t3                 0 v  ;;\r\n@\r\n");
  h.Run("OBNSN\nAgaps.pnt\nNRNN");
  const std::string report = WithoutCarriageReturns(h.File("SESSION.vrk"));
  EXPECT_NE(report.find("Computation of a reachability graph\nStates generated: 2\n"
                        "Arcs generated:  2\nSteps generated: 1\nCapacities needed so far:\n"
                        "Place 2 7\n Cap: 1 1\nState nr. 2 covers state nr. 1\n"
                        "At least the following places are unbounded:\n      7,\n"
                        "The net is not bounded.\n"),
            std::string::npos)
      << report;
  EXPECT_NE(report.find("The computed graph is not complete."), std::string::npos);
}

}  // namespace
}  // namespace tirm
