// The information display of the net: the summary of places and transitions,
// the details of black nodes and of coloured nodes.
#include <algorithm>
#include <map>
#include <string>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "net/Net.h"
#include "netio/NetInput.h"

namespace tirm {

// --- net information ---------------------------------------------------------

TerminalOutput::TerminalOutput(Dialogue& dlg, bool paging)
    : dlg_(dlg), paging_(dlg.PagingOn()), wasTerminal_(dlg.RedirectToTerminal(true)) {
  // The old paging state is saved by the initialisers, which run before this body, so the change
  // here cannot overwrite what the destructor puts back.
  dlg_.SetPaging(paging);
}

// Restoring in the destructor covers each way out of the scope, including an early return or an
// exception.
TerminalOutput::~TerminalOutput() {
  dlg_.SetPaging(paging_);
  dlg_.RedirectToTerminal(wasTerminal_);
}

char NetInfoMenu(Dialogue& dlg, Net& net, const NetOptions& options) {
  for (;;) {
    dlg.TermText("Information on the net (\"N\"), the places (\"P\"),", true);
    dlg.TermText("       the transitions (\"T\")  or quit    (\"Q\")? ", true);
    // Upper and lower case count alike, and a key without a meaning here just repeats the
    // question.
    const char key = UpperLetter(static_cast<char>(dlg.ReadKey()));
    if (key == 'N') {
      // The present paging state is passed on unchanged. The object lives only in this branch, so
      // the earlier output is back before the menu is shown again.
      TerminalOutput terminal(dlg, dlg.PagingOn());
      ShowNetInfo(dlg, net, options);
    } else if (key == 'P' || key == 'T') {
      const bool select = dlg.AskYesNo("Select");
      // The fifth argument is true for 'T' only: after the transitions the user is offered the
      // places as well, but not the other way round.
      ShowNodeInfo(dlg, net, options, key == 'P', key == 'T', select);
    } else if (key == 'Q' || key == '@') {
      // The key itself is returned, so that the caller can tell 'Q' from '@'.
      return key;
    }
  }
}

namespace {

// The count and the range are separate facts, as numbers may have gaps: three nodes numbered 2, 5
// and 9 give the count 3 and [2,9]. For a count of 0 the range is left out and first and last are
// ignored.
void WriteRange(Dialogue& dlg, uint32_t count, uint32_t first, uint32_t last) {
  dlg.OutNumber(count, 0);
  if (count == 0) return;
  dlg.OutText("   [");
  dlg.OutNumber(first, 0);
  dlg.OutChar(',');
  dlg.OutNumber(last, 0);
  dlg.OutChar(']');
}

void WriteNodeRange(Dialogue& dlg, Net& net, bool isPlace) {
  Node* head = net.FirstNode(isPlace);
  // An empty list has no last node to take a number from, so it is handled before LastNode is
  // used.
  if (head == nullptr)
    WriteRange(dlg, 0, 0, 0);
  else
    WriteRange(dlg, net.Count(isPlace), head->number, net.LastNode(isPlace)->number);
}

void WriteAggregateRange(Dialogue& dlg, Net& net, bool isPlace) {
  const AggregateList& list = net.Coloured(isPlace);
  if (list.empty())
    WriteRange(dlg, 0, 0, 0);
  else
    WriteRange(dlg, static_cast<uint32_t>(list.size()), list.front()->number, list.back()->number);
}

void WriteKindInfo(Dialogue& dlg, Net& net, const NetOptions& options, bool isPlace) {
  dlg.OutText(isPlace ? "Places:            " : "Transitions:       ");
  if (!options.Coloured()) {
    WriteNodeRange(dlg, net, isPlace);
    dlg.OutLn();
    return;
  }
  // In a coloured net the nodes are the colours, so two lines are needed: first the coloured
  // nodes, which are the aggregates, then the single nodes behind them.
  WriteAggregateRange(dlg, net, isPlace);
  dlg.OutLn();
  dlg.OutText(isPlace ? "Place colours:     " : "Transition colours:");
  WriteNodeRange(dlg, net, isPlace);
  dlg.OutLn();
}

}  // namespace

void ShowNetInfo(Dialogue& dlg, Net& net, const NetOptions& options) {
  dlg.OutLn();
  dlg.OutText("Netnr:  ");
  dlg.OutNumber(net.number, 0);
  dlg.OutText("    Netname: ");
  dlg.WriteName(net.name, false);
  dlg.OutLn();
  WriteKindInfo(dlg, net, options, true);
  WriteKindInfo(dlg, net, options, false);
}

// --- node details ------------------------------------------------------------

void NodeInfoPager::Lines(uint32_t lines) {
  for (uint32_t i = 0; i < lines; ++i) {
    // The pause comes each time the count reaches 21, and the key pressed decides how far the next
    // one is away. Key '3' sets 18, so three more lines pass; '0' sets 12, which gives nine;
    // another key leaves 21 % 20 = 1, which gives twenty.
    if (++count_ < 21) continue;
    const char key = dlg_.PressAKey();
    if (key >= '1' && key <= '9')
      count_ = 21 - static_cast<uint32_t>(key - '0');
    else if (key == '0')
      count_ = 12;
    else
      count_ %= 20;
  }
}

// The line is ended before it is counted, so a pause falls between two complete lines. Code that
// ends its lines by itself has to report them through Lines instead, or the pauses come too late.
void NodeInfoPager::Line() {
  dlg_.OutLn();
  Lines(1);
}

namespace {

// Null past the end lets WriteArcRows walk two lists of different length with one index.
const BagCell* BagAt(const Bag& bag, std::size_t index) {
  return index < bag.size() ? &bag[index] : nullptr;
}

void WriteMultiplicity(Dialogue& dlg, uint32_t weight) {
  if (weight >= 2) {
    dlg.OutChar(':');
    dlg.OutNumber(weight, 4);
  } else {
    // A multiplicity of 1 is left blank. The five blanks match ':' and the four columns of the
    // number, which keeps the columns to the right in place.
    dlg.OutText("     ");
  }
}

void WritePlaceHead(Dialogue& dlg, Net& net, const NetOptions& options, Node& p,
                    NodeInfoPager& pager, ConditionIndex& conditions) {
  dlg.OutText("   load:");
  dlg.OutNumber(p.marking, 3);
  if (options.arcTimed) {
    dlg.OutText("   initime:");
    dlg.OutNumber(p.icp, 3);
  }
  // The users of a place are not stored at the place; they come from the index, which turns the
  // condition lists of the transitions round.
  const ConditionIndex::Users& users = conditions.Of(net, p);
  if (users.empty()) return;
  pager.Line();
  dlg.OutText("serves as condition for: ");
  for (const auto& [t, count] : users) {
    pager.Line();
    dlg.OutText("transition nr. ");
    dlg.OutNumber(t->number, 3);
    dlg.OutChar('.');
    dlg.WriteName(t->name, false);
    dlg.OutText(" with multiplicity:");
    dlg.OutNumber(count, 3);
  }
}

void WriteTransitionHead(Dialogue& dlg, const NetOptions& options, Node& t, NodeInfoPager& pager) {
  // Both texts are 12 characters wide, so the priority starts in the same column whether or not
  // the transition is greedy. The flag is shown only when the greediness option is on.
  dlg.OutText(options.greediness && t.greedy ? "  is greedy." : "            ");
  if (options.priorities) {
    dlg.OutText("   priority:");
    dlg.OutNumber(t.priority, 3);
  } else {
    dlg.OutText("            ");
  }
  if (!t.conditions.empty()) {
    pager.Line();
    dlg.OutText("Conditions:");
    for (const BagCell& c : t.conditions) {
      pager.Line();
      dlg.OutText("place nr. ");
      dlg.OutNumber(c.node->number, 4);
      dlg.OutChar('.');
      dlg.WriteName(c.node->name, false);
      dlg.OutText(" with multiplicity: ");
      dlg.OutNumber(c.count, 0);
    }
  }
  if (!t.signals.empty()) {
    pager.Line();
    dlg.OutText("receives signals from:");
    for (const Node* source : t.signals) {
      pager.Line();
      dlg.OutText("transition nr. ");
      dlg.OutNumber(source->number, 4);
      dlg.OutChar('.');
      dlg.WriteName(source->name, false);
    }
    // The way of combining signals makes a difference only from two sources on, so it is left out
    // for a single one.
    if (t.signals.size() >= 2) {
      pager.Line();
      dlg.OutText("Signals are composed by ");
      dlg.OutText(t.conjunction ? "conjunction." : "disjunction.");
    }
  }
}

void WriteArcRows(Dialogue& dlg, Node& node, NodeInfoPager& pager) {
  // The two lists are independent and merely share rows: the pre-arc and the post-arc on one row
  // have nothing to do with each other. The longer list sets the number of rows.
  const std::size_t rows = std::max(node.preArcs.size(), node.postArcs.size());
  for (std::size_t i = 0; i < rows; ++i) {
    if (const BagCell* pre = BagAt(node.preArcs, i)) {
      dlg.WriteName(pre->node->name, false);
      dlg.OutNumber(pre->node->number, 11);
      WriteMultiplicity(dlg, pre->count);
    } else {
      // Fills the left half when the pre-arcs have run out: 16 columns for a name, 11 for the
      // number and 5 for the multiplicity make 32.
      dlg.OutText(std::string(32, ' '));
    }
    if (const BagCell* post = BagAt(node.postArcs, i)) {
      dlg.OutNumber(post->node->number, 17);
      WriteMultiplicity(dlg, post->count);
      dlg.OutChar(' ');
      dlg.WriteName(post->node->name, false);
    }
    pager.Line();
  }
}

}  // namespace

const ConditionIndex::Users& ConditionIndex::Of(const Net& net, const Node& place) {
  // The index is built on the first call, in one pass over the transitions, so showing many places
  // does not search the conditions again for each. It keeps pointers to nodes and does not notice
  // later changes, so it must not outlive a change of the net.
  if (!built_) {
    for (const Node* t : net.Transitions())
      for (const BagCell& cell : t->conditions) users_[cell.node].emplace_back(t, cell.count);
    built_ = true;
  }
  // The result is a reference, so a place that serves no condition needs an empty list that
  // outlives the call.
  static const Users none;
  auto at = users_.find(&place);
  return at == users_.end() ? none : at->second;
}

void ShowBlackNode(Dialogue& dlg, Net& net, const NetOptions& options, Node& node,
                   NodeInfoPager& pager, ConditionIndex& conditions) {
  // Ends whatever line is open. After an earlier node, whose last arc row is already ended, this
  // leaves a blank line between the two.
  pager.Line();
  dlg.OutText(KindPrompt(node.isPlace));
  dlg.OutNumber(node.number, 6);
  dlg.OutChar('.');
  dlg.WriteName(node.name, false);
  if (node.isPlace)
    WritePlaceHead(dlg, net, options, node, pager, conditions);
  else
    WriteTransitionHead(dlg, options, node, pager);
  pager.Line();
  dlg.OutText(std::string(73, '-'));
  pager.Line();
  // The 7 letters and 9 blanks fill the 16 columns of a name, so that the headings stand above the
  // columns of WriteArcRows.
  dlg.OutText("PREname");
  dlg.OutText(std::string(9, ' '));
  dlg.OutText("         nr: mlt               nr: mlt   POSTname");
  pager.Line();
  WriteArcRows(dlg, node, pager);
}

namespace {

bool HasNodes(Net& net, const NetOptions& options, bool isPlace) {
  // With coloured tokens only aggregates count, so a net whose nodes belong to no coloured node is
  // reported as having none.
  if (options.Coloured()) return !net.Coloured(isPlace).empty();
  return net.FirstNode(isPlace) != nullptr;
}

// Shows the node (or coloured node) with that number; false when unknown.
bool ShowNumbered(Dialogue& dlg, Net& net, const NetOptions& options, bool isPlace, uint32_t number,
                  NodeInfoPager& pager, ConditionIndex& conditions) {
  // A number outside the range of node numbers is turned away before the search for a black node.
  // Numbers of coloured nodes are not held to that range here and go straight to FindAggregate.
  if (!Net::ValidNumber(number) && !options.Coloured()) return false;
  if (options.Coloured()) {
    Aggregate* agg = net.FindAggregate(isPlace, number);
    if (agg == nullptr) return false;
    ShowColouredNode(dlg, net, *agg, isPlace, pager);
    return true;
  }
  Node* node = net.FindNode(number, isPlace);
  if (node == nullptr) return false;
  ShowBlackNode(dlg, net, options, *node, pager, conditions);
  return true;
}

void ShowSelected(Dialogue& dlg, Net& net, const NetOptions& options, bool isPlace,
                  NodeInfoPager& pager, ConditionIndex& conditions) {
  for (;;) {
    dlg.TermText(isPlace ? "place> " : "trans> ");
    Dialogue::Number n = dlg.ReadNumber();
    // The number is dealt with before its terminator is tested, so "7Q" shows node 7 and then ends
    // the selection.
    if (n.ok && !ShowNumbered(dlg, net, options, isPlace, n.value, pager, conditions))
      dlg.TermText("   not found", true);
    if (IsKey(n.terminator, 'Q') || n.terminator == '@') return;
  }
}

void ShowAll(Dialogue& dlg, Net& net, const NetOptions& options, bool isPlace, NodeInfoPager& pager,
             ConditionIndex& conditions) {
  if (options.Coloured()) {
    for (const auto& a : net.Coloured(isPlace)) {
      ShowColouredNode(dlg, net, *a, isPlace, pager);
      // An interrupt is looked for only between nodes, so a node that has been started is shown to
      // its end.
      if (dlg.UserInterrupt()) break;
    }
  } else {
    // The walk goes by number: NoNode asks for the first node, and each further step for the one
    // after the number just shown.
    for (Node* n = NextNode(net, isPlace, NoNode); n != nullptr;
         n = NextNode(net, isPlace, n->number)) {
      ShowBlackNode(dlg, net, options, *n, pager, conditions);
      if (dlg.UserInterrupt()) break;
    }
  }
  dlg.OutLn();
}

void ShowKind(Dialogue& dlg, Net& net, const NetOptions& options, bool isPlace, bool select) {
  if (!HasNodes(net, options, isPlace)) {
    dlg.TermText(isPlace ? "No places present!" : "No transitions present!", true);
    return;
  }
  // From here to the end of the function the output goes to the terminal with paging on. The
  // message above does not need this, as it is written to the terminal directly.
  TerminalOutput terminal(dlg, true);
  // One pager serves all nodes of this display, so its line count runs on from node to node. The
  // condition index is new for each display and therefore reflects the net as it is now.
  NodeInfoPager pager(dlg);
  ConditionIndex conditions;
  if (select)
    ShowSelected(dlg, net, options, isPlace, pager, conditions);
  else
    ShowAll(dlg, net, options, isPlace, pager, conditions);
}

}  // namespace

void ShowNodeInfo(Dialogue& dlg, Net& net, const NetOptions& options, bool isPlace, bool thenOffer,
                  bool select) {
  ShowKind(dlg, net, options, isPlace, select);
  // By now ShowKind has restored the earlier output and paging. The places get their own question
  // about selecting, independent of the choice made for the transitions.
  if (thenOffer && dlg.AskYesNo("Show the places too")) {
    const bool selectPlaces = dlg.AskYesNo("Select");
    ShowKind(dlg, net, options, true, selectPlaces);
  }
}

// --- coloured node details ---------------------------------------------------

namespace {

void WriteColourList(Dialogue& dlg, const Aggregate& agg, NodeInfoPager& pager) {
  pager.Line();
  dlg.OutText("Colours (");
  dlg.OutNumber(agg.MemberCount(), 0);
  dlg.OutText("): ");
  // The column is tracked by hand for the wrapping below: "Colours (" and "): " take 9 + 3 = 12
  // columns, and the digits of the count are added.
  uint32_t column = 12 + Dialogue::NumberWidth(agg.MemberCount()) - 1;
  bool first = true;
  for (const Node* member : agg.members) {
    if (member == nullptr) continue;
    const std::string name = TrimmedName(member->name);
    if (!first) {
      dlg.OutText(", ");
      column += 2;
      // Tested only from the second name on, after the comma has been written, so a comma may end
      // a line but a continuation line never begins with one. A name longer than the line is not
      // split.
      if (column + name.size() > dlg.LineLength()) {
        pager.Line();
        dlg.OutText(std::string(13, ' '));
        column = 13;
      }
    }
    dlg.OutText(name);
    column += static_cast<uint32_t>(name.size());
    first = false;
  }
}

void WriteColourRef(Dialogue& dlg, uint32_t index, const Name& name) {
  dlg.OutNumberFit(index, 1);
  dlg.OutChar('.');
  dlg.WriteName(name, false);
}

void WriteColouredMarking(Dialogue& dlg, const Aggregate& agg, NodeInfoPager& pager) {
  pager.Line();
  dlg.OutText("Marking:     ");
  bool any = false;
  // Colours without tokens are skipped but keep their position: 2 tokens on colour 1 (red) and 3
  // on colour 3 (blue) give the terms 2*[1.red] and 3*[3.blue], joined by '+'. If no colour has
  // tokens the sum is shown as "zero".
  for (uint32_t i = 1; i <= agg.MemberCount(); ++i) {
    const Node* member = agg.members[i - 1];
    if (member == nullptr || member->marking == 0) continue;
    if (any) dlg.OutText(" +");
    dlg.OutNumber(member->marking, 0);
    dlg.OutText("*[");
    dlg.OutNumberFit(i, 1);
    dlg.OutChar('.');
    dlg.OutText(TrimmedName(member->name));
    dlg.OutChar(']');
    any = true;
  }
  if (!any) dlg.OutText("zero");
}

void WriteColouredConditions(Dialogue& dlg, Net& net, const Aggregate& agg, NodeInfoPager& pager) {
  bool any = false;
  for (uint32_t i = 1; i <= agg.MemberCount(); ++i) {
    const Node* member = agg.members[i - 1];
    if (member == nullptr || member->conditions.empty()) continue;
    pager.Line();
    dlg.OutText("Condition arcs exist at colour");
    dlg.OutNumber(i, 1);
    dlg.OutChar('.');
    dlg.WriteName(member->name, false);
    dlg.OutText(" from/to place;color:");
    for (const BagCell& cell : member->conditions) {
      // The condition names a single place node, which is translated back into its coloured place
      // and the colour position there. If no aggregate is found, number 0 and an empty name are
      // shown.
      const ColourRef ref = net.FindColour(true, cell.node->number);
      pager.Line();
      dlg.OutNumber(ref.aggregate ? ref.aggregate->number : 0, 4);
      dlg.OutChar('.');
      dlg.WriteName(ref.aggregate ? ref.aggregate->name : MakeName(""), false);
      dlg.OutChar(';');
      WriteColourRef(dlg, ref.colour, cell.node->name);
      dlg.OutChar(';');
      dlg.OutText("    multiplicity: ");
      dlg.OutNumber(cell.count, 0);
    }
    any = true;
  }
  if (!any) {
    pager.Line();
    dlg.OutText("There are no condition arcs.");
  }
}

void WriteColouredSignals(Dialogue& dlg, Net& net, const Aggregate& agg, NodeInfoPager& pager) {
  bool any = false;
  for (uint32_t i = 1; i <= agg.MemberCount(); ++i) {
    const Node* member = agg.members[i - 1];
    if (member == nullptr || member->signals.empty()) continue;
    pager.Line();
    dlg.OutText("Signal arcs to colour");
    dlg.OutNumber(i, 1);
    dlg.OutChar('.');
    dlg.WriteName(member->name, false);
    dlg.OutText(" come from transition;color:");
    NodeSet sources;
    // The sources are gathered as a set of numbers because NodeSetWriteNodes takes a set; the
    // order of the signal list plays no part in the display.
    for (const Node* source : member->signals) NodeSetIncl(sources, source->number);
    NodeSetWriteNodes(dlg, net, true, false, true, true, sources, 4, 0);
    // NodeSetWriteNodes is not given the pager, so a line is counted for it here without writing
    // one.
    pager.Lines(1);
    if (member->signals.size() >= 2) {
      pager.Line();
      dlg.OutText("     Signal processing mode is ");
      dlg.OutText(member->conjunction ? "conjunction." : "disjunction.");
    }
    any = true;
  }
  if (!any) {
    pager.Line();
    dlg.OutText("There are no incoming signal arcs.");
  }
}

// The arcs between one colour of a neighbouring coloured node and the colours
// of the shown node: (multiplicity, colour index of the shown node).
struct NeighbourColour {
  const Aggregate* aggregate;
  uint32_t colour;
  // Kept for its name, which WriteColouredArcs shows next to the colour position.
  const Node* node;
  std::vector<std::pair<uint32_t, uint32_t>> terms;
};

// Colour positions of the members of the aggregates met, each aggregate
// indexed once, so that large colour sets are shown in linear time.
class ColourPositions {
 public:
  uint32_t Of(const Node* node) {
    const Aggregate* agg = node->aggregate;
    if (indexed_.insert(agg).second) {
      for (uint32_t i = 0; i < agg->MemberCount(); ++i)
        if (agg->members[i] != nullptr) position_.emplace(agg->members[i], i + 1);
    }
    auto at = position_.find(node);
    return at == position_.end() ? 0 : at->second;
  }

