// Change operations on arcs, condition arcs, signal arcs, signal handling
// and greediness.

#include "editor/ChangeOperations.h"

#include "netio/Colours.h"

namespace tirm {

namespace {

// Asks for a multiplicity until one is given (Enter gives 1); false when the
// user answered Q. Multiplicities above 65535 are refused.
bool AskMultiplicity(Dialogue& dlg, std::string_view prompt, uint32_t& multiplicity) {
  for (;;) {
    // A refused number stays in multiplicity until the next answer, so callers may use the value
    // only after true.
    if (!AskNumberOrDefault(dlg, prompt, 1, multiplicity)) return false;
    if (multiplicity <= MaxMultiplicity) return true;
    dlg.TermText(" multiplicity too big", true);
  }
}

// With coloured tokens a transition is written as the number of its coloured node and its position
// there, as in 7;2. Without them, or without an aggregate, its own number is written.
void OutTransitionRef(Editor& ed, const Node& t) {
  const Aggregate* agg = ed.Coloured() ? t.aggregate : nullptr;
  ed.dlg.OutNumber(agg != nullptr ? agg->number : t.number, 1);
  if (agg == nullptr) return;
  ed.dlg.OutChar(';');
  ed.dlg.OutNumberFit(agg->PositionOf(&t), 1);
}

// "Currently transition nr." and the conditions, on the current output.
void WriteConditions(Editor& ed, const Node& t) {
  Dialogue& dlg = ed.dlg;
  dlg.OutText("Currently transition nr.");
  OutTransitionRef(ed, t);
  if (t.conditions.empty()) {
    dlg.OutText(" has no preconditions.");
    dlg.OutLn();
    return;
  }
  dlg.OutText(" has the following preconditions:");
  dlg.OutLn();
  // Each condition ends with a comma, the last one too: place 4 with multiplicity 2 gives "p4:2,
  // ", and colour 1 of coloured place 4 gives "p4;c1:2, ".
  for (const BagCell& cell : t.conditions) {
    dlg.OutChar('p');
    const Aggregate* agg = ed.Coloured() ? cell.node->aggregate : nullptr;
    if (agg != nullptr) {
      dlg.OutNumberFit(agg->number, 1);
      dlg.OutText(";c");
      dlg.OutNumberFit(agg->PositionOf(cell.node), 1);
    } else {
      dlg.OutNumberFit(cell.node->number, 1);
    }
    dlg.OutChar(':');
    dlg.OutNumberFit(cell.count, 1);
    dlg.OutText(", ");
  }
  dlg.OutLn();
}

// The set holds node numbers, not pointers, as NodeSetWriteNodes expects them; null entries in the
// signal list are passed over.
NodeSet SourceSet(const Node& t) {
  NodeSet set;
  for (const Node* source : t.signals) {
    if (source != nullptr) NodeSetIncl(set, source->number);
  }
  return set;
}

// "Currently transition nr." and the signal sources, on the current output.
void WriteSignals(Editor& ed, const Node& t) {
  Dialogue& dlg = ed.dlg;
  dlg.OutText("Currently transition nr.");
  OutTransitionRef(ed, t);
  if (t.signals.empty()) {
    dlg.OutText(" receives no signals.");
  } else {
    dlg.OutText(" receives signals from:");
    NodeSetWriteNodes(dlg, ed.net, ed.Coloured(), false, true, true, SourceSet(t), 3, 0);
  }
  dlg.OutLn();
}

// The TerminalOutput object lives exactly as long as write runs. The same writing functions can so
// serve the terminal inside this call and the current output outside it.
template <class Write>
void OnTerminal(Dialogue& dlg, Write write) {
  TerminalOutput terminal(dlg, false);
  write();
}

// Ends when no condition is left or no place is chosen. RemoveAll takes away the whole arc
// whatever its multiplicity, not a single unit of it.
void DeleteConditions(Editor& ed, Node& t) {
  while (!t.conditions.empty()) {
    ed.dlg.TermText("Delete condition arc from/to ");
    Node* p = ed.PickNode(true);
    ed.dlg.TermLn();
    if (p == nullptr) return;
    BagRemove(t.conditions, p, RemoveAll);
  }
}

void InsertConditions(Editor& ed, Node& t) {
  Dialogue& dlg = ed.dlg;
  dlg.TermText("Insert a condition arc", true);
  for (;;) {
    dlg.TermText("from/to ");
    Node* p = ed.PickNode(true);
    dlg.TermLn();
    if (p == nullptr) return;
    // Refusing to overwrite leads back to the choice of a place and leaves the old arc as it is. Q
    // at the multiplicity ends the whole operation, but arcs set in earlier rounds stay.
    if (BagHas(p, t.conditions) && !dlg.AskYesNo("Overwrite the old condition arc")) continue;
    uint32_t multiplicity = 1;
    const bool given = AskMultiplicity(dlg, "Multiplicity (default = 1): ", multiplicity);
    dlg.TermLn();
    if (!given) return;
    SetCondition(t, p, multiplicity);
  }
}

void DeleteSignals(Editor& ed, Node& t) {
  while (!t.signals.empty()) {
    ed.dlg.TermText("Delete signal arc from ");
    Node* s = ed.PickNode(false);
    ed.dlg.TermLn();
    if (s == nullptr) return;
    ListRemove(s, t.signals);
  }
}

// A transition cannot be its own signal source. The line is not ended before that test, because
// the message continues the line on which the node was chosen.
void InsertSignals(Editor& ed, Node& t) {
  for (;;) {
    ed.dlg.TermText("Insert signal arc from ");
    Node* s = ed.PickNode(false);
    if (s == nullptr) return ed.dlg.TermLn();
    if (s == &t) {
      ed.dlg.TermText(" is useless", true);
      continue;
    }
    ed.dlg.TermLn();
    AddSignalSource(&t, s);
  }
}

}  // namespace

Name StorableName(Name name) {
  std::size_t last = name.size();
  while (last > 0 && name[last - 1] == ' ') --last;
  // Blanks at the end are padding and stay; only those before last are replaced, so "a b" followed
  // by blanks becomes "a_b" with the same blanks. A name of blanks alone gives last = 0 and comes
  // back unchanged.
  for (std::size_t i = 0; i < last; ++i) {
    if (name[i] == ' ') name[i] = '_';
  }
  return name;
}

void ChangeArc(Editor& ed) {
  Dialogue& dlg = ed.dlg;
  dlg.TermText("Insert an Arc:", true);
  // With coloured tokens a whole coloured transition is chosen, and InputArcs asks for its arcs in
  // the chosen direction. The steps below set one arc between two plain nodes.
  if (ed.Coloured()) {
    const NodeChoice t = ed.Pick(false, false);
    dlg.TermLn();
    if (t.aggregateRef == nullptr) return;
    const bool pre = dlg.AskYesNo("insert pre-arcs");
    InputArcs(dlg, ed.net, ed.options, pre, t.aggregate);
    return;
  }
  Node* t = ed.PickNode(false);
  dlg.TermLn();
  if (t == nullptr) return;
  Node* p = ed.PickNode(true);
  dlg.TermLn();
  if (p == nullptr) return;
  uint32_t multiplicity = 1;
  // Nothing has been changed up to here, so Q leaves the net as it was. The direction is asked
  // last and only decides the order of the arguments of SetArc.
  const bool given = AskMultiplicity(dlg, "   multiplicity = ", multiplicity);
  dlg.TermLn();
  if (!given) return;
  if (dlg.AskYesNo("Place to transition")) {
    ed.net.SetArc(p, t, multiplicity);
  } else {
    ed.net.SetArc(t, p, multiplicity);
  }
}

// The conditions are shown on the terminal before and after the change, while the current output
// receives only the final state. Deleting comes before inserting and is not offered when there is
// nothing to delete.
void ChangeConditions(Editor& ed) {
  Dialogue& dlg = ed.dlg;
  dlg.TermText("Changing preconditions of ");
  Node* t = ed.PickNode(false);
  dlg.TermLn();
  if (t == nullptr) return;
  OnTerminal(dlg, [&] { WriteConditions(ed, *t); });
  if (!t->conditions.empty() && dlg.AskYesNo("Delete a precondition")) DeleteConditions(ed, *t);
  if (dlg.AskYesNo("Insert a condition arc")) InsertConditions(ed, *t);
  OnTerminal(dlg, [&] { WriteConditions(ed, *t); });
  WriteConditions(ed, *t);
}

// Runs in the same order as ChangeConditions: show, delete, insert, show again, and then write the
// final state to the current output.
void ChangeSignals(Editor& ed) {
  Dialogue& dlg = ed.dlg;
  dlg.TermText("Changing signals to ");
  Node* t = ed.PickNode(false);
  dlg.TermLn();
  if (t == nullptr) return;
  OnTerminal(dlg, [&] { WriteSignals(ed, *t); });
  if (!t->signals.empty() && dlg.AskYesNo("Delete a signal arc")) DeleteSignals(ed, *t);
  if (dlg.AskYesNo("Insert a signal arc")) InsertSignals(ed, *t);
  OnTerminal(dlg, [&] { WriteSignals(ed, *t); });
  WriteSignals(ed, *t);
}

// The flag matters only where several signals have to be combined, so with none or one the
// operation ends without a question.
void ChangeSignalHandling(Editor& ed) {
  Dialogue& dlg = ed.dlg;
  dlg.TermText("Changing signal handling by ");
  Node* t = ed.PickNode(false);
  dlg.TermLn();
  if (t == nullptr) return;
  if (t->signals.empty()) return dlg.TermText("Transition receives no signals.", true);
  if (t->signals.size() == 1) return dlg.TermText("Transition receives only one signal.", true);
  if (t->conjunction) {
    dlg.TermText("Signals are connected by conjunction.", true);
    if (dlg.AskYesNo("Switch to disjunction")) t->conjunction = false;
  } else {
    dlg.TermText("Signals are connected by disjunction.", true);
    if (dlg.AskYesNo("Switch to conjunction")) t->conjunction = true;
  }
}

// Goes on with further transitions until none is chosen; a refused or declined change returns to
// the choice.
void ChangeGreediness(Editor& ed) {
  Dialogue& dlg = ed.dlg;
  for (;;) {
    dlg.TermText("Changing greedyness of ");
    Node* t = ed.PickNode(false);
    dlg.TermLn();
    if (t == nullptr) return;
    dlg.TermText("Transition is ");
    // A transition with signal sources is reported as forced and its greedy flag is not offered.
    // This keeps a transition from being made greedy while it receives signals.
    if (!t->signals.empty()) {
      dlg.TermText("forced.", true);
      continue;
    }
    dlg.TermText(t->greedy ? "greedy." : "not greedy.", true);
    if (!dlg.AskYesNo("change")) continue;
    t->greedy = !t->greedy;
    // The file keeps one mode letter; the conjunction flag of a transition
    // without sources makes no difference and would be lost behind 'g'.
    if (t->greedy) t->conjunction = false;
  }
}

}  // namespace tirm
