// Whole sessions with the reductions: the symmetries of the analysis menu's
// Y, the symmetrically and stubborn-reduced graphs, the token game's
// stubborn commands and synchronisation sets read from a file.
#include <gtest/gtest.h>

#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include "SessionHarness.h"

namespace tirm {
namespace {

using test::SessionHarness;

std::string Lines(const std::string& text) {
  std::string out;
  for (char c : text)
    if (c != '\r') out += c;
  return out;
}

std::string Net(const std::string& places) {
  return "P   M   PRE,POST  NET 0:test\r\n" + places + "@\r\n";
}

// Two places, each with a transition that takes its token and puts it back.
const std::string TwoLoops = Net("  1 1    1 , 1 \r\n  2 1    2 , 2 \r\n");
// A directed ring p1 -t1-> p2 -t2-> p3 -t3-> p1 with the token on p1.
const std::string Ring3 = Net("  1 1    3 , 1 \r\n  2 0    1 , 2 \r\n  3 0    2 , 3 \r\n");
// Three places, each with its own transition moving its token to a place
// of its own (t1: 1 -> 4, t2: 2 -> 5, t3: 3 -> 6).
const std::string Apart3 =
    Net("  1 1    , 1 \r\n  2 1    , 2 \r\n  3 1    , 3 \r\n"
        "  4 0    1 , \r\n  5 0    2 , \r\n  6 0    3 , \r\n");

// Main menu A with the net, the name options kept, then keys; at the end
// quit, forget the net and keep no commands.
std::string Analyse(const std::string& keys) {
  return "Anet.pnt\nN" + keys + "QYN";
}

struct SymmetryCase {
  const char* name;
  const std::string* net;
  const char* answers;  // fixpoints (with the nodes), symmetric initial state, writing
  const char* count;    // terminal
  const char* report;   // from "Generating set" or the classes on
};

class Symmetries : public ::testing::TestWithParam<SymmetryCase> {};

TEST_P(Symmetries, CountsAndClassesAsWorkedOutByHand) {
  const SymmetryCase& c = GetParam();
  SessionHarness h({{"net.pnt", *c.net}});
  EXPECT_EQ(h.Run(Analyse(std::string("Y") + c.answers + " Q")), 0);
  EXPECT_NE(h.Terminal().find(c.count), std::string::npos) << h.Terminal();
  const std::string report = Lines(h.File("SESSION.vrk"));
  EXPECT_NE(report.find(c.report), std::string::npos) << report;
}

INSTANTIATE_TEST_SUITE_P(
    Nets, Symmetries,
    ::testing::Values(
        // the two loops are exchanged: one generator, the identity and it
        SymmetryCase{"loops", &TwoLoops, "NNY", "1 generators for 2 symmetries found!\n",
                     "Generating set of the symmetries: \n"
                     "* Places:      (1 2)\n"
                     "  Transitions: (1 2)\n"
                     "1 generators for 2 symmetries found!\n"
                     "Classes of equivalent places:\n\n   1:  1,  2,\n"
                     "Classes of equivalent transitions:\n\n   1:  1,  2,\n"},
        // the rotation by one step and its square, followed without search
        SymmetryCase{"ring", &Ring3, "NNY", "2 generators for 3 symmetries found!\n",
                     "* Places:      (1 2 3)\n"
                     "  Transitions: (1 2 3)\n"
                     "* Places:      (1 3 2)\n"
                     "  Transitions: (1 3 2)\n"
                     "2 generators for 3 symmetries found!\n"},
        // with place 1 fixed every transition is told apart
        SymmetryCase{"fixed", &Ring3, "Y1\nQQNN", "Trivial transition partition!\n", ""},
        // tokens count with a symmetric initial state: the marked place stays
        SymmetryCase{"initial", &Ring3, "NYN", "Trivial transition partition!\n", ""},
        // three interchangeable components: the whole group of six
        SymmetryCase{"apart", &Apart3, "NNN", "2 generators for 6 symmetries found!\n",
                     "Classes of equivalent places:\n\n   1:  1,  2,  3,\n   2:  4,  5,  6,\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReducedGraphs, SymmetricalReductionKeepsOneStateOfEachOrbit) {
  // the ring's three states are one orbit; Y at "Reset options", Y toggles
  // the reduction, then the symmetry dialogue; the net is bounded (no
  // unboundedness test) and has no dead state; the pause, the graph menu's Q
  SessionHarness h({{"net.pnt", Ring3}});
  EXPECT_EQ(h.Run(Analyse("RYY\nNNNN Q Q")), 0);
  const std::string report = Lines(h.File("SESSION.vrk"));
  EXPECT_NE(report.find("using symmetrical reduction.\n"
                        "The net is not sensitive to simultaneous execution of steps.\n"
                        "States generated: 1\nArcs generated:  1\n"),
            std::string::npos)
      << report;
}

TEST(ReducedGraphs, StubbornReductionFiresOneComponentAtATime) {
  // three independent components: the full graph has 8 states, the reduced
  // one fires t1, then t2, then t3
  SessionHarness h({{"net.pnt", Apart3}});
  EXPECT_EQ(h.Run(Analyse("RYU\nNN Q Q")), 0);
  const std::string report = Lines(h.File("SESSION.vrk"));
  EXPECT_NE(report.find("using stubborn reduction.\n"
                        "The net is not sensitive to simultaneous execution of steps.\n"
                        "States generated: 4\nArcs generated:  3\n"),
            std::string::npos)
      << report;
  EXPECT_NE(report.find("Number of dead states found: 1\n"), std::string::npos) << report;
}

TEST(ReducedGraphs, StubbornPhilosophersKeepTheDeadStates) {
  // five philosophers under single spontaneous steps: 243 states, 2 dead.
  // The first enabled transition starts the search and its conflicts run
  // around the ring of forks, so the first completed component holding an
  // enabled transition is large in most states; 228 states were counted by
  // hand-following that search, and both dead states stay.
  SessionHarness h;
  h.AddFixture("philosophers-000005.pnt", TIRM_NETS "/philosophers-000005.pnt");
  h.Run("OBNSN\nAphilosophers-000005.pnt\nNNRYU\nNYN\nQ\nQ\nQN");
  const std::string report = Lines(h.File("SESSION.vrk"));
  EXPECT_NE(report.find("using stubborn reduction.\n"), std::string::npos) << report;
  EXPECT_NE(report.find("States generated: 228\n"), std::string::npos) << report;
  EXPECT_NE(report.find("Number of dead states found: 2\n"), std::string::npos) << report;
}

TEST(TokenGame, StubbornSetShownAndExplained) {
  SessionHarness h({{"net.pnt", Apart3}});
  // fire: no name options changed; S, then C with the explanation in the report
  EXPECT_EQ(h.Run("Fnet.pnt\nNSCNQQYN"), 0);
  const std::string terminal = h.Terminal();
  EXPECT_NE(terminal.find("<S>: Show the stubborn set used by the stubborn reduced reachability "
                          "graph\n<C>: Show Construction of the stubborn set   <M>: read actual "
                          "Marking\n"),
            std::string::npos)
      << terminal;
  EXPECT_NE(terminal.find("<q>uit | <b>ack | <r>eset | <w>rite | <m>arking\n"
                          "<s>tubborn set | <c>onstruct stubborn set | <d>iamond reduction\n"),
            std::string::npos);
  const std::string report = Lines(h.File("SESSION.vrk"));
  // rule N: the steps of the state are {1,2,3} and its subsets, pushed to
  // the front in counter order ({1} last, number 7); the stubborn set is {t1}
  EXPECT_NE(report.find("Set of enabled steps used by the stubborn set method:\n   7: 1,"),
            std::string::npos)
      << report;
  EXPECT_NE(report.find("Construction of the stubborn set used by the stubborn set method:\n"
                        "Use approximation with spontaneous transitions t1, t2, t3\n"
                        "Starting with the enabled step t1\n"
                        "Step t1\n"
                        "  is enabled\n"
                        "  ---> t1\n"),
            std::string::npos)
      << report;
}

// u (t1) puts a token on p3, which the forced f (t3) of q (t2) consumes.
// Fired first, u would make q take f along, so q alone must stay in the
// stubborn set of the initial state, or the dead state after q, u is lost.
const std::string SignalAfterMarkup = std::string(
    "P   M   PRE,POST  NET 0:test\r\n  1 1    , 1 \r\n  2 1    , 2 \r\n  3 0    1 , 3 \r\n"
    "  4 0    2 , \r\n  5 0    3 , \r\n@\r\n"
    "pl-nr. name             icp\r\n    1: a                  0\r\n    2: b                  0\r\n"
    "    3: p                  0\r\n    4: c                  0\r\n    5: d                  "
    "0\r\n@\r\n"
    "tr-nr. name             pri md conditions; signals;\r\n    1: u                  0 v  ;;\r\n"
    "    2: q                  0 v  ;;\r\n    3: f                  0 v  ; 2;\r\n@\r\n");

TEST(TokenGame, StubbornSetWithoutApproximationKeepsTheSignallingStep) {
  SessionHarness h({{"net.pnt", SignalAfterMarkup}});
  // single spontaneous steps; fire: A (approximation off), C in the report
  h.Run("OBNSN\nFnet.pnt\nNACNQQYN");
  const std::string report = Lines(h.File("SESSION.vrk"));
  EXPECT_NE(report.find("Construction of the stubborn set used by the stubborn set method:\n"
                        "Starting with the enabled step t1\n"
                        "Step t1\n"
                        "  is enabled and maximal\n"
                        "  the step is not according with t2\n"
                        "  because markup of pre(-condition)-place p3\n"
                        "  of from other forced transition t3\n"
                        "  ---> t2\n"
                        "  the step is not according with t1\n"
                        "  because pre/post-place p1\n"
                        "  ---> t1\n"
                        "Step t2\n"
                        "  is enabled and maximal\n"
                        "  disabeling places for forced transitions are p3\n"
                        "    computing markup for place p3\n"
                        "  ---> t1\n"),
            std::string::npos)
      << report;
  // the full list numbered {t2} first: both steps stay
  EXPECT_NE(report.find("Set of enabled steps used by the stubborn set method:\n"
                        "   1: 2,\n   2: 1,\n"),
            std::string::npos)
      << report;
}

TEST(SynchronisationSets, ReadFromAFileAndApplied) {
  // t1 and t2 synchronised: of {1,2,3}, {2,3}, {1,3}, {3}, {1,2}, {2}, {1}
  // the steps holding one of them alone go
  SessionHarness h({{"net.pnt", Apart3},
                    {"sync.syn", "Synchro for net 0:\r\n   1:   1,   2;\r\n@\r\n"},
                    {"OPTIONS.vrk", ""}});
  EXPECT_EQ(h.Run("OBNNYNN\nFnet.pnt\nsync\nNQQYN"), 0);
  const std::string terminal = h.Terminal();
  EXPECT_NE(terminal.find("enabled steps:\n   1: 1, 2, 3,\n   2: 3,\n   3: 1, 2,\n"),
            std::string::npos)
      << terminal;
}

TEST(SynchronisationSets, InconsistentListsAreAskedAgain) {
  SessionHarness h({{"net.pnt", Ring3},
                    {"a.syn", "Synchro for net 0:\r\n   1:   1,   2;\r\n   2:   2,   3;\r\n@\r\n"},
                    {"b.syn", "Synchro for net 0:\r\n   1:   1;\r\n@\r\n"},
                    {"c.syn", "Synchro for net 7:\r\n   1:   1,   2;\r\n@\r\n"}});
  EXPECT_EQ(h.Run("OBNNYNN\nFnet.pnt\na\nb\nc\nNQQYN"), 0);
  const std::string terminal = h.Terminal();
  EXPECT_NE(terminal.find("intersecting sets found\nSynchro-list is not consistent\n"),
            std::string::npos)
      << terminal;
  EXPECT_NE(terminal.find("Synchro-list is not consistent\n"), std::string::npos);
  EXPECT_NE(terminal.find("Net number mismatch!\n"), std::string::npos);
}

}  // namespace
}  // namespace tirm

namespace tirm {
namespace {

TEST(SymmetryGroupUse, EnumerationAndRepresentatives) {
  // the three components of Apart3 are exchanged by the whole group of six
  SessionHarness h({{"net.pnt", Apart3}});
  std::vector<std::vector<uint32_t>> seen;
  std::vector<uint32_t> a, b, c;
  std::size_t pruned = 0;
  h.Run(Analyse("YNNN Q"), [&](Session& session) {
    const SymmetryGroup& g = session.symmetries;
    g.ForEachSymmetry(
        [&](std::span<const uint32_t> perm, uint32_t& failed) {
          seen.emplace_back(perm.begin(), perm.end());
          failed = SymmetryGroup::NoFailure;
          return true;
        },
        true);
    // a failure at place 0 leaves only the level of place 0 to advance
    g.ForEachSymmetry(
        [&](std::span<const uint32_t>, uint32_t& failed) {
          ++pruned;
          failed = 0;
          return true;
        },
        true);
    // token on component 1 only, on component 3 only, on components 1 and 2
    g.Canonical(std::vector<uint32_t>{1, 0, 0, 0, 1, 1}, {}, a);
    g.Canonical(std::vector<uint32_t>{0, 0, 1, 1, 1, 0}, {}, b);
    g.Canonical(std::vector<uint32_t>{1, 1, 0, 0, 0, 1}, {}, c);
  });
  ASSERT_EQ(seen.size(), 6u);
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(std::unique(seen.begin(), seen.end()), seen.end());
  EXPECT_EQ(pruned, 3u);
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c);
}

}  // namespace
}  // namespace tirm

namespace tirm {
namespace {

TEST(SymmetryGroupUse, ComputedAgainOnlyWhenAsked) {
  // Y twice: the second time asks first; no keeps the group, yes computes it
  SessionHarness h({{"net.pnt", TwoLoops}});
  EXPECT_EQ(h.Run(Analyse("YNNN YN YYNNN Q")), 0);
  const std::string terminal = h.Terminal();
  std::size_t computed = 0;
  for (std::size_t at = terminal.find("Computing symmetries"); at != std::string::npos;
       at = terminal.find("Computing symmetries", at + 1))
    ++computed;
  EXPECT_EQ(computed, 2u);
  EXPECT_NE(terminal.find("Compute the symmetries once again"), std::string::npos);
}

TEST(TokenGame, StubbornConstructionInASeparateFile) {
  SessionHarness h({{"net.pnt", Apart3}});
  EXPECT_EQ(h.Run("Fnet.pnt\nNCYexplain\nQQYN"), 0);
  const std::string file = Lines(h.File("explain.gra"));
  EXPECT_NE(file.find("Starting with the enabled step t1\nStep t1\n  is enabled\n"),
            std::string::npos)
      << h.Terminal();
}

}  // namespace
}  // namespace tirm
