// Merging two nodes and doubling nodes.

#include "editor/Composition.h"

#include <algorithm>

namespace tirm {

namespace {

// Node numbers are tested against this bound before they are cast to NodeNumber.
constexpr uint32_t LargestNodeNumber = 65535;

// Moves every condition arc on place removed to place kept.
void MoveConditions(Net& net, Node* removed, Node* kept) {
  for (Node* t : net.Transitions()) {
    if (!BagHas(removed, t->conditions)) continue;
    // The count has to be read first, because the removal takes the whole condition on the old
    // place away.
    const uint32_t count = BagCount(removed, t->conditions);
    BagRemove(t->conditions, removed, RemoveAll);
    BagAdd(t->conditions, kept, count);
  }
}

// Every transition that receives signals from removed receives them from
// kept instead (kept does not become its own source).
void MoveSignalSource(Net& net, Node* removed, Node* kept) {
  for (Node* t : net.Transitions()) {
    // The removed transition is passed over, since FuseNodes deletes it right after these values
    // are fused.
    if (t == removed || !ListHas(removed, t->signals)) continue;
    ListRemove(removed, t->signals);
    if (t != kept) {
      ListInsert(kept, t->signals);
      t->greedy = false;
    }
    // A single remaining source has nothing to be connected with, so the conjunction flag is
    // cleared.
    if (t->signals.size() < 2) t->conjunction = false;
  }
}

// Has to run while removed still exists, as it reads its values and redirects the conditions or
// signals that refer to it. Tokens of places are added, staying at the largest value; of two
// transition priorities the higher one wins. The clock positions of places are added only in
// arc-timed nets.
void FuseValues(Editor& ed, Node* kept, Node* removed) {
  if (kept->isPlace) {
    kept->marking = SaturatedSum(kept->marking, removed->marking);
    kept->savedMarking = SaturatedSum(kept->savedMarking, removed->savedMarking);
    if (ed.options.arcTimed) kept->icp = SaturatedSum(kept->icp, removed->icp);
    MoveConditions(ed.net, removed, kept);
    return;
  }
  kept->priority = std::max(kept->priority, removed->priority);
  for (const BagCell& cell : removed->conditions) BagAdd(kept->conditions, cell.node, cell.count);
  ListUnion(kept->signals, removed->signals);
  // If one of the two transitions signalled the other, the united list now names one of them. Both
  // are taken out, so that the fused transition does not signal itself and keeps no pointer to the
  // deleted node.
  ListRemove(kept, kept->signals);
  ListRemove(removed, kept->signals);
  MoveSignalSource(ed.net, removed, kept);
  if (!kept->signals.empty()) kept->greedy = false;
}

// Only the last three digits of the number fit at the end of the 16 characters: node 12045 gives
// "duplicate____045", the same name as node 45. Duplicate names are therefore not unique.
Name DuplicateName(uint32_t number) {
  Name name = MakeName("duplicate_______");
  name[13] = static_cast<char>('0' + number / 100 % 10);
  name[14] = static_cast<char>('0' + number / 10 % 10);
  name[15] = static_cast<char>('0' + number % 10);
  return name;
}

// The duplicate of a node under a free number: its values, pre- and
// post-arcs, and for a transition its signal sources and conditions.
Node* Duplicate(Net& net, const Node& node, NodeNumber number) {
  Node* copy = CopyNodeValues(net, node, number);
  copy->name = DuplicateName(node.number);
  copy->greedy = false;
  // Arcs are entered through SetArc because both of their nodes list them, whereas signals and
  // conditions are plain lists of the transition. Lists held by other transitions stay as they
  // are: a doubled place is not added to their conditions, nor a doubled transition to their
  // signal sources.
  for (const BagCell& cell : node.preArcs) net.SetArc(cell.node, copy, cell.count);
  for (const BagCell& cell : node.postArcs) net.SetArc(copy, cell.node, cell.count);
  if (!node.isPlace) {
    copy->signals = node.signals;
    copy->conditions = node.conditions;
  }
  return copy;
}

// The node chosen for doubling, or the coloured node; false for none.
struct Original {
  Node* node = nullptr;
  Aggregate* aggregate = nullptr;
  // One of the two pointers has to be set; DoubleNode makes sure of that before it asks for the
  // number.
  uint32_t Number() const { return aggregate ? aggregate->number : node->number; }
};

// With coloured tokens the number is that of a coloured node and is compared only with those. The
// bound for the single nodes is then tested in DoubleColoured.
bool NumberFree(const Editor& ed, bool isPlace, uint32_t number) {
  if (ed.Coloured()) return ed.net.FindAggregate(isPlace, number) == nullptr;
  return number <= LargestNodeNumber && ed.net.FindNode(number, isPlace) == nullptr;
}

// "Duplicate node number = " until a free number; false for Q.
bool AskFreeNumber(Editor& ed, bool isPlace, uint32_t& number) {
  for (;;) {
    ed.dlg.TermText("Duplicate node number = ");
    const Dialogue::Number n = ed.dlg.ReadNumber();
    if (n.ok && NumberFree(ed, isPlace, n.value)) {
      ed.dlg.TermLn();
      number = n.value;
      return true;
    }
    // An answer that is neither a number nor Q just brings the question again.
    if (n.ok) {
      ed.dlg.TermText(" is not free!", true);
    } else if (IsKey(n.terminator, 'Q')) {
      ed.dlg.TermLn();
      return false;
    }
  }
}

// Doubles every colour under the next numbers above the highest node number.
bool DoubleColoured(Editor& ed, bool isPlace, Aggregate& agg, uint32_t number) {
  uint32_t next = ed.net.LargestNumber(isPlace) + 1;
  // Tested before anything is created, so a refusal leaves the net unchanged. With 65530 as the
  // highest number, five colours take 65531 to 65535 and fit, while six do not.
  if (next + agg.MemberCount() - 1 > LargestNodeNumber) {
    ed.dlg.TermText(" node numbers end at 65535; nothing doubled", true);
    return false;
  }
  auto copy = Net::NewAggregate(number, 0);
  copy->name = DuplicateName(agg.number);
  for (Node* member : agg.members) {
    if (member == nullptr) continue;
    copy->members.push_back(Duplicate(ed.net, *member, static_cast<NodeNumber>(next++)));
  }
  Aggregate* inserted = ed.net.InsertAggregate(isPlace, std::move(copy));
  // The copies were made without an aggregate. The pointers back can be set only through the
  // inserted one, since copy was moved into the net.
  for (Node* member : inserted->members) member->aggregate = inserted;
  return true;
}

// Other keys are ignored without an echo. A key of 0 counts as Q, so the loop ends there instead
// of asking for ever.
char AskDoubleKind(Dialogue& dlg) {
  dlg.TermText("Double a place (P), a transition (T) or quit (Q) ? ");
  for (;;) {
    const char key = UpperLetter(static_cast<char>(dlg.ReadKey()));
    if (key == 'P' || key == 'T' || key == 'Q' || key == 0) {
      dlg.TermChar(key == 0 ? 'Q' : key);
      dlg.TermLn();
      return key == 0 ? 'Q' : key;
    }
  }
}

}  // namespace

uint32_t SaturatedSum(uint32_t a, uint32_t b) {
  // Comparing with the largest value minus b avoids an overflow in the test itself: for 4294967290
  // and 10 the limit is 4294967285, so the result is 4294967295.
  return a > 0xFFFFFFFFu - b ? 0xFFFFFFFFu : a + b;
}

// The aggregate pointer is not set either; in a coloured net the caller has to attach the copy.
Node* CopyNodeValues(Net& target, const Node& node, NodeNumber number) {
  Node* copy = target.NewNode(number, node.isPlace);
  copy->name = node.name;
  copy->marking = node.marking;
  copy->savedMarking = node.savedMarking;
  copy->icp = node.icp;
  copy->savedIcp = node.savedIcp;
  copy->priority = node.priority;
  copy->conjunction = node.conjunction;
  copy->greedy = node.greedy;
  return copy;
}

Node* FuseNodes(Editor& ed, Node* a, Node* b) {
  if (a->isPlace != b->isPlace) {
    ed.dlg.TermText("error1", true);
    return nullptr;
  }
  if (a == b) {
    ed.dlg.TermText("error2", true);
    return nullptr;
  }
  Node* kept = a->number < b->number ? a : b;
  Node* removed = kept == a ? b : a;
  Net& net = ed.net;
  const Bag pre = removed->preArcs;
  const Bag post = removed->postArcs;
  // SetArc sets the weight rather than adding to it, so the weight already at the kept node is
  // added here: arcs of 2 and 3 from the same neighbour become one of 5.
  for (const BagCell& cell : pre)
    net.SetArc(cell.node, kept, SaturatedSum(cell.count, net.ArcWeight(cell.node, kept)));
  for (const BagCell& cell : post)
    net.SetArc(kept, cell.node, SaturatedSum(cell.count, net.ArcWeight(kept, cell.node)));
  FuseValues(ed, kept, removed);
  net.DeleteNode(removed);
  return kept;
}

void MergeNodes(Editor& ed) {
  Dialogue& dlg = ed.dlg;
  const bool places = dlg.AskYesNo("Merge two places");
  dlg.TermText("merge ");
  const NodeChoice a = ed.Pick(places, false);
  if (!a.Found()) return dlg.TermLn();
  dlg.TermText(" with ");
  const NodeChoice b = ed.Pick(places, false);
  dlg.TermLn();
  if (!b.Found()) return;
  const bool coloured = ed.Coloured();
  if (coloured ? a.aggregateRef == b.aggregateRef : a.nodeRef == b.nodeRef) {
    return dlg.TermText("Sorry, selfmerge impossible!", true);
  }
  dlg.OutText("Merge ");
  dlg.OutText(KindPrefix(places));
  dlg.OutNumberFit(coloured ? a.aggregate : a.node, 1);
  dlg.OutText(" with ");
  dlg.OutNumberFit(coloured ? b.aggregate : b.node, 1);
  dlg.OutChar('.');
  dlg.OutLn();
  if (!coloured) {
    FuseNodes(ed, a.nodeRef, b.nodeRef);
    return;
  }
  Aggregate* kept = a.aggregateRef;
  Aggregate* other = b.aggregateRef;
  // The coloured node with more colours is kept, so each position of the other one exists in it
  // too. With five and two colours, the first two positions are fused and the other three stay as
  // they are.
  if (other->MemberCount() > kept->MemberCount()) std::swap(kept, other);
  for (uint32_t i = 0; i < other->MemberCount(); ++i) {
    Node* x = kept->members[i];
    Node* y = other->members[i];
    if (x == nullptr || y == nullptr) continue;
    Node* fused = FuseNodes(ed, x, y);
    if (fused == nullptr) continue;
    // FuseNodes keeps the node with the lower number, which may come from either side. The entry
    // and the pointer back are therefore set anew, before the other aggregate is removed.
    kept->members[i] = fused;
    fused->aggregate = kept;
  }
  ed.net.RemoveAggregate(places, other);
}

void DoubleNode(Editor& ed) {
  Dialogue& dlg = ed.dlg;
  for (;;) {
    const char kind = AskDoubleKind(dlg);
    if (kind == 'Q') return;
    const bool isPlace = kind == 'P';
    const NodeChoice choice = ed.Pick(isPlace, false);
    dlg.TermLn();
    Original original{choice.nodeRef, choice.aggregateRef};
    if (original.node == nullptr && original.aggregate == nullptr) continue;
    uint32_t number = 0;
    if (!AskFreeNumber(ed, isPlace, number)) return;
    if (original.aggregate != nullptr) {
      // A refused doubling leads back to the first question without a report, whereas Q at the
      // number ends the operation.
      if (!DoubleColoured(ed, isPlace, *original.aggregate, number)) continue;
    } else {
      Duplicate(ed.net, *original.node, static_cast<NodeNumber>(number));
    }
    dlg.OutText(KindPrefix(isPlace));
    dlg.OutNumberFit(original.Number(), 1);
    dlg.OutText(" doubled by ");
    dlg.OutText(KindPrefix(isPlace));
    dlg.OutNumberFit(number, 1);
    dlg.OutLn();
  }
}

}  // namespace tirm
