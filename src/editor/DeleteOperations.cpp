// Deleting nodes, colours, the arcs of a coloured node and isolated nodes.

#include "editor/DeleteOperations.h"

#include <algorithm>

namespace tirm {

namespace {

// The kind of node meant: the only kind present, or asked.
bool AskKind(Editor& ed, std::string_view question) {
  // A net without transitions answers true at once, so an empty net also counts as "place"; the
  // question is put only when both kinds are present.
  if (!ed.HasTransitions()) return true;
  if (!ed.HasPlaces()) return false;
  return ed.dlg.AskYesNo(question);
}

// Slots in members can be null, so the size of the vector is no measure of the colours left. Note
// and DeleteColour compare against this count to recognise the last colour.
uint32_t LiveMembers(const Aggregate& agg) {
  return static_cast<uint32_t>(
      std::count_if(agg.members.begin(), agg.members.end(), [](Node* m) { return m != nullptr; }));
}

void BothNumber(Dialogue& dlg, uint32_t value) {
  dlg.TermNumber(value, 0);
  dlg.OutNumberFit(value, 1);
}

// "Place 3 deleted." for a coloured node left without colours.
void ColouredNodeDeleted(Dialogue& dlg, bool isPlace, uint32_t number) {
  dlg.BothText(KindPrefix(isPlace), false);
  BothNumber(dlg, number);
  dlg.BothText(" deleted.", true);
}

// "Place 3;2.name" of a colour, on the current output.
void WriteColour(Dialogue& dlg, bool isPlace, const Aggregate& agg, uint32_t position,
                 const Node& node) {
  dlg.OutText(KindPrefix(isPlace));
  dlg.OutNumberFit(agg.number, 1);
  dlg.OutChar(';');
  dlg.OutNumberFit(position, 1);
  dlg.OutChar('.');
  dlg.WriteName(node.name, false);
}

void WriteBlackDeleted(Dialogue& dlg, const Node& node) {
  dlg.OutText(KindPrefix(node.isPlace));
  dlg.OutNumberFit(node.number, 1);
  dlg.OutChar('.');
  dlg.WriteName(node.name, false);
  dlg.OutText(" deleted.");
  dlg.OutLn();
}

// Isolated nodes of one kind: deleted with their messages; the count.
uint32_t DeleteIsolatedOfKind(Editor& ed, bool isPlace, const NodeSet& referenced) {
  // Nodes are only noted inside the loop and deleted by Commit after it, so the list being walked
  // does not change underneath the iteration.
  NodeRemoval removal(ed.net);
  uint32_t count = 0;
  for (Node* node : ed.net.Nodes(isPlace)) {
    // Conditions and signals are stored at the transition that uses them, so a node's own lists do
    // not show that it is used elsewhere; referenced supplies that half. A transition must also
    // receive no signals itself, a test that is skipped for places.
    const bool isolated = node->preArcs.empty() && node->postArcs.empty() &&
                          NodeSetHas(referenced, node->number) == false &&
                          (isPlace || node->signals.empty());
    if (!isolated) continue;
    ++count;
    Aggregate* agg = ed.Coloured() ? node->aggregate : nullptr;
    if (agg == nullptr) {
      WriteBlackDeleted(ed.dlg, *node);
      removal.Note(node);
      continue;
    }
    // The position shown allows for colours already noted: if colours 2 and 3 of a coloured node
    // are both isolated, each is reported as position 2, since 3 has moved up by then.
    WriteColour(ed.dlg, isPlace, *agg, removal.CurrentPosition(node), *node);
    ed.dlg.OutText(" deleted");
    ed.dlg.OutLn();
    // Note answers true for the last colour only, so the line for the whole coloured node appears
    // once, after its last colour. The coloured node still exists here because Commit has not run.
    if (removal.Note(node)) ColouredNodeDeleted(ed.dlg, isPlace, agg->number);
  }
  removal.Commit();
  ed.dlg.TermNumber(count, 0);
  ed.dlg.TermText(isPlace ? " isolated place" : " isolated transition");
  ed.dlg.TermText(ed.Coloured() ? " colours" : "s");
  ed.dlg.TermText(" deleted.", true);
  return count;
}

}  // namespace

// --- NodeRemoval

uint32_t NodeRemoval::CurrentPosition(const Node* node) {
  Aggregate* agg = node->aggregate;
  // Positions count from 1, so 0 marks a node that belongs to no coloured node.
  if (agg == nullptr) return 0;
  const uint32_t position = agg->PositionOf(node);
  auto at = removed_.find(agg);
  if (at == removed_.end()) return position;
  // Subtracts the number of noted positions below this one. With 1 and 4 noted, position 5 gives 5
  // - 2 = 3. The binary search relies on Note keeping the vector sorted.
  const auto& gone = at->second;
  return position -
         static_cast<uint32_t>(std::lower_bound(gone.begin(), gone.end(), position) - gone.begin());
}

bool NodeRemoval::Note(Node* node) {
  NodeSet& kind = node->isPlace ? places_ : transitions_;
  // A second note of the same node changes nothing and returns false, so neither the node list nor
  // the positions get duplicates.
  if (NodeSetHas(kind, node->number)) return false;
  NodeSetIncl(kind, node->number);
  nodes_.push_back(node);
  Aggregate* agg = node->aggregate;
  if (agg == nullptr) return false;
  auto& gone = removed_[agg];
  const uint32_t position = agg->PositionOf(node);
  gone.insert(std::lower_bound(gone.begin(), gone.end(), position), position);
  // Members stay untouched until Commit, so the live count still includes the noted colours;
  // equality means that every one of them is noted.
  return gone.size() == LiveMembers(*agg);
}

bool NodeRemoval::Noted(const Node* node) const {
  return NodeSetHas(node->isPlace ? places_ : transitions_, node->number);
}

void NodeRemoval::Commit() {
  for (auto& [agg, gone] : removed_) {
    // The kind has to be found before the erase, which may leave no member to ask. If the first
    // slot is null, the lookup among the places decides; comparing pointers rather than numbers
    // keeps a transition with the same number from being taken for a place.
    const bool isPlace = !agg->members.empty() && agg->members.front() != nullptr
                             ? agg->members.front()->isPlace
                             : net_.FindAggregate(true, agg->number) == agg;
    // Drops empty slots along with the noted members. This must come before DeleteNodes, because
    // Noted reads the kind and number from the node itself.
    std::erase_if(agg->members, [this](Node* m) {
      if (m == nullptr || !Noted(m)) return m == nullptr;
      m->aggregate = nullptr;
      return true;
    });
    if (agg->members.empty()) net_.RemoveAggregate(isPlace, agg);
  }
  // Everything is emptied, so the object can collect a new batch and Noted no longer answers for
  // numbers of deleted nodes.
  removed_.clear();
  net_.DeleteNodes(nodes_);
  nodes_.clear();
  NodeSetRelease(places_);
  NodeSetRelease(transitions_);
}

// --- the operations

bool DeleteColour(Editor& ed, bool isPlace, Aggregate* agg, uint32_t position) {
  // The caller must pass a position from 1 to MemberCount; it is not checked here.
  Node* node = agg->members[position - 1];
  if (node != nullptr) {
    WriteColour(ed.dlg, isPlace, *agg, position, *node);
    NodeRemoval removal(ed.net);
    removal.Note(node);
    // Number and last are read before Commit, which may remove the coloured node that they come
    // from.
    const uint32_t number = agg->number;
    const bool last = LiveMembers(*agg) == 1;
    removal.Commit();
    ed.dlg.OutText(" deleted");
    ed.dlg.OutLn();
    if (last) ColouredNodeDeleted(ed.dlg, isPlace, number);
    return last;
  }
  // An empty slot has no node in the net, so it is simply taken out without a message. If it was
  // the last slot, the coloured node goes too and the result is true.
  agg->members.erase(agg->members.begin() + (position - 1));
  if (!agg->members.empty()) return false;
  ed.net.RemoveAggregate(isPlace, agg);
  return true;
}

void DeleteNodeDialogue(Editor& ed) {
  const bool isPlace = AskKind(ed, "Delete a place");
  const NodeChoice choice = ed.Pick(isPlace, false);
  ed.dlg.TermLn();
  if (!ed.Coloured()) {
    Node* node = choice.nodeRef;
    if (node == nullptr) return;
    // The message comes before DeleteNode because it reads the number and name from the node.
    ed.dlg.OutText(KindPrefix(isPlace));
    ed.dlg.OutNumber(node->number, 3);
    ed.dlg.OutChar('.');
    ed.dlg.WriteName(node->name, false);
    ed.dlg.OutText(" deleted.");
    ed.dlg.OutLn();
    ed.net.DeleteNode(node);
    return;
  }
  Aggregate* agg = choice.aggregateRef;
  if (agg == nullptr) return;
  for (uint32_t position = agg->MemberCount(); position >= 1; --position) {
    // True means that the coloured node has been removed, so the loop must end before agg is used
    // again.
    if (DeleteColour(ed, isPlace, agg, position)) return;
  }
}

void DeleteColours(Editor& ed) {
  Dialogue& dlg = ed.dlg;
  const bool isPlace = AskKind(ed, "Delete place colours");
  Aggregate* agg = ed.Pick(isPlace, false).aggregateRef;
  dlg.TermLn();
  if (agg == nullptr) return;
  const uint32_t n = agg->MemberCount();
  // Finds the smallest k from 2 up with k * k >= n, so the question about the diagonal comes only
  // for square counts such as 4, 9 or 16, and not for a single colour.
  uint32_t k = 2;
  while (k * k < n) ++k;
  if (k * k == n && dlg.AskYesNo("Delete the diagonal")) {
    // Steps of k + 1 from n lead exactly to 1: for n = 9 and k = 3 the positions are 9, 5 and 1.
    // The test against k + 1 returns before the unsigned subtraction could wrap.
    for (uint32_t position = n; position >= 1 && position <= n; position -= k + 1) {
      if (DeleteColour(ed, isPlace, agg, position) || position <= k + 1) return;
    }
    return;
  }
  // The loop header has no step; each branch that goes on lowers position itself.
  for (uint32_t position = n; position >= 1;) {
    const Node* member = agg->members[position - 1];
    dlg.TermText("Delete");
    dlg.TermNumber(position, 2);
    dlg.TermChar('.');
    if (member != nullptr) dlg.WriteName(member->name, true);
    dlg.TermText(" ? ");
    // Y deletes, 0 jumps ten colours down, and Q or a zero character stops. Any other key counts
    // as N.
    const char key = UpperLetter(static_cast<char>(dlg.ReadKey()));
    if (key == 'Y') {
      dlg.TermChar('Y');
      dlg.TermLn();
      if (DeleteColour(ed, isPlace, agg, position)) return;
      --position;
    } else if (key == 'Q' || key == 0) {
      dlg.TermChar('Q');
      dlg.TermLn();
      return;
    } else if (key == '0') {
      dlg.TermChar('0');
      dlg.TermLn();
      // Guards the unsigned subtraction: 25 goes on at 15, 10 becomes 0 and ends the loop, and
      // anything below 10 returns here.
      if (position < 10) return;
      position -= 10;
    } else {
      dlg.TermChar('N');
      dlg.TermLn();
      --position;
    }
  }
}

void DeleteNodeArcs(Editor& ed) {
  Dialogue& dlg = ed.dlg;
  const bool input = dlg.AskYesNo("Delete all INPUT-arcs");
  const bool isPlace = dlg.AskYesNo("of a PLACE");
  Aggregate* agg = ed.Pick(isPlace, false).aggregateRef;
  dlg.TermLn();
  if (agg == nullptr) return;
  for (Node* member : agg->members) {
    if (member == nullptr) continue;
    // Works on a copy, because SetArc with multiplicity 0 changes the arcs of the member while the
    // loop is running.
    const Bag arcs = input ? member->preArcs : member->postArcs;
    for (const BagCell& cell : arcs) {
      // SetArc takes the start of the arc first, so an input arc runs from the neighbour to the
      // member and an output arc the other way.
      if (input) {
        ed.net.SetArc(cell.node, member, 0);
      } else {
        ed.net.SetArc(member, cell.node, 0);
      }
    }
  }
  dlg.OutText("All ");
  dlg.OutText(input ? "in" : "out");
  dlg.OutText("put-arcs of ");
  dlg.OutText(KindPrefix(isPlace));
  dlg.OutNumberFit(agg->number, 1);
  dlg.OutText(" have been deleted.");
  dlg.OutLn();
}

void DeleteIsolatedNodes(Editor& ed) {
  ed.dlg.OutText("Delete isolated nodes:");
  ed.dlg.OutLn();
  // Two sets are needed because they hold bare numbers, and a place and a transition may share
  // one. Both are filled before anything is deleted.
  NodeSet conditionPlaces, signalSources;
  for (const Node* t : ed.net.Transitions()) {
    for (const BagCell& cell : t->conditions) NodeSetIncl(conditionPlaces, cell.node->number);
    for (const Node* s : t->signals) {
      if (s != nullptr) NodeSetIncl(signalSources, s->number);
    }
  }
  DeleteIsolatedOfKind(ed, true, conditionPlaces);
  DeleteIsolatedOfKind(ed, false, signalSources);
  if (ed.Empty()) ed.dlg.BothText("Sorry, the net has been deleted totally.", true);
}

}  // namespace tirm
