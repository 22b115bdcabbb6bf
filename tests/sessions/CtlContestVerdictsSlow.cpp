// The contest formulas of the larger public nets, checked through the menus
// under firing rule S against their verified verdicts: Dekker's and
// Peterson's on demand, Kanban's on its reachability graph of 2.5 million
// states from the graph analysis menu.

#include <gtest/gtest.h>

#include "ContestFormulas.h"
#include "SessionHarness.h"

namespace tirm {
namespace {

using test::ContestFormula;
using test::Options;
using test::ReadFormulas;
using test::Verdicts;

TEST(CtlContestVerdictsSlow, OnDemandFromTheAnalysisMenu) {
  for (const char* net : {"dekker-010", "peterson-2"}) test::CheckOnDemand(net);
}

TEST(CtlContestVerdictsSlow, KanbanOnTheComputedGraph) {
  for (const char* kind : {"-CTLCardinality", "-CTLFireability"}) {
    const std::vector<ContestFormula> formulas = ReadFormulas(std::string("kanban-00005") + kind);
    test::SessionHarness h;
    h.AddFixture("kanban-00005.pnt", TIRM_NETS "/kanban-00005.pnt");
    // R with the graph options kept (the net is known to be bounded, so no
    // unboundedness test is offered), the graph menu's pause; per formula
    // F, the file, ok, keep the options, the pause.
    std::string keys = std::string(Options) + "Akanban-00005.pnt\nNNRNN";
    for (std::size_t i = 0; i < formulas.size(); ++i) {
      h.AddFile("q" + std::to_string(i) + ".ctl", formulas[i].text + "@");
      keys += "Fq" + std::to_string(i) + "\nYN ";
    }
    h.Run(keys);
    const std::vector<std::string> got = Verdicts(h.File("SESSION.vrk"));
    ASSERT_EQ(got.size(), formulas.size()) << kind;
    for (std::size_t i = 0; i < formulas.size(); ++i)
      EXPECT_EQ(got[i], formulas[i].verdict) << formulas[i].id;
  }
}

}  // namespace
}  // namespace tirm
