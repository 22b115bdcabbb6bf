// The token game played through the script console; the session report is
// compared with texts checked by hand.
#include <gtest/gtest.h>

#include <string>

#include "Session.h"
#include "SessionHarness.h"
#include "firing/StepRule.h"
#include "firing/TokenGame.h"
#include "net/Net.h"

namespace tirm {
namespace {

// Runs the firing dialogue on a net built by the test, with the session
// report open as the current output.
class FiringSessionTest : public ::testing::Test {
 protected:
  Node* AddPlace(uint32_t number, uint32_t tokens) {
    Node* p = net.NewNode(static_cast<NodeNumber>(number), true);
    p->marking = tokens;
    return p;
  }
  Node* AddTransition(uint32_t number) {
    return net.NewNode(static_cast<NodeNumber>(number), false);
  }
  void Arc(Node* from, Node* to, uint32_t weight = 1) { net.SetArc(from, to, weight); }

  // Plays the keys; returns the session report.
  std::string Play(const std::string& keys) {
    ScriptConsole console(keys);
    Session session(console, harness.Dir());
    session.options = options;
    session.net = std::move(net);
    session.dlg.EnableTerminal(true);
    session.dlg.OpenCategoryFile(false, true, CatSessionReport + AskNot);
    FiringContext firing(session.dlg, session.options);
    if (listLimit != 0) firing.SetListLimit(listLimit);
    if (extensions != nullptr) firing.SetExtensions(extensions);
    try {
      FireSession(session.dlg, session.options, session.net, firing);
    } catch (const EndOfInput&) {
      ended = true;
    }
    session.dlg.CloseFiles(true, true);
    terminal = console.Output();
    net = std::move(session.net);
    std::string report = harness.File("SESSION.vrk");
    std::string text;
    for (char c : report)
      if (c != '\r') text += c;
    return text;
  }

