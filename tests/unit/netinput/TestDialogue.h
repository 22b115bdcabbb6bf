#pragma once
// A dialogue on scripted keys with a fresh net and options, for driving the
// input dialogues in-process.

#include <string>

#include "net/Net.h"
#include "netio/Options.h"
#include "shell/Console.h"
#include "shell/Dialogue.h"

namespace tirm::test {

struct ScriptedInput {
  explicit ScriptedInput(std::string keys, char tokenType = 'B')
      : console(std::move(keys)), dlg(console, ".") {
    dlg.EnableTerminal(true);
    options.tokenType = tokenType;
  }
  // What the terminal showed since the last call.
  std::string Shown() {
    std::string text = console.Output().substr(seen);
    seen = console.Output().size();
    return text;
  }
  bool ShowedText(const std::string& text) const {
    return console.Output().find(text) != std::string::npos;
  }

  ScriptConsole console;
  Dialogue dlg;
  Net net;
  NetOptions options;
  std::size_t seen = 0;
};

inline Node* AddNode(Net& net, uint32_t number, bool isPlace, const char* name = "") {
  Node* node = net.NewNode(static_cast<NodeNumber>(number), isPlace);
  node->name = MakeName(name);
  return node;
}

}  // namespace tirm::test
