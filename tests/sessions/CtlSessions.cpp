// CTL checks through the menus on a small net (choice.pnt: the token of
// "idle" goes left with t1 or right with t2 and comes back with t3 or t4),
// under firing rule S: the session report's formula, fragment messages,
// options, proofs and verdicts.

#include <gtest/gtest.h>

#include "SessionHarness.h"

namespace tirm {
namespace {

std::string WithoutCarriageReturns(std::string text) {
  std::erase(text, '\r');
  return text;
}

TEST(CtlSessions, ReportsOfOnDemandChecks) {
  struct Case {
    const char* name;
    std::string keys;  // after F on the analysis menu
    std::map<std::string, std::string> files;
    std::vector<std::string> lines;  // in this order in the session report
  };
  const std::string options =
      "Current model checking options are:\n     write a proof \n"
      "     but only witnesses and counterexamples \n     but only for the top level formula \n"
      "     to the session file \n";
  const std::vector<Case> cases = {
      // Typed at the terminal ("!"), ok, not written, options kept; then no
      // graph listing, no next formula, the graph not completed.
      {"counterexample of AG",
       "!AG p1\nYNNNNN",
       {},
       {"Checking a CTL-formula\nFormula:\nAG p1\nThe formula is in ACTL.\n"
        "The untruth of the formula applies also to the normal firing rule.\n" +
        options +
        "\nPath: counterexample for top level formula AG p1\ns1 =={t2}==> s2\n\n"
        "The formula is FALSE\n"}},
      {"witness of EF",
       "!EF m(p3)>0\nYNNNNN",
       {},
       {"Formula:\nEF m(p3)>0\nThe formula is in ECTL.\n"
        "The truth of the formula applies also to the normal firing rule.\n" +
        options +
        "\nPath: witness for top level formula EF m(p3)>0\ns1 =={t2}==> s2\n\n"
        "The formula is TRUE\n"}},
      // The one-arc proofs of EX and AX name their kind like the paths.
      {"witness of EX",
       "!EX p2\nYNNNNN",
       {},
       {"Formula:\nEX p2\n", options + "\nPath: witness for top level formula EX p2\n"}},
      {"counterexample of AX",
       "!AX p2\nYNNNNN",
       {},
       {"Formula:\nAX p2\n", options + "\nPath: counterexample for top level formula AX p2\n"
                                       "s1 =={t2}==> s2\n\nThe formula is FALSE\n"}},
      // With the trace, the result that ends the path is written once.
      {"trace of AG",
       "!AG p1\nYNYW\nNNNN",
       {},
       {"     to the session file \n\ns1 sat? AG p1\n.s1 ==1=> s2\ns2 sat AG p1 : FALSE\n"
        "Path: counterexample for top level formula AG p1\ns1 =={t2}==> s2\n\n"
        "s1 sat AG p1 : FALSE\nThe formula is FALSE\n"}},
      // A formula file written over two lines is read whole.
      {"formula file",
       "f\nYNNNN",
       {{"f.ctl", "E[ p1\r\nU p3 ]@ rest"}},
       {"Formula read from f.ctl\nE[ p1 U p3 ]\nFormula:\nE[p1 U p3]\n",
        "\nPath: witness for top level formula E[p1 U p3]\ns1 =={t2}==> s2\n\n"
        "The formula is TRUE\n"}},
      {"errors", "!EF (p1\nYNNN", {}, {"Checking a CTL-formula\nThe formula has errors.\n"}},
      // The whole graph is computed by the first formula: no next formula,
      // the graph analysis menu opens on it (left with Q after its pause).
      {"graph completed",
       "!AG TRUE\nYNN Q",
       {},
       {"Formula:\nAG TRUE\n", "\nThe formula is TRUE\n", "The computed graph is complete.\n"}},
  };
  for (const Case& c : cases) {
    test::SessionHarness h;
    h.AddFixture("choice.pnt", TIRM_FIXTURES "/analysis/choice.pnt");
    for (const auto& [name, content] : c.files) h.AddFile(name, content);
    h.Run("OBNSN\nAchoice.pnt\nNNF" + c.keys);
    const std::string report = WithoutCarriageReturns(h.File("SESSION.vrk"));
    std::size_t at = 0;
    for (const std::string& line : c.lines) {
      const std::size_t found = report.find(line, at);
      ASSERT_NE(found, std::string::npos) << c.name << ": " << line << "\n" << report;
      at = found + line.size();
    }
  }
}

// The separate file option is kept while no proof is written: P, S, P
// turns the proof back on with the separate file.
TEST(CtlSessions, SeparateFileToggledWithoutProof) {
  test::SessionHarness h;
  h.AddFixture("choice.pnt", TIRM_FIXTURES "/analysis/choice.pnt");
  h.Run("OBNSN\nAchoice.pnt\nNNF!AG p1\nYNYPSP\nYP\nNNNN");
  EXPECT_NE(h.Terminal().find("Current model checking options are:\n     write a proof \n"
                              "     but only witnesses and counterexamples \n"
                              "     but only for the top level formula \n"
                              "     to a separate file \n"),
            std::string::npos)
      << h.Terminal();
}

// From the graph analysis menu on a graph with dead states (the five
// philosophers): the total option is offered, and without it a dead state
// stops the check.
TEST(CtlSessions, TotalOptionOnTheComputedGraph) {
  struct Case {
    const char* keys;  // after F on the graph analysis menu
    const char* lines;
  };
  const Case cases[] = {
      {"!AG TRUE\nYNN",
       "Current model checking options are:\n     consider the structure as total \n"
       "     write a proof \n"},
      // Reset options, T, Enter, keep them.
      {"!AG TRUE\nYNYT\nN",
       "Current model checking options are:\n     do not consider the structure as total \n"
       "     write a proof \n     but only witnesses and counterexamples \n"
       "     but only for the top level formula \n     to the session file \n\n"
       "No decision because dead graph nodes exist.\n"},
  };
  for (const Case& c : cases) {
    test::SessionHarness h;
    h.AddFixture("philosophers-000005.pnt", TIRM_NETS "/philosophers-000005.pnt");
    // R, keep the graph options, do the unboundedness test, do not list the
    // dead states, the graph menu's pause, F.
    h.Run(std::string("OBNSN\nAphilosophers-000005.pnt\nNNRNNN F") + c.keys + " Q");
    const std::string report = WithoutCarriageReturns(h.File("SESSION.vrk"));
    EXPECT_NE(report.find(c.lines), std::string::npos) << c.keys << "\n" << report;
  }
  test::SessionHarness h;
  h.AddFixture("philosophers-000005.pnt", TIRM_NETS "/philosophers-000005.pnt");
  h.Run("OBNSN\nAphilosophers-000005.pnt\nNNRNNN F!AG TRUE\nYNN Q");
  EXPECT_NE(WithoutCarriageReturns(h.File("SESSION.vrk")).find("\nThe formula is TRUE\n"),
            std::string::npos);
}

}  // namespace
}  // namespace tirm
