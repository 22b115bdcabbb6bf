#pragma once
// Nets for the structural tests: built by hand or read from the public nets,
// and a session on a script console whose current output is the terminal.

#include <string>

#include "Session.h"
#include "netio/NetFile.h"

namespace tirm::test {

struct NetFixture {
  explicit NetFixture(std::string keys = "") : console(std::move(keys)), session(console, ".") {
    session.dlg.EnableTerminal(true);
  }
  Node* P(NodeNumber n, uint32_t marking = 0) {
    Node* p = session.net.NewNode(n, true);
    p->marking = marking;
    return p;
  }
  Node* T(NodeNumber n) { return session.net.NewNode(n, false); }
  void Arc(Node* from, Node* to, uint32_t weight = 1) { session.net.SetArc(from, to, weight); }
  Net& net() { return session.net; }
  // Everything written since the last call, without carriage returns.
  std::string Written() {
    std::string text;
    for (char c : console.Output().substr(seen))
      if (c != '\r') text += c;
    seen = console.Output().size();
    return text;
  }

  ScriptConsole console;
  Session session;
  std::size_t seen = 0;
};

// A console with a key always waiting: every interrupt test is answered yes.
class InterruptingConsole : public ScriptConsole {
 public:
  InterruptingConsole() : ScriptConsole("QQQQ") {}
  bool KeyWaiting() override { return true; }
};

inline void ReadPublicNet(Net& net, const std::string& name) {
  ScriptConsole console{""};
  Dialogue dlg(console, TIRM_NETS);
  dlg.Naming().defaultName = name;
  dlg.OpenCategoryFile(true, false, CatPetriNet + AskNot);
  ReadNetFile(dlg, net, false);
  dlg.CloseFiles(true, false);
}

}  // namespace tirm::test