 private:
  std::unordered_set<const Aggregate*> indexed_;
  std::unordered_map<const Node*, uint32_t> position_;
};

// Grouped by neighbour (ascending number) and colour; the terms of a group
// keep the order of the shown node's colours. One sort, so a coloured node
// with many colours and arcs is shown in n log n.
std::vector<NeighbourColour> CollectNeighbours(const Aggregate& agg, bool pre) {
  // One arc with its sort keys. The arcs of all colours are first laid out in a flat list, then
  // sorted so that those to the same neighbour colour stand together, and finally cut into groups.
  struct Arc {
    const Aggregate* aggregate;
    uint32_t colour;
    const Node* node;
    uint32_t weight, shown;
  };
  std::vector<Arc> arcs;
  for (uint32_t s = 1; s <= agg.MemberCount(); ++s) {
    const Node* shown = agg.members[s - 1];
    if (shown == nullptr) continue;
    for (const BagCell& cell : pre ? shown->preArcs : shown->postArcs) {
      const Aggregate* other = cell.node->aggregate;
      // An arc to a node that belongs to no aggregate has no coloured neighbour to be listed under
      // and is left out.
      if (other != nullptr)
        arcs.push_back({other, other->PositionOf(cell.node), cell.node, cell.count, s});
    }
  }
  // The sort has to be stable: the arcs were added by ascending colour of the shown node, and the
  // comparison does not look at that colour, so only stability keeps the terms in order.
  std::stable_sort(arcs.begin(), arcs.end(), [](const Arc& a, const Arc& b) {
    if (a.aggregate->number != b.aggregate->number)
      return a.aggregate->number < b.aggregate->number;
    // Should two aggregates carry the same number, their addresses decide, so that their arcs do
    // not mix. std::less gives a total order even for pointers to unrelated objects.
    if (a.aggregate != b.aggregate) return std::less<const Aggregate*>()(a.aggregate, b.aggregate);
    return a.colour < b.colour;
  });
  std::vector<NeighbourColour> found;
  for (const Arc& arc : arcs) {
    // Comparing with the last group is enough because the list is sorted. If colour 1 has an arc
    // of weight 2 and colour 2 one of weight 1 to the same neighbour colour, one group results,
    // with the terms (2, 1) and (1, 2).
    if (found.empty() || found.back().aggregate != arc.aggregate ||
        found.back().colour != arc.colour)
      found.push_back({arc.aggregate, arc.colour, arc.node, {}});
    found.back().terms.emplace_back(arc.weight, arc.shown);
  }
  return found;
}

void WriteArcTerms(Dialogue& dlg, const Aggregate& agg, const NeighbourColour& n,
                   NodeInfoPager& pager) {
  dlg.OutChar(':');
  // The column after the head of the line: 22 for the coloured node, then a one-digit colour
  // position, '.', a name of 16 and ':' make 41.
  uint32_t column = 41;
  bool first = true;
  for (const auto& [weight, s] : n.terms) {
    if (!first) {
      dlg.OutText(" +");
      column += 2;
      // Keeps 28 columns free for the next term, enough for a five-digit position and a full name:
      // 3 + 2 + 5 + 1 + 16 + 1. With a line length of 80 the line is therefore broken once the
      // column is beyond 52.
      if (column > dlg.LineLength() - 28) {
        pager.Line();
        dlg.OutText(std::string(41, ' '));
        column = 41;
      }
    }
    // The member cannot be null here, since CollectNeighbours takes arcs only from members that
    // exist.
    const std::string name = TrimmedName(agg.members[s - 1]->name);
    dlg.OutNumber(weight, 3);
    dlg.OutText("*[");
    dlg.OutNumberFit(s, 1);
    dlg.OutChar('.');
    dlg.OutText(name);
    dlg.OutChar(']');
    // Adds up the parts just written: weight, "*[", position, '.', name and ']'. A one-digit
    // colour named red takes 3 + 2 + 1 + 1 + 3 + 1 = 11 columns.
    column += 3 + 2 + Dialogue::NumberWidth(s) - 1 + 1 + static_cast<uint32_t>(name.size()) + 1;
    first = false;
  }
}

void WriteColouredArcs(Dialogue& dlg, const Aggregate& agg, bool isPlace, bool pre,
                       NodeInfoPager& pager) {
  pager.Line();
  dlg.OutText(pre ? "PRE-" : "POST-");
  dlg.OutText(isPlace ? "transitions:" : "places:");
  const Aggregate* current = nullptr;
  for (const NeighbourColour& n : CollectNeighbours(agg, pre)) {
    pager.Line();
    // Groups of one neighbour follow each other, so its number and name are written once. The
    // later lines get 22 blanks instead, for the number (4), '.', the name (16) and ';'.
    if (n.aggregate != current) {
      dlg.OutNumber(n.aggregate->number, 4);
      dlg.OutChar('.');
      dlg.WriteName(n.aggregate->name, false);
      dlg.OutChar(';');
      current = n.aggregate;
    } else {
      dlg.OutText(std::string(22, ' '));
    }
    WriteColourRef(dlg, n.colour, n.node->name);
    // Multiplicities and colours of the shown node appear on the side of the places only; a
    // transition just lists the place colours it is joined with.
    if (isPlace) WriteArcTerms(dlg, agg, n, pager);
  }
}

}  // namespace

void ShowColouredNode(Dialogue& dlg, Net& net, Aggregate& agg, bool isPlace, NodeInfoPager& pager) {
  pager.Line();
  dlg.OutText(isPlace ? "Place:      " : "Transition: ");
  dlg.OutNumber(agg.number, 2);
  dlg.OutChar('.');
  dlg.WriteName(agg.name, false);
  WriteColourList(dlg, agg, pager);
  if (isPlace) {
    WriteColouredMarking(dlg, agg, pager);
  } else {
    WriteColouredConditions(dlg, net, agg, pager);
    WriteColouredSignals(dlg, net, agg, pager);
  }
  WriteColouredArcs(dlg, agg, isPlace, true, pager);
  WriteColouredArcs(dlg, agg, isPlace, false, pager);
  // Closes the last arc line, which WriteColouredArcs leaves open. As the next coloured node
  // begins with a Line of its own, a blank line separates the two.
  pager.Line();
}

}  // namespace tirm
