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
    std::vector<std::string> lines;  // in this order in the session report
  };
  const std::vector<Case> cases = {
      {"tokenring-005",
       "NNN",
       {"Computation of a reachability graph\nStates generated: 166\nArcs generated:  365\n",
        "Capacities needed:\n", "The net has no dead reachable states.", "The net is safe."}},
      // Depth 1: the initial state alone is expanded.
      {"philosophers-000005",
       "YD\n1\nN",
       {"States generated: 11\nArcs generated:  10\n", "Capacities needed so far:\n",
        "The computed graph is not complete."}},
      {"cryptominer-d03n000",
       "NNN",
       {"Capacities needed so far:\n", " covers state nr.",
        "At least the following places are unbounded:", "The net is not bounded.",
        "The computed graph is not complete."}},
  };
  for (const Case& c : cases) {
    test::SessionHarness h;
    h.AddFixture(std::string(c.net) + ".pnt", std::string(TIRM_NETS "/") + c.net + ".pnt");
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