  test::SessionHarness harness;
  NetOptions options;
  Net net;
  std::string terminal;
  bool ended = false;
  std::size_t listLimit = 0;
  FiringExtensions* extensions = nullptr;
};

// p1 (1 token) -> t1 -> p2 -> t2 -> p1
TEST_F(FiringSessionTest, FireBackResetAndQuit) {
  Node* p1 = AddPlace(1, 1);
  Node* p2 = AddPlace(2, 0);
  Node* t1 = AddTransition(1);
  Node* t2 = AddTransition(2);
  Arc(p1, t1);
  Arc(t1, p2);
  Arc(p2, t2);
  Arc(t2, p1);
  // N: no new name options; Enter fires step 1; 2 fires step 2; 7 is no
  // step here; B goes back; R resets; R again is at the start; Q quits
  const std::string report = Play("N\n2\n7\nBRRQ");
  EXPECT_EQ(report,
            "Fire maximal steps\n"
            "The net is not sensitive to simultaneous execution of steps.\n"
            "Current name options are:\n"
            "     transition names not to be written \n"
            "\n PL: 1 2"
            "\n MA: 1 0"
            "\nfired step:\n   1: 1,\n"
            "\n PL: 1 2"
            "\n MA: 0 1"
            "\nfired step:\n   2: 2,\n"
            "\n PL: 1 2"
            "\n MA: 1 0"
            "\n"
            // no step 7: the state is shown again
            "\n PL: 1 2"
            "\n MA: 1 0"
            "\n"
            "previous state"
            "\n PL: 1 2"
            "\n MA: 0 1"
            "\n"
            "reset to the initial state"
            "\n PL: 1 2"
            "\n MA: 1 0"
            "\n"
            "at initial state"
            "\n PL: 1 2"
            "\n MA: 1 0"
            "\n");
  EXPECT_NE(terminal.find("enabled steps:\n   1: 1,\n"), std::string::npos);
  EXPECT_NE(terminal.find(" no concession"), std::string::npos);
  EXPECT_EQ(p1->marking, 1u);
  EXPECT_EQ(p2->marking, 0u);
}

// p1 -> t1 [2,5] -> p2 -> t2 [1,1] -> p3; the token in p3 stays
TEST_F(FiringSessionTest, TimedStatesShowClocksAndDelays) {
  options.arcTimed = true;
  Node* p1 = AddPlace(1, 1);
  Node* p2 = AddPlace(2, 0);
  Node* p3 = AddPlace(3, 0);
  p1->icp = 1;
  p2->icp = 4;
  Node* t1 = AddTransition(1);
  Node* t2 = AddTransition(2);
  Arc(p1, t1);
  Arc(t1, p2);
  Arc(p2, t2);
  Arc(t2, p3);
  // durations at the terminal: [2,5] and [1,1], not saved; no new name
  // options; fire twice with Enter, then Enter on the dead state, quit
  const std::string report = Play("!2\n5\n1\n1\nNN\n\n\nQ");
  EXPECT_EQ(report,
            "Fire earliest maximal steps\n"
            "Clock stop times\n PL:   1   2   3\nCST:   6   2   0\n"
            "Current name options are:\n"
            "     transition names not to be written \n"
            "\n PL: 1 2 3"
            "\n MA: 1 0 0"
            "\n CP: 1 0 0"
            " Delay = 1\n"
            "\n"
            "fired step:\n   1: 1,\n"
            "\n PL: 1 2 3"
            "\n MA: 0 1 0"
            "\n CP: 0 0 0"
            " Delay = 1\n"
            "\n"
            "fired step:\n   2: 2,\n"
            "\n PL: 1 2 3"
            "\n MA: 0 0 1"
            "\n CP: 0 0 0"
            " Delay = oo\n"
            " no spontaneous transition has concession!\n"
            // Enter on a dead state is no command: only the list again
            " no spontaneous transition has concession!\n");
  EXPECT_EQ(p1->marking, 1u);
  // the clock positions entered with the net are kept, also of the place
  // that was empty (it plays with clock 0)
  EXPECT_EQ(p1->icp, 1u);
  EXPECT_EQ(p2->icp, 4u);
}

// A marking written with W and read back with M; B returns to the state
// before the load.
TEST_F(FiringSessionTest, MarkingWrittenAndReadBack) {
  Node* p1 = AddPlace(1, 2);
  AddPlace(3, 0);
  Node* t1 = AddTransition(1);
  Arc(p1, t1);
  Arc(t1, net.FindNode(3, true));
  // W: Enter takes net00.mar; fire step 1; M from net00.mar; B; Q
  const std::string report = Play("NW\n1\nM\nBQ");
  EXPECT_EQ(harness.File("net00.mar"), "  1:   2;\r\n  3:   0;\r\n@\r\n");
  EXPECT_NE(report.find("Marking written to net00.mar"), std::string::npos);
  EXPECT_NE(report.find("fired step:\n   1: 1,\n\n PL: 1 3\n MA: 1 1\n"
                        "Marking read from net00.mar\n PL: 1 3\n MA: 2 0\n"
                        "previous state\n PL: 1 3\n MA: 1 1\n"),
            std::string::npos)
      << report;
  EXPECT_EQ(p1->marking, 2u);
}

TEST_F(FiringSessionTest, MarkingFromTheTerminalAndABadFile) {
  Node* p1 = AddPlace(1, 0);
  Node* p2 = AddPlace(2, 0);
  Node* t1 = AddTransition(1);
  Arc(p1, t1);
  Arc(t1, p2);
  harness.AddFile("bad.mar", "  2:   4;\n  9:   1;\n@");
  // M at the terminal: place 1 gets 3 tokens; then M from a file with an
  // unknown place: the entries before it stay
  const std::string report = Play("NM!1\n3\nQMbad.mar\nQ");
  EXPECT_NE(terminal.find("Please, give the new marking"), std::string::npos);
  EXPECT_NE(report.find("\n MA: 3 0\n"), std::string::npos) << report;
  EXPECT_NE(terminal.find(" wrong file"), std::string::npos);
  EXPECT_NE(report.find("Marking read from bad.mar\n PL: 1 2\n MA: 3 4\n"), std::string::npos)
      << report;
  EXPECT_EQ(p1->marking, 0u);
}

// After one step twenty transitions are enabled at once; their step list
// cannot be built within the limit.
TEST_F(FiringSessionTest, ExplodingStepListEndsTheSessionWithTheMarkingRestored) {
  Node* start = AddPlace(100, 1);
  Node* t0 = AddTransition(100);
  Arc(start, t0);
  for (uint32_t i = 1; i <= 20; ++i) {
    Node* p = AddPlace(i, 0);
    Node* t = AddTransition(i);
    Arc(t0, p);
    Arc(p, t);
  }
  listLimit = 1 << 16;
  Play("N\n\n");
  EXPECT_NE(terminal.find(" steplist exploded No space available\n"), std::string::npos);
  EXPECT_FALSE(ended);
  EXPECT_EQ(start->marking, 1u);
  EXPECT_EQ(net.FindNode(1, true)->marking, 0u);
}

// With diamond tables present the session offers the reduced list.
TEST_F(FiringSessionTest, DiamondReducedListWhenTheTablesExist) {
  struct WithTables : FiringExtensions {
    bool HasDiamondTables() const override { return true; }
  } tables;
  extensions = &tables;
  for (uint32_t i = 1; i <= 2; ++i) Arc(AddPlace(i, 1), AddTransition(i));
  const std::string report = Play("NDQ");
  EXPECT_NE(terminal.find("<D>: Show the Diamond reduced firing list\n"), std::string::npos);
  EXPECT_NE(terminal.find("<q>uit | <b>ack | <r>eset | <w>rite | <m>arking\n"
                          "<s>tubborn set | <c>onstruct stubborn set | <d>iamond reduction\n"
                          "step nr >>"),
            std::string::npos);
  // the net is not sensitive: the single steps {2} and {1}, numbers 2 and 3
  EXPECT_NE(report.find("\nSet of enabled steps with diamond reduction:"), std::string::npos)
      << report;
  EXPECT_NE(terminal.find("Set of enabled steps with diamond reduction:\n   2: 2,\n   3: 1,"),
            std::string::npos)
      << terminal;
}

TEST_F(FiringSessionTest, NetsThatCannotFire) {
  Node* t1 = AddTransition(1);
  Node* t2 = AddTransition(2);
  ListInsert(t2, t1->signals);
  ListInsert(t1, t2->signals);
  Play("");
  EXPECT_NE(terminal.find(" No spontaneous transition found!\nNo firing possible\n"),
            std::string::npos);
  net.ClearNet();
  Play("");
  EXPECT_NE(terminal.find("No space for firing.\nNo firing possible\n"), std::string::npos);
}

}  // namespace
}  // namespace tirm
