#pragma once
// Terminal input of nets node by node, the node selection dialogue and the
// information display of the net.

#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

#include "netio/Options.h"
#include "shell/Dialogue.h"

namespace tirm {

class Net;
struct Node;
struct Aggregate;

// "place nr. " or "transition nr. ".
const char* KindPrompt(bool isPlace);

// Whether key c answers upper; the end of an input file (0) answers Q, so
// that no question is repeated for ever.
bool IsKey(char c, char upper);

// The next node of a kind with a number above after (or the first node for
// NoNode), or null.
Node* NextNode(Net& net, bool isPlace, uint32_t after);

// Colour index returned by AskNode when the user answered A: all colours.
inline constexpr uint32_t AllColours = 0xFFFFFFFFu;

// The result of AskNode. With black tokens aggregate is 0; with coloured
// tokens it is the coloured node's number and node the chosen member (NoNode
// when no colour was asked for). When nothing was chosen node and aggregate
// are NoNode and colour is 0 (answer Q) or AllColours (answer A).
struct NodeChoice {
  uint32_t aggregate = NoNode;
  uint32_t node = NoNode;
  uint32_t colour = 0;
  Aggregate* aggregateRef = nullptr;  // the chosen coloured node, or null
  Node* nodeRef = nullptr;            // the chosen node (or colour), or null
  bool Found() const { return aggregate != NoNode || node != NoNode; }
};

// Lets the user choose a place or transition (a coloured one with coloured
// tokens, and then one of its colours when withColour is set) by number.
NodeChoice AskNode(Dialogue& dlg, Net& net, const NetOptions& options, bool isPlace,
                   bool withColour);

// Enters one place or transition with its arcs. Returns true when the user
// ended the input instead of giving a number (the section flag of the net
// reader).
bool InputNode(Dialogue& dlg, Net& net, bool isPlace);

// Enters a whole signal-event system at the terminal.
void InputSESystem(Dialogue& dlg, Net& net, const NetOptions& options);

// The information menu; returns the key that left it ('Q' or '@').
char NetInfoMenu(Dialogue& dlg, Net& net, const NetOptions& options);

// Net number, name, node counts and number ranges, to the current output.
void ShowNetInfo(Dialogue& dlg, Net& net, const NetOptions& options);

// Node details on the terminal, all nodes or selected ones; thenOffer offers
// the places after the transitions.
void ShowNodeInfo(Dialogue& dlg, Net& net, const NetOptions& options, bool isPlace, bool thenOffer,
                  bool select);

// --- pieces shared with the coloured input and the other dialogues

// False, with a message on the terminal, for a number above 65535: node
// numbers are 16-bit and a larger one never names another node.
bool NodeNumberFits(Dialogue& dlg, uint32_t number);

// A backspace over the terminator of a typed number, '.' and the name (up to
// its first blank, or all 16 characters), on the terminal.
void ShowNameAfterNumber(Dialogue& dlg, const Name& name, bool upToBlank);

// Sets the condition arc of transition t on place p (0 is kept as a
// condition of count 0), replacing any earlier one.
void SetCondition(Node& t, Node* p, uint32_t multiplicity);

// Switches the current output to the terminal, with paging as given, for its
// lifetime; the output and paging are restored afterwards.
class TerminalOutput {
 public:
  TerminalOutput(Dialogue& dlg, bool paging);
  ~TerminalOutput();
  TerminalOutput(const TerminalOutput&) = delete;
  TerminalOutput& operator=(const TerminalOutput&) = delete;

 private:
  Dialogue& dlg_;
  bool paging_;
  bool wasTerminal_;
};

// The line count of the node display: a pause when it reaches 21; a digit d
// then gives d more lines, '0' nine, any other key the count modulo 20.
class NodeInfoPager {
 public:
  explicit NodeInfoPager(Dialogue& dlg) : dlg_(dlg) {}
  // A line end on the current output, counted.
  void Line();
  // Counts lines written by others.
  void Lines(uint32_t lines);

 private:
  Dialogue& dlg_;
  uint32_t count_ = 0;
};

// Which transitions test each place (ascending, with the multiplicities),
// found once for a whole display.
class ConditionIndex {
 public:
  using Users = std::vector<std::pair<const Node*, uint32_t>>;
  const Users& Of(const Net& net, const Node& place);

 private:
  bool built_ = false;
  std::unordered_map<const Node*, Users> users_;
};

// The details of one node (black tokens) or coloured node.
void ShowBlackNode(Dialogue& dlg, Net& net, const NetOptions& options, Node& node,
                   NodeInfoPager& pager, ConditionIndex& conditions);
void ShowColouredNode(Dialogue& dlg, Net& net, Aggregate& agg, bool isPlace, NodeInfoPager& pager);

}  // namespace tirm
