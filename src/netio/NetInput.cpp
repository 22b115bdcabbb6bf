/*
 * Runs the typed dialogues that build up a net and the one that picks a node by number. A question
 * yields a number and the key that ended it, judged separately, so an answer such as 12Q can enter
 * a node and also close a list. InputSystem fixes the order: places come first and their arcs
 * create the transitions they name, then come transitions without arcs, then names and transition
 * details, which walk the nodes existing by then. The steps share no state but the Net itself.
 * AskNode changes nothing in the net and only looks nodes up.
 */
#include "netio/NetInput.h"

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "net/Net.h"

namespace tirm {

namespace {

// The message in NodeNumberFits spells this limit out as text, so the two have to change together.
constexpr uint32_t MaxNodeNumber = 65535;

// A name without a blank comes back whole, and one that begins with a blank gives an empty text.
std::string NameUpToBlank(const Name& name) {
  std::string text;
  for (char c : name) {
    if (c == ' ') break;
    text.push_back(c);
  }
  return text;
}

// Asks until a number or Enter; Enter shows the default and gives it.
uint32_t AskDefaultNumber(Dialogue& dlg, std::string_view prompt, uint32_t fallback) {
  for (;;) {
    dlg.TermText(prompt);
    Dialogue::Number n = dlg.ReadNumber();
    if (n.ok) return n.value;
    // Only Enter or the end of input takes the default. Any other key without a number, Q
    // included, repeats the question, so a caller cannot be left from here.
    if (n.terminator == EOL || n.terminator == 0) {
      dlg.TermNumber(fallback, 0);
      return fallback;
    }
  }
}

}  // namespace

// --- shared by the node dialogues and the information display ---------------

const char* KindPrompt(bool isPlace) {
  return isPlace ? "place nr. " : "transition nr. ";
}

// The end of an input file (0) leaves a dialogue as Q does, so that no
// question is repeated for ever.
bool IsKey(char c, char upper) {
  return UpperLetter(c) == upper || (upper == 'Q' && c == 0);
}

// The next node of a kind with a number above after (or the first node for
// NoNode), or null.
Node* NextNode(Net& net, bool isPlace, uint32_t after) {
  // The walk is resumed from a number and reads the set afresh on each call, so nodes may be added
  // between calls: a new one with a higher number than the current is still reached.
  const uint32_t next = NodeSetNext(net.NumberSet(isPlace), after == NoNode ? 0 : after + 1);
  return next == NoNode ? nullptr : net.FindNode(next, isPlace);
}

bool NodeNumberFits(Dialogue& dlg, uint32_t number) {
  if (number <= MaxNodeNumber) return true;
  dlg.TermText(" node numbers end at 65535", true);
  return false;
}

void ShowNameAfterNumber(Dialogue& dlg, const Name& name, bool upToBlank) {
  dlg.TermChar(8);
  dlg.TermChar('.');
  if (upToBlank)
    dlg.TermText(NameUpToBlank(name));
  else
    dlg.WriteName(name, true);
}

void SetCondition(Node& t, Node* p, uint32_t multiplicity) {
  // The old entry goes first so that the new count replaces it: answering 2 and later 3 for the
  // same place leaves 3, with nothing of the 2 remaining.
  BagRemove(t.conditions, p, RemoveAll);
  BagAdd(t.conditions, p, multiplicity);
}

// --- AskNode -----------------------------------------------------------------

namespace {

// The colour dialogue of a found coloured node; false when the answer chose
// no colour and the question is to be repeated.
bool AskColour(Dialogue& dlg, Aggregate& agg, NodeChoice& choice) {
  dlg.TermText("     colour = ");
  Dialogue::Number n = dlg.ReadNumber();
  // a colour whose node has been deleted is no colour to choose
  Node* member =
      n.ok && n.value >= 1 && n.value <= agg.MemberCount() ? agg.members[n.value - 1] : nullptr;
  if (member != nullptr) {
    ShowNameAfterNumber(dlg, member->name, false);
    choice = {agg.number, member->number, n.value, &agg, member};
    return true;
  }
  if (IsKey(n.terminator, 'Q')) {
    // The default choice has neither aggregate nor node, so Found() is false and the caller sees
    // the same result as for Q at the node question.
    choice = {};
    return true;
  }
  if (IsKey(n.terminator, 'A')) {
    // Unlike A at the node question, this keeps the aggregate, so Found() is true although no
    // single member is chosen.
    choice = {agg.number, NoNode, AllColours, &agg, nullptr};
    return true;
  }
  return false;
}

}  // namespace

// The number is looked up before its terminator is considered: 7Q selects node 7 if it exists, and
// counts as Q only if it does not. A number that is too large gets the limit message and then the
// same treatment as one not found.
NodeChoice AskNode(Dialogue& dlg, Net& net, const NetOptions& options, bool isPlace,
                   bool withColour) {
  for (;;) {
    dlg.TermText(KindPrompt(isPlace));
    Dialogue::Number n = dlg.ReadNumber();
    // The 16-bit limit is tested only with black tokens; with coloured ones the number is looked
    // up among the aggregates instead.
    if (n.ok && (options.Coloured() || NodeNumberFits(dlg, n.value))) {
      if (!options.Coloured()) {
        if (Node* node = net.FindNode(n.value, isPlace)) {
          ShowNameAfterNumber(dlg, node->name, true);
          return {0, node->number, 0, nullptr, node};
        }
      } else if (Aggregate* agg = net.FindAggregate(isPlace, n.value)) {
        ShowNameAfterNumber(dlg, agg->name, false);
        if (!withColour) return {agg->number, NoNode, 0, agg, nullptr};
        NodeChoice choice;
        if (AskColour(dlg, *agg, choice)) return choice;
        // Otherwise the Q of an answer such as 3Q, already used to pick the node, would end the
        // dialogue below after a mistyped colour.
        n.terminator = ' ';  // no colour chosen: asked again
      }
    }
    if (IsKey(n.terminator, 'Q')) return {NoNode, NoNode, 0, nullptr, nullptr};
    if (IsKey(n.terminator, 'A')) return {NoNode, NoNode, AllColours, nullptr, nullptr};
    dlg.TermText("   not found", true);
  }
}

// --- InputNode ---------------------------------------------------------------

namespace {

// The arcs are detached while the node still exists, since arc bags refer to nodes by pointer.
void DeleteWithArcs(Net& net, Node* node) {
  net.DetachArcs(node);
  net.DeleteNode(node);
}

// One arc list of InputNode: pre-arcs (other -> node) or post-arcs. Returns
// whether the last answer carried a number.
bool InputArcList(Dialogue& dlg, Net& net, Node* node, bool pre) {
  const bool otherIsPlace = !node->isPlace;
  const std::string prompt = std::string(pre ? "from " : "to ") + KindPrompt(otherIsPlace);
  for (;;) {
    dlg.TermText(prompt);
    Dialogue::Number n = dlg.ReadNumber();
    const bool ends = IsKey(n.terminator, 'Q');
    if (n.ok && NodeNumberFits(dlg, n.value)) {
      Node* other = net.FindNode(n.value, otherIsPlace);
      if (other == nullptr) other = net.NewNode(n.value, otherIsPlace);
      uint32_t weight = AskDefaultNumber(dlg, "    multiplicity (default = 1): ", 1);
      dlg.TermLn();
      if (pre)
        net.SetArc(other, node, weight);
      else
        net.SetArc(node, other, weight);
    }
    if (ends) {
      if (!n.ok) dlg.TermLn();
      return n.ok;
    }
  }
}

// The line is continued after every tenth item, as in a net file.
void WriteArcItems(Dialogue& dlg, const Bag& bag, uint32_t& items) {
  for (const BagCell& cell : bag) {
    dlg.OutNumberFit(cell.node->number, 1);
    if (cell.count > 1) {
      dlg.OutChar(':');
      dlg.OutNumberFit(cell.count, 1);
    }
    dlg.OutChar(' ');
    if (++items % 10 == 0) {
      dlg.OutChar('<');
      dlg.OutLn();
      dlg.OutText("     ");
    }
  }
}

// The node's line in the layout of the place lines of a net file.
void WriteNodeLine(Dialogue& dlg, const Node& node) {
  dlg.OutNumber(node.number, 3);
  // Transitions have no marking; the 0 keeps the columns of the place layout.
  dlg.OutNumber(node.isPlace ? node.marking : 0, 1);
  dlg.OutText("    ");
  uint32_t items = 0;
  WriteArcItems(dlg, node.preArcs, items);
  if (!node.postArcs.empty()) {
    dlg.OutText(", ");
    WriteArcItems(dlg, node.postArcs, items);
  }
  dlg.OutLn();
}

// The number of a new node; nullptr when the user ended the input.
bool AskNewNodeNumber(Dialogue& dlg, Net& net, bool isPlace, uint32_t& number) {
  for (;;) {
    dlg.TermText(KindPrompt(isPlace));
    Dialogue::Number n = dlg.ReadNumber();
    if (!n.ok) {
      if (n.terminator == '!' || IsKey(n.terminator, 'Q')) {
        dlg.TermLn();
        return false;
      }
      continue;
    }
    if (!NodeNumberFits(dlg, n.value)) continue;
    Node* old = net.FindNode(n.value, isPlace);
    if (old != nullptr) {
      dlg.TermText("   exists already! Overwrite (Y/N) ");
      // Any answer but Y keeps the old node and asks for another number. After Y the number is
      // free again, so InputNode can create the node anew, without its former arcs.
      if (dlg.ReadChar() != 'Y') {
        dlg.TermLn();
        continue;
      }
      dlg.TermLn();
      DeleteWithArcs(net, old);
    }
    number = n.value;
    return true;
  }
}

}  // namespace

bool InputNode(Dialogue& dlg, Net& net, bool isPlace) {
  uint32_t number = 0;
  if (!AskNewNodeNumber(dlg, net, isPlace, number)) return true;
  Node* node = net.NewNode(number, isPlace);
  if (isPlace) {
    node->marking = AskDefaultNumber(dlg, "Token load (default = 0): ", 0);
    dlg.TermLn();
  }
  dlg.TermText("Pre-arcs:", true);
  InputArcList(dlg, net, node, true);
  dlg.TermText("Post-arcs:", true);
  // The line is written only if the last post-arc answer carried a number, as in 7Q; after a bare
  // Q nothing is shown.
  if (InputArcList(dlg, net, node, false)) WriteNodeLine(dlg, *node);
  return false;
}

// --- InputSESystem -----------------------------------------------------------

namespace {

// The net number; false when the user left the input.
bool AskNetNumber(Dialogue& dlg, std::string_view prompt, uint32_t& number) {
  for (;;) {
    dlg.TermText(prompt);
    Dialogue::Number n = dlg.ReadNumber();
    if (n.ok) {
      number = n.value;
      return true;
    }
    if (n.terminator == EOL) {
      // Enter alone accepts net number 0, whereas Q, ! or the end of input leaves before anything
      // in the net has been changed.
      number = 0;
      return true;
    }
    if (n.terminator == '!' || IsKey(n.terminator, 'Q')) return false;
  }
}

void InputIsolatedTransitions(Dialogue& dlg, Net& net) {
  dlg.TermText("Give the numbers of transitions without pre- and post-arcs:", true);
  for (;;) {
    dlg.TermText("transition nr. ");
    Dialogue::Number n = dlg.ReadNumber();
    if (n.ok && NodeNumberFits(dlg, n.value)) {
      // Transitions already created by the arcs of the places are refused here, and their arcs
      // stay untouched.
      if (net.FindNode(n.value, false) != nullptr)
        dlg.TermText("   exists already!", true);
      else {
        net.NewNode(n.value, false);
        dlg.TermLn();
      }
    }
    if (IsKey(n.terminator, 'Q')) {
      dlg.TermLn();
      return;
    }
  }
}

void InputPlaceNames(Dialogue& dlg, Net& net, const NetOptions& options) {
  for (Node* p = NextNode(net, true, NoNode); p != nullptr; p = NextNode(net, true, p->number)) {
    dlg.TermText("place nr. ");
    dlg.TermNumber(p->number, 4);
    dlg.TermChar(' ');
    dlg.ReadName(p->name);
    if (options.arcTimed) {
      dlg.TermText("initial clock position = ");
      Dialogue::Number n = dlg.ReadNumber();
      p->icp = n.ok ? n.value : 0;
    }
    dlg.TermLn();
  }
}

// Conditions can refer only to existing places; none is created here. Without a number for the
// multiplicity, 0 is stored. Q ends the list after either number, so 4Q still asks for the
// multiplicity of place 4 first.
void InputConditions(Dialogue& dlg, Net& net, Node* t) {
  for (;;) {
    dlg.TermText("Insert a condition arc from/to place nr> ");
    Dialogue::Number n = dlg.ReadNumber();
    if (n.ok && NodeNumberFits(dlg, n.value)) {
      Node* p = net.FindNode(n.value, true);
      if (p == nullptr) {
        dlg.TermText(" not found", true);
      } else {
        dlg.TermText(" multiplicity: ");
        Dialogue::Number m = dlg.ReadNumber();
        SetCondition(*t, p, m.ok ? m.value : 0);
        dlg.TermLn();
        if (IsKey(m.terminator, 'Q')) return;
      }
    }
    if (IsKey(n.terminator, 'Q')) {
      dlg.TermLn();
      return;
    }
  }
}

void InputSignals(Dialogue& dlg, Net& net, Node* t) {
  for (;;) {
    dlg.TermText("Insert a signal arc from transition nr> ");
    Dialogue::Number n = dlg.ReadNumber();
    // A transition cannot be its own signal source. Unlike a condition's place, an unknown source
    // is created on the spot.
    if (n.ok && NodeNumberFits(dlg, n.value) && n.value != t->number) {
      Node* source = net.FindNode(n.value, false);
      if (source == nullptr) source = net.NewNode(n.value, false);
      ListInsert(source, t->signals);
    }
    dlg.TermLn();
    if (IsKey(n.terminator, 'Q')) return;
  }
}

// Relies on the finished signal list, so it has to run after InputSignals. Two or more sources
// need the question of how they combine; a single one leaves nothing to compose. Any source rules
// out greedy, and with no source and the greediness option off, greedy keeps its earlier value.
void InputSignalMode(Dialogue& dlg, const NetOptions& options, Node* t) {
  const std::size_t sources = t->signals.size();
  t->conjunction = false;
  if (sources >= 2) {
    t->greedy = false;
    t->conjunction = dlg.AskYesNo("Signals composed by conjunction");
  } else if (sources == 1) {
    t->greedy = false;
  } else if (options.greediness) {
    t->greedy = dlg.AskYesNo("Transition to be greedy");
  }
}

void InputTransitionDetails(Dialogue& dlg, Net& net, const NetOptions& options) {
  for (Node* t = NextNode(net, false, NoNode); t != nullptr; t = NextNode(net, false, t->number)) {
    dlg.TermText("transition nr. ");
    dlg.TermNumber(t->number, 4);
    dlg.TermChar(' ');
    dlg.ReadName(t->name);
    if (options.priorities) {
      dlg.TermText(" priority = ");
      Dialogue::Number n = dlg.ReadNumber();
      t->priority = n.ok ? n.value : 0;
    }
    dlg.TermLn();
    InputConditions(dlg, net, t);
    InputSignals(dlg, net, t);
    InputSignalMode(dlg, options, t);
  }
}

void InputSystem(Dialogue& dlg, Net& net, const NetOptions& options) {
  uint32_t number = 0;
  if (!AskNetNumber(dlg, "Input of Signal-Event System nr: ", number)) return;
  net.number = number;
  dlg.TermText("   Net");
  dlg.ReadName(net.name);
  dlg.TermLn();
  // InputNode returns true when the user ends the input, so the loop runs until then.
  while (!InputNode(dlg, net, true)) {
  }
  InputIsolatedTransitions(dlg, net);
  InputPlaceNames(dlg, net, options);
  // Comes after all places have been entered, because conditions accept only places that exist.
  InputTransitionDetails(dlg, net, options);
}

}  // namespace

// Running out of memory while the net grows ends the program as it does when
// a net is read from a file.
void InputSESystem(Dialogue& dlg, Net& net, const NetOptions& options) {
  HaltOnExhaustion(dlg, NodeOverflow, [&] { InputSystem(dlg, net, options); });
}
}  // namespace tirm
