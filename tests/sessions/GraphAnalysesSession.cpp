// The analyses of the graph analysis menu on public benchmark nets, under
// the firing rule of maximal single spontaneous steps: terminal components,
// reversibility, liveness, distances.

#include <gtest/gtest.h>

#include "SessionHarness.h"

namespace tirm {
namespace {

std::string WithoutCarriageReturns(std::string text) {
  std::erase(text, '\r');
  return text;
}

struct Case {
  const char* name;
  const char* net;
  const char* keys;                // from the graph options dialogue on
  std::vector<std::string> lines;  // in this order in the session report
};

void RunCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    test::SessionHarness h;
    h.AddFixture(std::string(c.net) + ".pnt", std::string(TIRM_NETS "/") + c.net + ".pnt");
    h.Run(std::string("OBNSN\nA") + c.net + ".pnt\nNNR" + c.keys);
    const std::string report = WithoutCarriageReturns(h.File("SESSION.vrk"));
    std::size_t at = 0;
    for (const std::string& line : c.lines) {
      const std::size_t found = report.find(line, at);
      ASSERT_NE(found, std::string::npos) << c.name << ": " << line << "\n" << report.substr(at);
      at = found + line.size();
    }
  }
}

// Keys: "NN" answer the graph options, then a key for "Press a key!" before
// every menu.
TEST(GraphAnalysesSession, ComponentsAndLiveness) {
  RunCases({
      {"strongly connected and live",
       "fms-00002",
       "NN VY L Q",
       {"Computing the terminal strongly connected components\nready\n"
        "The computed graph is strongly connected.\nThe net is reversible (resetable).\n",
        "All terminal strongly connected components:\n   Nr: Nodes\n    1:    1 ..3444\n\n",
        "The net is step-live.\n"}},
      // Two terminal components, checked against an independent search of
      // the arc listing; no step occurs in both.
      {"two terminal components",
       "peterson-2",
       "NNN VY L Q",
       {"The computed graph is not strongly connected.\nThe net is not reversible (resetable).\n",
        "   Nr: Nodes\n    1: 2172 ..4283\n    2:   12 ..2153\n\n", "The net is not step-live.\n",
        "There are live steps:\n\n   1:  85,\n"}},
      // The ring's start is transient; the live transitions are the 36 of
      // the terminal component, fewer than the fired ones.
      {"transient start",
       "tokenring-005",
       "NNN VN L Q",
       {"The computed graph is not strongly connected.\n", "The net is not step-live.\n",
        "The net is not live, if dead transitions are ignored.\n"
        "There are live transitions.\n        6,   9,  10,"}},
      // Dead states are components of their own; L is not offered.
      {"dead states",
       "philosophers-000005",
       "NNN VY L Q",
       {"   Nr: Nodes\n    1:  188\n    2:   16\n\n"}},
  });
}

TEST(GraphAnalysesSession, LivenessComputesTheComponentsOnce) {
  test::SessionHarness h;
  h.AddFixture("fms-00002.pnt", TIRM_NETS "/fms-00002.pnt");
  h.Run("OBNSN\nAfms-00002.pnt\nNNRNN L L VN Q");
  const std::string report = WithoutCarriageReturns(h.File("SESSION.vrk"));
  const std::string computing = "Computing the terminal strongly connected components";
  const std::size_t first = report.find(computing);
  ASSERT_NE(first, std::string::npos);
  EXPECT_EQ(report.find(computing, first + 1), std::string::npos);
  EXPECT_NE(report.find("The net is step-live.\nThe net is step-live.\n"), std::string::npos);
}

TEST(GraphAnalysesSession, Distances) {
  RunCases({
      {"minimal distance to a target",
       "fms-00002",
       "NN ANSY1\nY100\nN Q",
       {"Counting steps\nComputation of minimal distances\ndistance(1,100)= 13\n"}},
      {"all minimal distances, counted in values",
       "philosophers-000005",
       "NNN ANV!1\n5\nQN1\nNYN Q",
       {"Counting transition values\nComputation of minimal distances\ndistance(1,1) = 0\n"}},
      {"maximal distance to a dead state",
       "philosophers-000005",
       "NNN AYS1\nY16\nN Q",
       {"Computation of a maximal (loop-free) distance\n is NP-hard, if the graph is\n",
        "Assuming the graph to be circuit-free!\nLower bound for maximal distance = 134\n"
        "A best path found:\n   1==>   2==>"}},
      {"target not reachable",
       "philosophers-000005",
       "NNN ANSY16\nY188\nN Q",
       {"The target node is not reachable from the source node.\n"}},
  });
}

}  // namespace
}  // namespace tirm

