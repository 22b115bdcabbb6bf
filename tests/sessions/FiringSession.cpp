// The token game played through the script console; the session report is
// compared with texts checked by hand.
#include <gtest/gtest.h>

#include <string>

#include "Session.h"
#include "SessionHarness.h"
#include "firing/TirmExec.h"
#include "firing/TirmFire.h"
#include "net/TirmBase.h"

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

}  // namespace
}  // namespace tirm
