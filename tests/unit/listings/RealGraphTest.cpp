// The menu on a graph really computed from a small net.
#include <gtest/gtest.h>

#include <stdlib.h>

#include "ListingTestSupport.h"
#include "Session.h"
#include "firing/StepRule.h"
#include "net/Net.h"
#include "statespace/GraphMenu.h"
#include "statespace/ReachabilityGraph.h"

namespace tirm::testing {
namespace {

// p1 -t1-> p2, p2 -t2-> p3, p2 -t3-> p1, one token on p1; every transition
// fires alone, the steps of a state in descending transition order:
// 1 (1,0,0) -t1-> 2 (0,1,0); 2 -t3-> 1, 2 -t2-> 3 (0,0,1) dead. Steps
// s1 = {t1}, s2 = {t3}, s3 = {t2}.
void BuildChainNet(Net& net) {
  Node* p[4] = {nullptr, net.NewNode(1, true), net.NewNode(2, true), net.NewNode(3, true)};
  Node* t[4] = {nullptr, net.NewNode(1, false), net.NewNode(2, false), net.NewNode(3, false)};
  p[1]->marking = 1;
  net.SetArc(p[1], t[1], 1);
  net.SetArc(t[1], p[2], 1);
  net.SetArc(p[2], t[2], 1);
  net.SetArc(t[2], p[3], 1);
  net.SetArc(p[2], t[3], 1);
  net.SetArc(t[3], p[1], 1);
}

struct RealRun {
  explicit RealRun(std::string keys) : console(std::move(keys)) {
    std::string pattern = (std::filesystem::temp_directory_path() / "tirm-graf-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) dir = pattern;
    session = std::make_unique<Session>(console, dir);
    session->dlg.EnableTerminal(true);
    session->options.firingRule = 'S';
    BuildChainNet(session->net);
    firing = std::make_unique<FiringContext>(session->dlg, session->options);
  }
  ~RealRun() {
    firing.reset();
    session.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  std::string File(const std::string& name) const {
    std::ifstream in(dir / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  ScriptConsole console;
  std::filesystem::path dir;
  std::unique_ptr<Session> session;
  std::unique_ptr<FiringContext> firing;
  ComputedGraph graph;
};

// Keys of the construction: keep the unboundedness test, do not write the
// dead states.
constexpr std::string_view Construction = "NN";

TEST(RealGraph, GraphListingTraceAndDiscard) {
  RealRun run(std::string(Construction) + " WYgraph\rN" + " TN3\rYtrace\r" + " Q");
  ASSERT_TRUE(ComputeGraph(*run.session, *run.firing, run.graph));
  ASSERT_EQ(run.graph.store.StateCount(), 3u);
  GraphAnalysisSession(*run.session, *run.firing, run.graph);
  EXPECT_EQ(
      run.File("graph.gra"),
      "\r\n" + Lines({"State nr.    1", "P.nr: 1 2 3", "toks: 1 0 0", "=={t1}=> s2",
                      "State nr.    2", "P.nr: 1 2 3", "toks: 0 1 0", "=={t3}=> s1", "=={t2}=> s3",
                      "State nr.    3", "P.nr: 1 2 3", "toks: 0 0 1", "dead state"}));
  EXPECT_EQ(run.File("trace.tra"),
            Lines({"State nr.    1", "P.nr: 1 2 3", "toks: 1 0 0", "   n1==s1==> n2", "   1: 1,",
                   "State nr.    2", "P.nr: 1 2 3", "toks: 0 1 0", "   n2==s3==> n3", "   3: 2,",
                   "State nr.    3", "P.nr: 1 2 3", "toks: 0 0 1", "Trace has length 2", ""}));
  EXPECT_FALSE(run.graph.results.graphComputed);
  EXPECT_FALSE(run.firing->FiringInitialised());
  EXPECT_EQ(run.session->net.FindNode(1, true)->marking, 1u) << "initial marking restored";
}

TEST(RealGraph, ConversionWritesAPredicateFile) {
  RealRun run(std::string(Construction) + " CN3\r1\rQstates\r" + " Q");
  ASSERT_TRUE(ComputeGraph(*run.session, *run.firing, run.graph));
  GraphAnalysisSession(*run.session, *run.firing, run.graph);
  EXPECT_EQ(run.File("states.pdc"),
            Lines({"predicate for net:   0 BN", "Conjunction nr:  1",
                   "m + p1.                  low =  1  upp = 1",
                   "m + p2.                  low =  0  upp = 0",
                   "m + p3.                  low =  0  upp = 0", "Conjunction nr:  3",
                   "m + p1.                  low =  0  upp = 0",
                   "m + p2.                  low =  0  upp = 0",
                   "m + p3.                  low =  1  upp = 1", "@"}));
}

}  // namespace
}  // namespace tirm::testing

namespace tirm::testing {
namespace {

TEST(RealGraph, TimedListingShowsNumbersDelaysAndClocks) {
  // The arc p1 -> t1 gets [2, 3] at the terminal, every other arc [0, oo]:
  // state 1 waits 2 before t1, state 2 fires at once, state 3 has no delay.
  // Every clock vector is zero (a token's clock starts at 0).
  RealRun run(
      "!2\n3\n\nQN"
      "N XNN WNN Q");
  run.session->options.arcTimed = true;
  ASSERT_TRUE(ComputeGraph(*run.session, *run.firing, run.graph));
  GraphAnalysisSession(*run.session, *run.firing, run.graph);
  const std::string& t = run.console.Output();
  EXPECT_TRUE(Has(t,
                  "State nr.    1     Marking nr.    1     Clocks nr.    1     Delay =    2\n"
                  "==2:{t1}=> s2\n"
                  "State nr.    2     Marking nr.    2     Clocks nr.    1     Delay =    0\n"
                  "==0:{t2}=> s3\n==0:{t3}=> s1\n"
                  "State nr.    3     Marking nr.    3     Clocks nr.    1\ndead state\n"))
      << t;
  EXPECT_TRUE(Has(t,
                  "State nr.    2     Marking nr.    2     Clocks nr.    1     Delay =    0\n"
                  "P.nr: 1 2 3\ntoks: 0 1 0\ntime: 0 0 0\n==0:{t2}=> s3\n"))
      << t;
}

}  // namespace
}  // namespace tirm::testing

namespace tirm::testing {
namespace {

// Coloured place 5 with colours p1, p2 and coloured transition 7 with
// colours t1, t2: p1 -t1-> p2 -t2-> p1, one token on p1.
void BuildColouredCycle(Net& net) {
  Node* p1 = net.NewNode(1, true);
  Node* p2 = net.NewNode(2, true);
  Node* t1 = net.NewNode(1, false);
  Node* t2 = net.NewNode(2, false);
  p1->marking = 1;
  net.SetArc(p1, t1, 1);
  net.SetArc(t1, p2, 1);
  net.SetArc(p2, t2, 1);
  net.SetArc(t2, p1, 1);
  auto join = [&](bool isPlace, uint32_t number, Node* a, Node* b) {
    auto aggregate = Net::NewAggregate(number, 2);
    aggregate->name = MakeName(isPlace ? "P" : "T");
    aggregate->members = {a, b};
    Aggregate* inserted = net.InsertAggregate(isPlace, std::move(aggregate));
    a->aggregate = b->aggregate = inserted;
  };
  join(true, 5, p1, p2);
  join(false, 7, t1, t2);
}

TEST(RealGraph, ColouredListingAndPredicate) {
  RealRun run("N XNN WNN CApred\n Q");  // keep the unboundedness test
  run.session->options.tokenType = 'C';
  run.session->net.ClearNetAll();
  BuildColouredCycle(run.session->net);
  ASSERT_TRUE(ComputeGraph(*run.session, *run.firing, run.graph));
  GraphAnalysisSession(*run.session, *run.firing, run.graph);
  const std::string& t = run.console.Output();
  EXPECT_TRUE(Has(t, "State nr.    1\n=={t7;c1}=> s2\nState nr.    2\n=={t7;c2}=> s1\n")) << t;
  EXPECT_TRUE(Has(t, "State nr.    2\nP.nr: 5 5\ntoks: 0 1\n=={t7;c2}=> s1\n")) << t;
  // Each atom names the coloured place (16 characters), the colour's
  // position and its name (16 blanks here).
  auto atom = [](int colour, int tokens) {
    std::string t = std::to_string(tokens);
    return "m + p5.P               ;" + std::to_string(colour) + "." + std::string(16, ' ') +
           "  low =  " + t + "  upp = " + t;
  };
  EXPECT_EQ(run.File("pred.pdc"),
            Lines({"predicate for net:   0 CN", "Conjunction nr:  1", atom(1, 1), atom(2, 0),
                   "Conjunction nr:  2", atom(1, 0), atom(2, 1), "@"}));
}

}  // namespace
}  // namespace tirm::testing
