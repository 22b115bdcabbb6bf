// Merging the current net with a second net read from a file: at the common
// nodes (by number or by name) for black tokens, as a disjoint union for
// coloured nets. The current net stays unchanged when the merge is refused.

#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "editor/Composition.h"
#include "netio/NetFile.h"

namespace tirm {

namespace {

// Number 65535 is itself valid, so tables indexed directly by node number below have
// LargestNodeNumber + 1 entries.
constexpr uint32_t LargestNodeNumber = 65535;

// Stops at the first name already in the set; a net without nodes of this kind passes.
bool UniqueNames(const Net& net, bool isPlace) {
  std::unordered_set<std::string> names;
  for (const Node* node : net.Nodes(isPlace)) {
    if (!names.insert(NameText(node->name)).second) return false;
  }
  return true;
}

// Places and transitions are tested apart, so a place may share its name with a transition. A name
// found in both nets is no obstacle either: that is the match a merge by names looks for.
bool AllNamesUnique(const Net& a, const Net& b) {
  return UniqueNames(a, true) && UniqueNames(a, false) && UniqueNames(b, true) &&
         UniqueNames(b, false);
}

// The second net's nodes of a kind take the numbers of the first net's nodes
// of equal name; the others get numbers above both nets' highest. False
// (nothing changed) when those would pass 65535.
bool RenumberByNames(const Net& first, Net& second, bool isPlace) {
  // Relies on AllNamesUnique having passed: with a repeated name the last node would overwrite the
  // earlier one here, and two nodes of the second net could end up with one number.
  std::unordered_map<std::string, NodeNumber> numberOf;
  for (const Node* node : first.Nodes(isPlace)) numberOf[NameText(node->name)] = node->number;
  // Starting above both maxima keeps fresh numbers clear of every number in either net. With
  // highest numbers 5 and 8, the unmatched nodes get 9, 10 and so on. The 32-bit type lets 65535 +
  // 1 become 65536 instead of wrapping to 0, so the limit test below can see it.
  uint32_t next = std::max(first.LargestNumber(isPlace), second.LargestNumber(isPlace)) + 1;
  std::vector<NodeNumber> newNumber(LargestNodeNumber + 1, 0);
  for (const Node* node : second.Nodes(isPlace)) {
    auto at = numberOf.find(NameText(node->name));
    if (at != numberOf.end()) {
      newNumber[node->number] = at->second;
    } else if (next > LargestNodeNumber) {
      // Reached only when an unmatched node needs a number, so nets whose nodes all match by name
      // still merge with 65535 in use.
      return false;
    } else {
      newNumber[node->number] = static_cast<NodeNumber>(next++);
    }
  }
  // The table is indexed by old number and filled completely before any node changes.
  return second.RenumberNodes(isPlace, [&](const Node& node) { return newNumber[node.number]; });
}

// A common transition whose signal compositions cannot be joined; null when
// there is none.
const Node* TransitionConflict(const Net& first, const Net& second) {
  // With fewer than two signals on either side there is nothing to contradict, so differing
  // conjunction flags matter only when both transitions have at least two. The node returned
  // belongs to the first net.
  for (const Node* t : first.Transitions()) {
    const Node* u = second.FindNode(t->number, false);
    if (u != nullptr && t->conjunction != u->conjunction && t->signals.size() >= 2 &&
        u->signals.size() >= 2)
      return t;
  }
  return nullptr;
}

// The number and name are written once for the terminal and once for the output, while BothText
// serves both in one call; the last, empty text ends the line.
void ReportConflict(Dialogue& dlg, const Node& t, bool byNames) {
  dlg.BothText("Cannot merge transitions", false);
  dlg.TermNumber(t.number, 3);
  dlg.OutNumber(t.number, 3);
  dlg.BothText(".", false);
  if (byNames) {
    dlg.WriteName(t.name, true);
    dlg.WriteName(t.name, false);
  }
  dlg.BothText("", true);
}

// The first net's node fused into the merged net's node of its number, or
// copied there.
Node* JoinNode(Editor& ed, Net& merged, const Node& node) {
  // The lookup is by number alone. For a merge by names, RenumberByNames has already given
  // matching nodes equal numbers, so both ways of merging share this code.
  Node* into = merged.FindNode(node.number, node.isPlace);
  if (into == nullptr) return CopyNodeValues(merged, node, node.number);
  if (node.isPlace) {
    // Tokens of fused places add up, as 2 and 3 give 5; the saturated sum stops at the largest
    // value instead of wrapping.
    into->marking = SaturatedSum(into->marking, node.marking);
    into->savedMarking = SaturatedSum(into->savedMarking, node.savedMarking);
    if (ed.options.arcTimed) into->icp = SaturatedSum(into->icp, node.icp);
  } else {
    into->priority = std::max(into->priority, node.priority);
    // A first-net transition with fewer than two signals leaves the flag already in the merged
    // node. If both have two or more, TransitionConflict has made sure that the flags agree.
    if (node.signals.size() >= 2) into->conjunction = node.conjunction;
  }
  return into;
}

// Adds the first net into the merged one (which holds the second net).
void JoinNets(Editor& ed, const Net& first, Net& merged) {
  // These tables lead from a first-net number to the node in the merged net. They are filled for
  // both kinds before any arc is drawn, because an arc needs both of its ends.
  std::vector<Node*> places(LargestNodeNumber + 1, nullptr);
  std::vector<Node*> transitions(LargestNodeNumber + 1, nullptr);
  for (const Node* p : first.Places()) places[p->number] = JoinNode(ed, merged, *p);
  for (const Node* t : first.Transitions()) transitions[t->number] = JoinNode(ed, merged, *t);
  // Walking only the places' arc lists meets each arc once; walking the transitions' lists as well
  // would double the weights.
  for (const Node* p : first.Places()) {
    Node* to = places[p->number];
    for (const BagCell& cell : p->preArcs) {
      Node* from = transitions[cell.node->number];
      // An arc present in both nets gets the sum of its weights, so 2 and 3 become 5.
      merged.SetArc(from, to, SaturatedSum(cell.count, merged.ArcWeight(from, to)));
    }
    for (const BagCell& cell : p->postArcs) {
      Node* t = transitions[cell.node->number];
      merged.SetArc(to, t, SaturatedSum(cell.count, merged.ArcWeight(to, t)));
    }
  }
  for (const Node* t : first.Transitions()) {
    Node* into = transitions[t->number];
    for (const BagCell& cell : t->conditions)
      BagAdd(into->conditions, places[cell.node->number], cell.count);
    for (const Node* s : t->signals) {
      if (s != nullptr) AddSignalSource(into, transitions[s->number]);
    }
  }
}

// All the work is done on the local second net, and ed.net is replaced only in the last step. Each
// early return therefore leaves the current net as it was.
void MergeBlackNets(Editor& ed) {
  Dialogue& dlg = ed.dlg;
  dlg.BothText("Merge the current net with a second one at the common nodes.", true);
  Net second;
  dlg.TermText("Second net ");
  // A second net that could not be read, or none, leaves the net as it is.
  if (!ReadNet(dlg, second, ed.options, CatPetriNet) || second.Empty()) return;
  bool byNames = false;
  // The question is put only if names are unique in both nets; otherwise, or on a no, nodes are
  // matched by number.
  if (AllNamesUnique(ed.net, second) && dlg.AskYesNo("Merge by names")) {
    byNames = true;
    dlg.OutText("We merge by names.");
    dlg.OutLn();
    // If the transitions fail after the places were renumbered, only the second net is half
    // changed, and it is dropped on return.
    if (!RenumberByNames(ed.net, second, true) || !RenumberByNames(ed.net, second, false)) {
      return dlg.TermText(" node numbers end at 65535; the nets are not merged", true);
    }
  }
  // Must come after the renumbering, which decides which transitions are common, and before
  // JoinNets, which fuses without checking again.
  if (const Node* t = TransitionConflict(ed.net, second)) return ReportConflict(dlg, *t, byNames);
  JoinNets(ed, ed.net, second);
  ed.net = std::move(second);
}

// --- coloured nets: the disjoint union

struct Shifts {
  // Amounts added to the second net's numbers, separately for nodes and coloured nodes of each
  // kind.
  uint32_t place = 0, transition = 0, colouredPlace = 0, colouredTransition = 0;
};

// With highest 7, a second net starting at 1 is shifted by 7, so 1 becomes 8. If it starts at 0
// the shift is 8, because 0 + 7 would collide with the existing 7.
uint32_t ShiftOf(uint32_t highest, bool startsAtZero) {
  return highest + (startsAtZero ? 1 : 0);
}

// Tests node numbers before anything is copied: 60000 shifted by 6000 gives 66000 and is refused.
bool ShiftsFit(const Net& second, const Shifts& s) {
  return second.LargestNumber(true) + s.place <= LargestNodeNumber &&
         second.LargestNumber(false) + s.transition <= LargestNodeNumber;
}

// Writes straight into the current net, so ShiftsFit must have succeeded first. Nodes come first,
// then arcs, conditions and signals, then coloured nodes, each step using the tables from old
// number to copy.
void CopyShifted(Net& net, const Net& second, const Shifts& s) {
  std::vector<Node*> places(LargestNodeNumber + 1, nullptr);
  std::vector<Node*> transitions(LargestNodeNumber + 1, nullptr);
  for (const Node* p : second.Places())
    places[p->number] = CopyNodeValues(net, *p, static_cast<NodeNumber>(p->number + s.place));
  for (const Node* t : second.Transitions())
    transitions[t->number] =
        CopyNodeValues(net, *t, static_cast<NodeNumber>(t->number + s.transition));
  for (const Node* p : second.Places()) {
    // Weights are set and not summed, as the copies are new nodes without arcs.
    for (const BagCell& cell : p->preArcs)
      net.SetArc(transitions[cell.node->number], places[p->number], cell.count);
    for (const BagCell& cell : p->postArcs)
      net.SetArc(places[p->number], transitions[cell.node->number], cell.count);
  }
  for (const Node* t : second.Transitions()) {
    Node* copy = transitions[t->number];
    for (const BagCell& cell : t->conditions)
      BagAdd(copy->conditions, places[cell.node->number], cell.count);
    for (const Node* source : t->signals) {
      if (source != nullptr) ListInsert(transitions[source->number], copy->signals);
    }
  }
  for (bool isPlace : {true, false}) {
    const std::vector<Node*>& map = isPlace ? places : transitions;
    const uint32_t shift = isPlace ? s.colouredPlace : s.colouredTransition;
    for (const auto& agg : second.Coloured(isPlace)) {
      auto copy = Net::NewAggregate(agg->number + shift, 0);
      copy->name = agg->name;
      for (const Node* member : agg->members) {
        // Empty member entries are dropped; the others keep their order.
        if (member != nullptr) copy->members.push_back(map[member->number]);
      }
      Aggregate* inserted = net.InsertAggregate(isPlace, std::move(copy));
      // The back pointers are set from the inserted aggregate, since ownership of copy has moved
      // into the net.
      for (Node* member : inserted->members) member->aggregate = inserted;
    }
  }
}

// Takes the last entry as the highest, so the list must be sorted by ascending number; the next
// function relies on the same order.
uint32_t HighestAggregate(const Net& net, bool isPlace) {
  const AggregateList& list = net.Coloured(isPlace);
  return list.empty() ? 0 : list.back()->number;
}

bool AggregateStartsAtZero(const Net& net, bool isPlace) {
  const AggregateList& list = net.Coloured(isPlace);
  return !list.empty() && list.front()->number == 0;
}

void MergeColouredNets(Editor& ed) {
  Dialogue& dlg = ed.dlg;
  dlg.TermText("Sorry, not implemented for coloured nets.", true);
  if (!dlg.AskYesNo("Form the disjoint union of the current net with a second one")) return;
  Net second;
  dlg.TermText("Second net ");
  if (!ReadNet(dlg, second, ed.options, CatColnet) || second.Empty()) return;
  Net& net = ed.net;
  Shifts s;
  // The shifts come from both nets, so they can be worked out only after the second has been read.
  s.place = ShiftOf(net.LargestNumber(true), second.FindNode(0, true) != nullptr);
  s.transition = ShiftOf(net.LargestNumber(false), second.FindNode(0, false) != nullptr);
  s.colouredPlace = ShiftOf(HighestAggregate(net, true), AggregateStartsAtZero(second, true));
  s.colouredTransition =
      ShiftOf(HighestAggregate(net, false), AggregateStartsAtZero(second, false));
  if (!ShiftsFit(second, s)) {
    return dlg.TermText(" node numbers end at 65535; the nets are not joined", true);
  }
  CopyShifted(net, second, s);
}

}  // namespace

// Coloured nets never have nodes fused; they are only placed side by side.
void MergeNets(Editor& ed) {
  if (ed.Coloured()) {
    MergeColouredNets(ed);
  } else {
    MergeBlackNets(ed);
  }
}

}  // namespace tirm
