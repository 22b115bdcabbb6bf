// Changing numbers (of the net, of single nodes, of all nodes of a kind) and
// names (of the net, its nodes and colours).

#include <algorithm>
#include <vector>

#include "editor/ChangeOperations.h"

namespace tirm {

namespace {

// Bounds node numbers; coloured nodes have their own numbers, which may go beyond it.
constexpr uint32_t LargestNodeNumber = 65535;

// A key among the valid ones; 0 when the user left with Q.
char AskChoice(Dialogue& dlg, std::string_view valid) {
  // Keys outside the valid set are ignored without an echo, and lower case counts as upper. Q is
  // tested first, so it can never serve as a menu choice.
  for (;;) {
    const char key = UpperLetter(static_cast<char>(dlg.ReadKey()));
    if (key == 'Q' || key == 0) {
      dlg.TermLn();
      return 0;
    }
    if (valid.find(key) != std::string_view::npos) {
      dlg.TermChar(key);
      dlg.TermLn();
      return key;
    }
  }
}

// --- numbers

uint32_t HighestNumber(const Editor& ed, bool isPlace) {
  // In a coloured net the numbers the user sees are those of the coloured nodes, not of their
  // members. The last entry is the highest as long as the list stays sorted.
  if (!ed.Coloured()) return ed.net.LargestNumber(isPlace);
  const AggregateList& list = ed.net.Coloured(isPlace);
  return list.empty() ? 0 : list.back()->number;
}

// Searches the same numbering as HighestNumber, so the two can be used together.
bool NumberUsed(const Editor& ed, bool isPlace, uint32_t number) {
  if (ed.Coloured()) return ed.net.FindAggregate(isPlace, number) != nullptr;
  return ed.net.FindNode(number, isPlace) != nullptr;
}

void ChangeNetNumber(Editor& ed) {
  Dialogue& dlg = ed.dlg;
  dlg.TermText("Old netnumber = ");
  dlg.TermNumber(ed.net.number, 5);
  dlg.TermLn();
  dlg.TermText("New netnumber = ");
  const Dialogue::Number n = dlg.ReadNumber();
  dlg.TermLn();
  // Unreadable input leaves the number alone; every number that was read is accepted.
  if (!n.ok) return;
  ed.net.number = n.value;
  dlg.OutText("New netnumber = ");
  dlg.OutNumber(n.value, 5);
  dlg.OutLn();
}

void ShowFreeNumbers(Editor& ed, bool isPlace) {
  Dialogue& dlg = ed.dlg;
  // coloured node numbers may be large: the list stops where node numbers end
  const uint32_t highest = std::min<uint32_t>(HighestNumber(ed, isPlace), LargestNodeNumber);
  NodeSet free;
  // Going one past the highest shows the first number of the open end, which the dots then
  // continue: with 1, 2 and 4 used the list is 3, 5. Number 0 is not offered, and RenumberOne
  // refuses it.
  for (uint32_t n = 1; n <= highest + 1; ++n) {
    if (!NumberUsed(ed, isPlace, n)) NodeSetIncl(free, n);
  }
  dlg.TermText("Free numbers:");
  {
    TerminalOutput terminal(dlg, false);
    NodeSetWrite(dlg, free, 0, 0);
  }
  dlg.TermText("...", true);
}

void RenumberOne(Editor& ed, bool isPlace) {
  Dialogue& dlg = ed.dlg;
  ShowFreeNumbers(ed, isPlace);
  dlg.TermText("Old ");
  const NodeChoice old = ed.Pick(isPlace, false);
  dlg.TermLn();
  // The pointer also tells whether the picked node exists: it stays null when the choice holds
  // neither a coloured node nor a plain one.
  const Name* name =
      old.aggregateRef ? &old.aggregateRef->name : (old.nodeRef ? &old.nodeRef->name : nullptr);
  if (name == nullptr) return dlg.TermText(" Old nodenumber does not exist", true);
  dlg.TermText("   New node nr. = ");
  const Dialogue::Number n = dlg.ReadNumber();
  dlg.TermLn();
  // Only plain nets are held to 65535, because their number is narrowed to NodeNumber further
  // down.
  const bool fits = ed.Coloured() || n.value <= LargestNodeNumber;
  // The node's own present number counts as used, so entering it again is refused as well.
  if (!n.ok || n.value == 0 || !fits || NumberUsed(ed, isPlace, n.value)) {
    return dlg.TermText("New nodenumber is not free", true);
  }
  dlg.OutText(KindPrefix(isPlace));
  dlg.OutNumberFit(ed.Coloured() ? old.aggregate : old.node, 1);
  dlg.OutChar('.');
  dlg.WriteName(*name, false);
  if (ed.Coloured()) {
    old.aggregateRef->number = n.value;
    // HighestNumber reads the last entry of this list, so a changed number requires the order to
    // be restored at once.
    ed.net.ResortAggregates(isPlace);
  } else {
    ed.net.RenumberNode(old.nodeRef, static_cast<NodeNumber>(n.value));
  }
  dlg.OutText(":  new node number = ");
  dlg.OutNumberFit(n.value, 1);
  dlg.OutLn();
}

void AddSpan(Editor& ed, bool isPlace) {
  Dialogue& dlg = ed.dlg;
  Dialogue::Number span;
  // Asks again after unreadable input until a number arrives or Q ends it without a change.
  for (;;) {
    dlg.TermText("span = ");
    span = dlg.ReadNumber();
    dlg.TermLn();
    if (span.ok) break;
    if (IsKey(span.terminator, 'Q')) return;
  }
  const uint64_t limit = ed.Coloured() ? 0xFFFFFFFFull : LargestNodeNumber;
  // The sum is formed in 64 bits, since two 32-bit values could wrap and slip under the limit. In
  // a plain net with highest number 65530 a span of 5 is accepted and 6 is refused. Testing the
  // highest number covers all the lower ones.
  if (uint64_t{HighestNumber(ed, isPlace)} + span.value > limit) {
    return dlg.TermText(" numbers would pass their largest value; nothing changed", true);
  }
  if (ed.Coloured()) {
    // Raising each number by the same amount keeps the order, so no resorting is needed. The
    // member nodes keep their own numbers.
    for (const auto& agg : ed.net.Coloured(isPlace)) agg->number += span.value;
  } else {
    ed.net.RenumberNodes(isPlace, [&](const Node& node) {
      return static_cast<NodeNumber>(node.number + span.value);
    });
  }
  dlg.OutText(KindPrefix(isPlace));
  dlg.OutText("numbers raised by ");
  dlg.OutNumberFit(span.value, 1);
  dlg.OutLn();
}

void WriteRenumbering(Dialogue& dlg, uint32_t old, const Name& name, uint32_t now) {
  dlg.OutNumberFit(old, 4);
  dlg.OutChar('.');
  dlg.WriteName(name, false);
  dlg.OutNumberFit(now, 4);
  dlg.OutLn();
}

// The members of the coloured nodes get 1, 2, ... in the order of the
// coloured nodes and their colours; nodes that are no colour follow.
void RenumberColouredFromOne(Editor& ed, bool isPlace) {
  // Indexed by old number. If coloured node 4 has members 7 and 2, coloured node 9 has members 2
  // and 5, and node 3 is no colour, then 7, 2, 5, 3 become 1, 2, 3, 4, and the coloured nodes
  // become 1 and 2.
  std::vector<NodeNumber> newNumber(LargestNodeNumber + 1, 0);
  std::vector<bool> given(LargestNodeNumber + 1, false);
  uint32_t next = 1;
  uint32_t aggregateNumber = 1;
  for (const auto& agg : ed.net.Coloured(isPlace)) {
    WriteRenumbering(ed.dlg, agg->number, agg->name, aggregateNumber);
    // Numbers are handed out in list order, so the list stays ascending without a resort.
    agg->number = aggregateNumber++;
    for (const Node* member : agg->members) {
      // A node listed under several coloured nodes keeps the number from its first appearance; a
      // second one would leave a gap.
      if (member == nullptr || given[member->number]) continue;
      given[member->number] = true;
      newNumber[member->number] = static_cast<NodeNumber>(next++);
    }
  }
  for (const Node* node : ed.net.Nodes(isPlace)) {
    if (!given[node->number]) newNumber[node->number] = static_cast<NodeNumber>(next++);
  }
  // The nodes are renumbered only now, because both loops above look up the tables by old number.
  ed.net.RenumberNodes(isPlace, [&](const Node& node) { return newNumber[node.number]; });
}

void RenumberFromOne(Editor& ed, bool isPlace) {
  Dialogue& dlg = ed.dlg;
  dlg.OutText(KindPrefix(isPlace));
  dlg.OutText("renumbering:");
  dlg.OutLn();
  dlg.OutText(" old.name             new");
  dlg.OutLn();
  // Both branches share the heading, but the coloured one lists coloured nodes and not their
  // members.
  if (ed.Coloured()) return RenumberColouredFromOne(ed, isPlace);
  std::vector<NodeNumber> newNumber(LargestNodeNumber + 1, 0);
  uint32_t next = 1;
  // Gaps close in the order the net lists its nodes: 3, 8, 20 become 1, 2, 3. Each line is written
  // while the node still has its old number.
  for (const Node* node : ed.net.Nodes(isPlace)) {
    WriteRenumbering(dlg, node->number, node->name, next);
    newNumber[node->number] = static_cast<NodeNumber>(next++);
  }
  ed.net.RenumberNodes(isPlace, [&](const Node& node) { return newNumber[node.number]; });
}

// --- names

void ChangeNetName(Editor& ed) {
  Dialogue& dlg = ed.dlg;
  dlg.OutText("old netname: ");
  dlg.WriteName(ed.net.name, false);
  dlg.TermText("Net");
  // Input goes to a copy that starts as the old name, and the net receives only the result of
  // StorableName.
  Name name = ed.net.name;
  dlg.ReadName(name);
  dlg.TermLn();
  ed.net.name = StorableName(name);
  dlg.OutText("    new netname: ");
  dlg.WriteName(ed.net.name, false);
  dlg.OutLn();
}

// With colour set, the name belongs to a member node of a coloured net. Without it, the name is
// that of the coloured node, or of the node itself in a plain net.
void ChangeNodeName(Editor& ed, bool isPlace, bool colour) {
  Dialogue& dlg = ed.dlg;
  const NodeChoice choice = ed.Pick(isPlace, colour);
  dlg.TermLn();
  Name* name = nullptr;
  if (colour || !ed.Coloured()) {
    if (choice.nodeRef != nullptr) name = &choice.nodeRef->name;
  } else if (choice.aggregateRef != nullptr) {
    name = &choice.aggregateRef->name;
  }
  // Nothing has been written to the output yet, so a failed pick leaves no trace there.
  if (name == nullptr) return;
  dlg.OutText(isPlace ? "place " : "transition ");
  if (colour) {
    // nodeRef cannot be null here: with colour set, name was taken from it, and a null name has
    // already returned.
    OutNodeRef(dlg, *choice.nodeRef, true, false);
  } else {
    dlg.OutNumberFit(ed.Coloured() ? choice.aggregate : choice.node, 1);
  }
  dlg.OutText("  new name: ");
  Name typed = *name;
  dlg.ReadName(typed);
  dlg.TermLn();
  *name = StorableName(typed);
  dlg.WriteName(*name, false);
  dlg.OutLn();
}

}  // namespace

void ChangeNumbers(Editor& ed) {
  Dialogue& dlg = ed.dlg;
  const bool places = ed.HasPlaces();
  const bool transitions = ed.HasTransitions();
  // The valid keys grow along with the menu, so the handlers for places or transitions are reached
  // only when the net has such nodes.
  std::string valid = "N";
  dlg.TermText("Do You want to", true);
  dlg.TermText("change the net number..............................N", true);
  if (places) {
    dlg.TermText("change a place number..............................P", true);
    dlg.TermText("add a span to all place numbers....................A", true);
    dlg.TermText("renumber the places starting with 1................R", true);
    valid += "PAR";
  }
  if (transitions) {
    dlg.TermText("change a transition number.........................T", true);
    dlg.TermText("add a span to all transition numbers...............S", true);
    dlg.TermText("renumber the transitions starting with 1...........F ? ");
    valid += "TSF";
  }
  const char choice = AskChoice(dlg, valid);
  switch (choice) {
    case 'N':
      return ChangeNetNumber(ed);
    case 'P':
    case 'T':
      // Single renumberings repeat until the user agrees to exit, with the free numbers listed
      // anew each round; the other choices run once.
      do {
        RenumberOne(ed, choice == 'P');
      } while (!dlg.AskYesNo("exit"));
      return;
    case 'A':
      return AddSpan(ed, true);
    case 'S':
      return AddSpan(ed, false);
    case 'R':
      return RenumberFromOne(ed, true);
    case 'F':
      return RenumberFromOne(ed, false);
    default:
      return;
  }
}

void ChangeNames(Editor& ed) {
  Dialogue& dlg = ed.dlg;
  const bool places = ed.HasPlaces();
  const bool transitions = ed.HasTransitions();
  std::string valid = "N";
  dlg.TermText("Do You want to change the name of", true);
  dlg.TermText("the net.....................................N", true);
  if (places) {
    dlg.TermText("a place.....................................P", true);
    valid += 'P';
  }
  if (transitions) {
    dlg.TermText("a transition................................T", true);
    valid += 'T';
  }
  if (ed.Coloured()) {
    dlg.TermText("a place colour..............................C", true);
    dlg.TermText("a transition colour.........................F", true);
    // A colour key is accepted only together with nodes of its kind.
    if (places) valid += 'C';
    if (transitions) valid += 'F';
  }
  dlg.TermText(" ? > ");
  // A 0 from leaving with Q falls to the default and changes nothing.
  switch (AskChoice(dlg, valid)) {
    case 'N':
      return ChangeNetName(ed);
    case 'P':
      return ChangeNodeName(ed, true, false);
    case 'T':
      return ChangeNodeName(ed, false, false);
    case 'C':
      return ChangeNodeName(ed, true, true);
    case 'F':
      return ChangeNodeName(ed, false, true);
    default:
      return;
  }
}

}  // namespace tirm
