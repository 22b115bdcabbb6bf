// Main menu F on nets read from files: the step lists, their numbers and the
// states in the session report.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SessionHarness.h"
#include "net/Net.h"

namespace tirm::test {
namespace {

std::string WithoutCarriageReturns(const std::string& text) {
  std::string out;
  for (char c : text)
    if (c != '\r') out += c;
  return out;
}

// From the firing session's title on.
std::string FiringPart(const SessionHarness& h) {
  const std::string report = WithoutCarriageReturns(h.File("SESSION.vrk"));
  const std::size_t at = report.find("Fire ");
  return at == std::string::npos ? report : report.substr(at);
}

// t1, t2 and t4 spontaneous (t4 tests place 1 and takes place 4), t3 forced
// by t1 or t2. In the first state {t1,t2,t4} is the maximal step; its
// subsets come in the order {1,2,4}, {2,4}, {1,4}, {4}, {1,2}, {2}, {1};
// each subset with a source of t3 gets t3 and moves to the front.
TEST(FiringMenu, SignalsAndConditionsNumberTheSteps) {
  SessionHarness h;
  h.AddFixture("signals.pnt", TIRM_FIXTURES "/firing/signals.pnt");
  h.Run("Fsignals\nN7\n3\nQ");
  EXPECT_EQ(FiringPart(h),
            "Fire maximal steps\n"
            "Current name options are:\n"
            "     transition names not to be written \n"
            "\n PL: 1 2 3 4\n MA: 1 1 1 1\n"
            "fired step:\n   7: 4,\n"
            "\n PL: 1 2 3 4\n MA: 1 1 1 0\n"
            "fired step:\n   3: 1, 2, 3,\n"
            "\n PL: 1 2 3 4\n MA: 0 0 0 0 no spontaneous transition has concession!\n");
  const std::string terminal = h.Terminal();
  EXPECT_NE(terminal.find("enabled steps:\n   1: 1, 3,\n   2: 2, 3,\n   3: 1, 2, 3,\n"
                          "   4: 1, 3, 4,\n   5: 2, 3, 4,\n   6: 1, 2, 3, 4,\n   7: 4,\n"),
            std::string::npos)
      << terminal;
  // the second state finds its steps stored already
  EXPECT_NE(
      terminal.find("MA: 1 1 1 0\nenabled steps:\n   1: 1, 3,\n   2: 2, 3,\n   3: 1, 2, 3,\n"),
      std::string::npos);
}

// The options file of a session: defaults with the given firing rule, time
// option, greediness and priorities.
std::string OptionsLine(char rule, bool timed, bool greediness, bool priorities) {
  std::string flags = "FFTFFFFTFTFFFFFFTFTFTTTFFTTTTFFFFFFTTFFFFTTFF";
  flags[0] = timed ? 'T' : 'F';
  flags[19] = priorities ? 'T' : 'F';
  flags[43] = greediness ? 'T' : 'F';
  return std::string("    80          4294770690    0    1 :B") + rule + "T" + flags;
}

// One fixture net played through main menu F; the report from the title on
// and the step list of the first state on the terminal, both worked out by
// hand from the firing rule.
struct PlayedNet {
  const char* net;  // fixture name without extension
  char rule;
  bool timed, greediness, priorities;
  const char* keys;  // after the net's name
  const char* report;
  const char* firstSteps;
};

class FiringMenuNets : public ::testing::TestWithParam<PlayedNet> {};

TEST_P(FiringMenuNets, StepsAndStatesAsWorkedOutByHand) {
  const PlayedNet& c = GetParam();
  SessionHarness h;
  const std::string net = c.net;
  h.AddFixture(net + ".pnt", TIRM_FIXTURES "/firing/" + net + ".pnt");
  if (c.timed) h.AddFixture(net + ".tmd", TIRM_FIXTURES "/firing/" + net + ".tmd");
  h.AddFile("OPTIONS.vrk", OptionsLine(c.rule, c.timed, c.greediness, c.priorities));
  h.Run("F" + net + "\n" + c.keys + "QQN");
  EXPECT_EQ(FiringPart(h), c.report);
  const std::string first = std::string("enabled steps:\n") + c.firstSteps +
                            "<q>uit | <b>ack | <r>eset | <w>rite | <m>arking";
  EXPECT_NE(h.Terminal().find(first), std::string::npos) << h.Terminal();
}

// Places 1 (one token), 2 (two) and 3; t1 takes 1 and gives 3; t3, t4, t5
// share the two tokens of place 2 (t3 gives 3); t6 takes two from 3 back to 1.
// Groups {1} and {3,4,5}: the maximal steps {1,4,5}, {1,3,4}, {1,3,5}, whose
// subsets are pushed to the front in counter order, skipping the subsets met
// before; {1} comes back with its old number.
const PlayedNet Clusters{
    "clusters",
    'N',
    false,
    false,
    false,
    "N\n\n\n",
    "Fire maximal steps\n"
    "The net is not sensitive to simultaneous execution of steps.\n"
    "Current name options are:\n"
    "     transition names not to be written \n"
    "\n PL: 1 2 3\n MA: 1 2 0\n"
    "fired step:\n   1: 1, 3, 5,\n"
    "\n PL: 1 2 3\n MA: 0 0 2\n"
    "fired step:\n  14: 6,\n"
    "\n PL: 1 2 3\n MA: 1 0 0\n"
    "fired step:\n  13: 1,\n"
    "\n PL: 1 2 3\n MA: 0 0 1 no spontaneous transition has concession!\n",
    "   1: 1, 3, 5,\n   2: 3, 5,\n   3: 1, 3, 4,\n   4: 3, 4,\n   5: 1, 3,\n   6: 3,\n"
    "   7: 1, 4, 5,\n   8: 4, 5,\n   9: 1, 5,\n  10: 5,\n  11: 1, 4,\n  12: 4,\n  13: 1,\n"};

// t1 and t2 spontaneous; t3 forced by t1 and t2 (conjunction), t4 by t1 or
// t2; t5 and t6, forced by t4, compete for the token of place 3. {1,2},
// {2}, {1} are extended in turn, each putting its extensions at the front.
const PlayedNet ConjunctionAndDisjunction{
    "conjdisj",
    'N',
    false,
    false,
    false,
    "N5\n",
    "Fire maximal steps\n"
    "Current name options are:\n"
    "     transition names not to be written \n"
    "\n PL: 1 2 3 4\n MA: 1 1 1 0\n"
    "fired step:\n   5: 1, 2, 3, 4, 6,\n"
    "\n PL: 1 2 3 4\n MA: 0 0 0 2 no spontaneous transition has concession!\n",
    "   1: 1, 4, 6,\n   2: 1, 4, 5,\n   3: 2, 4, 6,\n   4: 2, 4, 5,\n"
    "   5: 1, 2, 3, 4, 6,\n   6: 1, 2, 3, 4, 5,\n"};

// t1 signals t2, t2 and t3 signal each other; t4 tests place 1, which t1
// empties in the same step.
const PlayedNet Circuit{"circuit",
                        'N',
                        false,
                        false,
                        false,
                        "N3\n\n",
                        "Fire maximal steps\n"
                        "Warning: There is a signal circuit!\n"
                        "Current name options are:\n"
                        "     transition names not to be written \n"
                        "\n PL: 1 2 3 4 5\n MA: 1 1 1 1 0\n"
                        "fired step:\n   3: 4,\n"
                        "\n PL: 1 2 3 4 5\n MA: 1 1 1 0 1\n"
                        "fired step:\n   1: 1, 2, 3,\n"
                        "\n PL: 1 2 3 4 5\n MA: 1 1 1 0 1\n",
                        "   1: 1, 2, 3,\n   2: 1, 2, 3, 4,\n   3: 4,\n"};

// Greedy t1 in conflict with t2 over place 1, t3 on its own: the maximal
// step {2,3} is dropped, and so is the subset {3} of {1,3}; once t1 is
// disabled every step may go.
const PlayedNet Greedy{"greedy",
                       'N',
                       false,
                       true,
                       false,
                       "N\n\n",
                       "Fire maximal steps\n"
                       "Current name options are:\n"
                       "     transition names not to be written \n"
                       "\n PL: 1 2 3\n MA: 1 1 0\n"
                       "fired step:\n   1: 1, 3,\n"
                       "\n PL: 1 2 3\n MA: 0 1 1\n"
                       "fired step:\n   3: 3,\n"
                       "\n PL: 1 2 3\n MA: 0 1 1\n",
                       "   1: 1, 3,\n   2: 1,\n"};

// Priorities 1, 2, 2 on t1..t3; the forced t4 (signalled by t2) loses its
// priority 5. Only t2 and t3 start steps while they are enabled.
const PlayedNet Priorities{"priority",
                           'N',
                           false,
                           false,
                           true,
                           "N2\n\n",
                           "Fire maximal steps\n"
                           "Current name options are:\n"
                           "     transition names not to be written \n"
                           "\n PL: 1 2 3\n MA: 1 1 1\n"
                           "fired step:\n   2: 2, 3, 4,\n"
                           "\n PL: 1 2 3\n MA: 1 0 0\n"
                           "fired step:\n   4: 1,\n"
                           "\n PL: 1 2 3\n MA: 0 0 0 no spontaneous transition has concession!\n",
                           "   1: 2, 4,\n   2: 2, 3, 4,\n   3: 3,\n"};

// Rule S: single spontaneous transitions in descending order, then extended
// by the forced t3 that t1 signals.
const PlayedNet SingleSteps{"single",
                            'S',
                            false,
                            false,
                            false,
                            "N2\n\n",
                            "Fire maximal single spontaneous transition steps\n"
                            "Current name options are:\n"
                            "     transition names not to be written \n"
                            "\n PL: 1 2\n MA: 1 1\n"
                            "fired step:\n   2: 2,\n"
                            "\n PL: 1 2\n MA: 1 0\n"
                            "fired step:\n   1: 1, 3,\n"
                            "\n PL: 1 2\n MA: 0 0 no spontaneous transition has concession!\n",
                            "   1: 1, 3,\n   2: 2,\n"};

// Rule D on a net without signals, conditions and greediness: single steps.
const PlayedNet Insensitive{"insensitive",
                            'D',
                            false,
                            false,
                            false,
                            "N\n\n\n",
                            "Fire maximal steps w.r.t. diamond property\n"
                            "The net is not sensitive to simultaneous execution of steps.\n"
                            "Current name options are:\n"
                            "     transition names not to be written \n"
                            "\n PL: 1 2\n MA: 1 1\n"
                            "fired step:\n   1: 2,\n"
                            "\n PL: 1 2\n MA: 1 0\n"
                            "fired step:\n   2: 1,\n"
                            "\n PL: 1 2\n MA: 0 1\n"
                            "fired step:\n   1: 2,\n"
                            "\n PL: 1 2\n MA: 0 0 no spontaneous transition has concession!\n",
                            "   1: 2,\n   2: 1,\n"};

// Arc times from timed.tmd: p1 -> t1 [2,5] (t1 tests p5), p1 -> t2 [3,oo],
// p2 -> t4 [1,1], p4 -> t3 [0,2] (clock 4: too late, held at its stop time
// 3), p5 -> t5 [10,oo]; place 3 enters with clock 7 but no token. The
// condition place 5 ages with every step until t5 takes it; then only the
// late token is left and the delay is infinite. B and R show the states
// again.
const PlayedNet Timed{"timed",
                      'N',
                      true,
                      false,
                      false,
                      "\nN\n\n\nBR\n\n",
                      "Fire earliest maximal steps\n"
                      "Clock stop times\n"
                      " PL:   1   2   3   4   5\n"
                      "CST:   6   2   0   3  10\n"
                      "Current name options are:\n"
                      "     transition names not to be written \n"
                      "\n PL: 1 2 3 4 5\n MA: 1 0 0 1 1\n CP: 0 0 0 4 0 Delay = 2\n\n"
                      "fired step:\n   1: 1,\n"
                      "\n PL: 1 2 3 4 5\n MA: 0 1 0 1 1\n CP: 0 0 0 3 2 Delay = 1\n\n"
                      "fired step:\n   2: 4,\n"
                      "\n PL: 1 2 3 4 5\n MA: 0 0 0 1 1\n CP: 0 0 0 3 3 Delay = 7\n\n"
                      "fired step:\n   3: 5,\n"
                      "\n PL: 1 2 3 4 5\n MA: 0 0 0 1 0\n CP: 0 0 0 3 0 Delay = oo\n"
                      " no spontaneous transition has concession!\n"
                      "previous state\n PL: 1 2 3 4 5\n MA: 0 0 0 1 1\n CP: 0 0 0 3 3 Delay = 7\n\n"
                      "reset to the initial state\n"
                      " PL: 1 2 3 4 5\n MA: 1 0 0 1 1\n CP: 0 0 0 4 0 Delay = 2\n\n"
                      "fired step:\n   1: 1,\n"
                      "\n PL: 1 2 3 4 5\n MA: 0 1 0 1 1\n CP: 0 0 0 3 2 Delay = 1\n\n"
                      "fired step:\n   2: 4,\n"
                      "\n PL: 1 2 3 4 5\n MA: 0 0 0 1 1\n CP: 0 0 0 3 3 Delay = 7\n\n",
                      "   1: 1,\n"};

INSTANTIATE_TEST_SUITE_P(HandWorked, FiringMenuNets,
                         ::testing::Values(Clusters, ConjunctionAndDisjunction, Circuit, Greedy,
                                           Priorities, SingleSteps, Insensitive, Timed),
                         [](const ::testing::TestParamInfo<PlayedNet>& info) {
                           return std::string(info.param.net);
                         });

// After the session the net holds the state it was read with, whatever was
// fired (clock positions included, also that of the empty place 3), while
// the priorities of forced transitions stay at the 0 they were set to.
TEST(FiringMenu, TheNetGetsItsStateBackButForcedPrioritiesStayCleared) {
  struct Case {
    const char* net;
    bool timed, priorities;
    const char* keys;
    std::vector<uint32_t> marking, clocks;
  };
  const Case cases[] = {
      {"priority", false, true, "N2\n\n", {1, 1, 1}, {0, 0, 0}},
      {"timed", true, false, "\nN\n\n\n", {1, 0, 0, 1, 1}, {0, 0, 7, 4, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.net);
    SessionHarness h;
    const std::string net = c.net;
    h.AddFixture(net + ".pnt", TIRM_FIXTURES "/firing/" + net + ".pnt");
    if (c.timed) h.AddFixture(net + ".tmd", TIRM_FIXTURES "/firing/" + net + ".tmd");
    h.AddFile("OPTIONS.vrk", OptionsLine('N', c.timed, false, c.priorities));
    std::vector<uint32_t> marking, clocks;
    uint32_t forcedPriority = 1;
    h.Run("F" + net + "\n" + c.keys + "Q", [&](Session& session) {
      for (const Node* p : session.net.Places()) {
        marking.push_back(p->marking);
        clocks.push_back(p->icp);
      }
      if (const Node* t = session.net.FindNode(4, false)) forcedPriority = t->priority;
    });
    EXPECT_EQ(marking, c.marking);
    EXPECT_EQ(clocks, c.clocks);
    if (c.priorities) {
      EXPECT_EQ(forcedPriority, 0u);
    }
  }
}

}  // namespace
}  // namespace tirm::test