namespace tirm {
namespace {

TEST(GraphAnalysesSession, ReachabilityTest) {
  const std::string places =
      "Places  1  2  3  4  5  6  7  8  9 10 11 12 13 14 15 16 17 18 19 20 21 22 23\n"
      "     : 24 25\n";
  RunCases({
      // Marking 16 is a dead state; its trace is written to the report.
      {"by number, with a trace",
       "philosophers-000005",
       "NNN RY16\nNYYNN Q",
       {"Reachability test:\n\n" + places +
            "   16:  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  1  1  1  1  0  1  0  0\n"
            "     :  0  0\nThe marking is in the computed graph.\nState nr.    1\n",
        "Trace has length"}},
      // Two tokens on place 1 are never there; then place 2 gets a token
      // as well, the earlier values kept, and state 1 covers neither.
      {"typed, changed, not coverable",
       "philosophers-000005",
       "NNN RN!1\n2\nQNYYNY2\n1\nQNYNN Q",
       {"    0:  2  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0\n",
        "The marking is not in the computed graph.\n"
        "Coverability test: The marking is not coverable in the computed graph!\n",
        "    0:  2  1  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0\n",
        "The marking is not coverable in the computed graph!\n"}},
      // One token on place 1 is covered by the initial marking first.
      {"coverable",
       "philosophers-000005",
       "NNN RN!1\n1\nQNYNNN Q",
       {"Coverability test: The marking is coverable in the computed graph:\n\n"
        "Covers  1  2  3  4  5  6  7  8  9 10 11 12 13 14 15 16 17 18 19 20 21 22 23\n"
        "     : 24 25\n"
        "    1:  1  1  1  1  1  1  1  1  1  1  0  0  0  0  0  0  0  0  0  0  0  0  0\n"}},
  });
}

}  // namespace
}  // namespace tirm

namespace tirm {
namespace {

// At the start every philosopher may take either fork, each taking one
// that a neighbour wants too.
TEST(GraphAnalysesSession, ConflictsAndFalseDiamonds) {
  RunCases({
      {"transition conflicts at a selected state",
       "philosophers-000005",
       "NNN YNYY1\nQ Q",
       {"Computation of dynamic step conflicts:\nConflicts at state 1:\n"
        "s1 =  12,\ns4 =   7,\nare in symmetric conflict.\n"
        "No transition from the set s1 is enabled after any transition from s4\n"
        "and vice versa.\n"
        "s1 =  12,\ns9 =   2,\nare in symmetric conflict.\n"}},
      {"step conflicts of a dead state",
       "philosophers-000005",
       "NNN YNYN16\nQ Q",
       {"Conflicts at state 16: no conflicts.\n"}},
      {"no false diamonds under single steps",
       "philosophers-000005",
       "NNN UN Q",
       {"Check for false diamonds: \n"}},
  });
}

}  // namespace
}  // namespace tirm

namespace tirm {
namespace {

// A choice between two symmetric loops: t1 leads to t3, t4 and back, t2 to
// t5, t6 and back.
constexpr const char* ForkNet =
    "P   M   PRE,POST  NET 1:fork\r\n"
    "  1 1    , 1 2 \r\n  2 0    1 4 , 3 \r\n  3 0    3 , 4 \r\n"
    "  4 0    2 6 , 5 \r\n  5 0    5 , 6 \r\n@\r\n"
    "pl-nr. name             icp\r\n    1: p1                 0\r\n    2: p2                 0\r\n"
    "    3: p3                 0\r\n    4: p4                 0\r\n    5: p5                 0\r\n"
    "@\r\ntr-nr. name             pri md conditions; signals;\r\n"
    "    1: t1                 0 v  ;;\r\n    2: t2                 0 v  ;;\r\n"
    "    3: t3                 0 v  ;;\r\n    4: t4                 0 v  ;;\r\n"
    "    5: t5                 0 v  ;;\r\n    6: t6                 0 v  ;;\r\n@\r\n";

// Keys "RYY\nN" switch the symmetrical reduction on; then no fixpoints, a
// symmetric initial state, the symmetries not written.
TEST(GraphAnalysesSession, UnderTheSymmetricalReduction) {
  {
    // The deadlock with every right fork taken is not stored; its mirror
    // image is.
    test::SessionHarness h;
    h.AddFixture("philosophers-000005.pnt", TIRM_NETS "/philosophers-000005.pnt");
    h.Run(
        "OBNSN\nAphilosophers-000005.pnt\nNNRYY\nNNYNNN RN!11\n1\n12\n1\n13\n1\n14\n1\n15\n1\n"
        "QNNN Q");
    const std::string report = WithoutCarriageReturns(h.File("SESSION.vrk"));
    EXPECT_NE(report.find("The marking is not in the computed graph.\n"
                          "Searching for an equivalent marking...\n"
                          "Equivalent marking found in the computed graph:\n"),
              std::string::npos)
        << report;
    EXPECT_NE(
        report.find(":  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  1  1  1  1  0  1  0  0\n"
                    "     :  0  0\nBy symmetry of the initial state the marking is reachable.\n"),
        std::string::npos)
        << report;
  }
  {
    // One loop is stored; its classes stand for both.
    test::SessionHarness h;
    h.AddFile("fork.pnt", ForkNet);
    h.Run("OBNSN\nAfork.pnt\nNNRYY\nNNYN L Q");
    const std::string report = WithoutCarriageReturns(h.File("SESSION.vrk"));
    EXPECT_NE(report.find("There are collectively live transition classes:\n\n"
                          "   2: 3, 5,\n   3: 4, 6,\n"),
              std::string::npos)
        << report;
  }
}

}  // namespace
}  // namespace tirm
