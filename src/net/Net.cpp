// The net: nodes in rings, arcs on both ends, aggregates, signal closure.
// The operations that talk to the dialogue live in NetDialogue.cpp.

#include "net/Net.h"

#include <algorithm>
#include <bit>

namespace tirm {

namespace {

// Stores nodes by number in one table per kind, and keeps a ring, a number set and a count in step
// with that table for ordered walks and quick lookups. Arcs, conditions, signals and aggregates
// refer to nodes by plain pointer, so deletion first strips these references and then frees the
// node. Renumbering leaves the pointers alone, but must rebuild the ring and re-sort bags and
// lists that are ordered by number. Set functions at the end work on numbers and come back to the
// net to find the nodes.
constexpr std::size_t NumberRange = 65536;

Name BlankName() {
  Name name;
  name.fill(' ');
  return name;
}

// Largest member of set below n, or NoNode.
uint32_t PrevMember(const NodeSet& set, uint32_t n) {
  const auto& words = set.Words();
  if (n == 0 || words.empty()) return NoNode;
  uint32_t w = (n - 1) / 64;
  uint64_t word = 0;
  // The set stores no word that reaches n - 1, so the search starts with the whole last word.
  if (w >= words.size()) {
    w = static_cast<uint32_t>(words.size() - 1);
    word = words[w];
  } else {
    const uint32_t bit = (n - 1) % 64;
    word = words[w] & (bit == 63 ? ~uint64_t{0} : (uint64_t{2} << bit) - 1);
  }
  while (word == 0) {
    if (w == 0) return NoNode;
    word = words[--w];
  }
  return w * 64 + (63 - static_cast<uint32_t>(std::countl_zero(word)));
}

template <class Cells, class KeyOf>
void SortBy(Cells& cells, KeyOf keyOf) {
  std::sort(cells.begin(), cells.end(),
            [&keyOf](const auto& x, const auto& y) { return keyOf(x) < keyOf(y); });
}

void ResortBag(Bag& bag) {
  SortBy(bag.Cells(), [](const BagCell& cell) { return cell.node->number; });
}

void ResortList(NodeList& list) {
  // A null cell sorts as 65536, above the largest node number, so null cells end up last.
  SortBy(list.Nodes(), [](const Node* node) { return node ? node->number : 0x10000u; });
}

}  // namespace

Node::Node(NodeNumber number, bool isPlace)
    : name(BlankName()), number(number), aggregate(nullptr), isPlace(isPlace) {}

uint32_t Aggregate::PositionOf(const Node* node) const {
  if (node == nullptr) return 0;
  const uint32_t hint = node->colourHint;
  // The hint is only a guess: members may have moved, or another aggregate holding the same node
  // may have overwritten it. It counts only when the slot it names still holds this node.
  if (hint >= 1 && hint <= MemberCount() && members[hint - 1] == node) return hint;
  // One walk from the end notes every member's (first) position.
  uint32_t position = 0;
  // Walking downwards lets the lowest slot write last. For members {a, b, a}, a is noted at 3 and
  // then at 1, so its position is 1.
  for (uint32_t i = MemberCount(); i >= 1; --i) {
    Node* member = members[i - 1];
    if (member == nullptr) continue;
    member->colourHint = i;
    if (member == node) position = i;
  }
  return position;
}

// ---------------------------------------------------------------------------
// The net's own state

Net::NodeKind::NodeKind() : index(NumberRange) {}

// Nodes are owned through pointers, so their addresses and ring links survive the move. The source
// is left as an empty kind with no table; FindNode copes with that through its size check and
// NewNode allocates the table again.
Net::NodeKind::NodeKind(NodeKind&& other) noexcept
    : index(std::move(other.index)),
      head(other.head),
      count(other.count),
      numbers(std::move(other.numbers)) {
  other.index.clear();
  other.head = nullptr;
  other.count = 0;
  NodeSetRelease(other.numbers);
}

// Swapping hands the old nodes to other, which frees them when it is destroyed or cleared.
Net::NodeKind& Net::NodeKind::operator=(NodeKind&& other) noexcept {
  std::swap(index, other.index);
  std::swap(head, other.head);
  std::swap(count, other.count);
  std::swap(numbers, other.numbers);
  return *this;
}

Net::Net() : name(BlankName()) {}

Net::~Net() = default;

Net::Net(Net&& other) noexcept
    : name(other.name),
      number(other.number),
      kind_(std::move(other.kind_)),
      aggregates_(std::move(other.aggregates_)) {
  other.name = BlankName();
  other.number = 0;
}

Net& Net::operator=(Net&& other) noexcept {
  std::swap(name, other.name);
  std::swap(number, other.number);
  std::swap(kind_, other.kind_);
  std::swap(aggregates_, other.aggregates_);
  return *this;
}

// ---------------------------------------------------------------------------
// Nodes

std::vector<Node*> Net::NodeVector(bool isPlace) const {
  std::vector<Node*> nodes;
  nodes.reserve(Count(isPlace));
  for (Node* node : Nodes(isPlace)) nodes.push_back(node);
  return nodes;
}

Node* Net::LastNode(bool isPlace) const {
  Node* head = Kind(isPlace).head;
  // The ring is circular and ascending, so the node before the head has the largest number.
  return head ? head->prev_ : nullptr;
}

uint32_t Net::LargestNumber(bool isPlace) const {
  Node* last = LastNode(isPlace);
  return last ? last->number : 0;
}

Node* Net::FindNode(uint32_t number, bool isPlace) const {
  const NodeKind& kind = Kind(isPlace);
  return number < kind.index.size() ? kind.index[number].get() : nullptr;
}

// Needs kind.numbers to cover the nodes already in the ring, since the predecessor is looked up
// there. Putting 7 into the ring 2, 5, 9 finds 5 and links 7 between 5 and 9. A number above the
// last one skips the search, which keeps creation in ascending order cheap.
void Net::LinkIntoRing(NodeKind& kind, Node* node) {
  if (kind.head == nullptr) {
    node->prev_ = node->next_ = node;
    kind.head = node;
    return;
  }
  Node* last = kind.head->prev_;
  const uint32_t before =
      last->number < node->number ? last->number : PrevMember(kind.numbers, node->number);
  // With no smaller number the node goes after the last one, which in a circular ring is also just
  // before the old head; the head then moves to it below.
  Node* prev = before == NoNode ? last : kind.index[before].get();
  node->prev_ = prev;
  node->next_ = prev->next_;
  prev->next_->prev_ = node;
  prev->next_ = node;
  if (before == NoNode) kind.head = node;
}

void Net::UnlinkFromRing(NodeKind& kind, Node* node) {
  // A node that is its own successor is the only one, so the ring becomes empty.
  if (node->next_ == node) {
    kind.head = nullptr;
  } else {
    node->prev_->next_ = node->next_;
    node->next_->prev_ = node->prev_;
    if (kind.head == node) kind.head = node->next_;
  }
  node->prev_ = node->next_ = nullptr;
}

Node* Net::NewNode(NodeNumber number, bool isPlace) {
  NodeKind& kind = Kind(isPlace);
  // A net that has been moved from has no table until its next node is created.
  if (kind.index.empty()) kind.index.resize(NumberRange);
  if (kind.index[number]) return kind.index[number].get();
  auto node = std::make_unique<Node>(number, isPlace);
  NodeSetIncl(kind.numbers, number);  // may throw: nothing is linked yet
  Node* raw = node.get();
  kind.index[number] = std::move(node);
  LinkIntoRing(kind, raw);
  ++kind.count;
  return raw;
}

void Net::SetArc(Node* from, Node* to, uint32_t multiplicity) {
  if (from == nullptr || to == nullptr || from->isPlace == to->isPlace) return;
  // Both ends get the same multiplicity. ArcWeight reads only the source's bag and DetachArcs
  // finds the mirror entries through the node's own bags, so changing one end alone would break
  // both.
  BagSet(from->postArcs, to, multiplicity);
  BagSet(to->preArcs, from, multiplicity);
}

uint32_t Net::ArcWeight(const Node* from, const Node* to) const {
  return BagCount(to, from->postArcs);
}

void Net::DetachArcs(Node* node) {
  // Arcs join nodes of different kinds, so the bag being changed belongs to a neighbour and never
  // to this node; the bag being walked stays intact until it is released below.
  for (const BagCell& cell : node->preArcs) BagRemove(cell.node->postArcs, node, RemoveAll);
  for (const BagCell& cell : node->postArcs) BagRemove(cell.node->preArcs, node, RemoveAll);
  BagRelease(node->preArcs);
  BagRelease(node->postArcs);
}

// Removes the places from every condition bag and the transitions from every
// signal list; a transition left with fewer than two sources that lost one
// loses its conjunction flag.
void Net::ForgetInTransitions(const NodeSet& places, const NodeSet& transitions) {
  auto deleted = [](const NodeSet& set) {
    return [&set](const Node* node) { return NodeSetHas(set, node->number); };
  };
  auto deletedPlace = deleted(places);
  auto deletedTransition = deleted(transitions);
  for (Node* t : Transitions()) {
    if (!places.Empty() && !t->conditions.empty()) {
      std::erase_if(t->conditions.Cells(),
                    [&](const BagCell& cell) { return deletedPlace(cell.node); });
    }
    // The order of the tests matters: the size is looked at only after an erase that removed
    // something. Sources {3, 7} losing 7 leave one and clear the flag, {3, 5, 7} losing 7 keep it,
    // and a lone source that was not deleted leaves the flag as it was.
    if (!transitions.Empty() && !t->signals.empty() &&
        std::erase_if(t->signals.Nodes(), deletedTransition) != 0 && t->signals.size() < 2) {
      t->conjunction = false;
    }
  }
}

// Expects the arcs, conditions and signals that refer to the node to be gone already. Ring, number
// set and count are updated first because the final reset destroys the node.
void Net::FreeNode(Node* node) {
  if (node->aggregate != nullptr) {
    auto& members = node->aggregate->members;
    std::replace(members.begin(), members.end(), node, static_cast<Node*>(nullptr));
  }
  NodeKind& kind = Kind(node->isPlace);
  UnlinkFromRing(kind, node);
  NodeSetExcl(kind.numbers, node->number);
  --kind.count;
  kind.index[node->number].reset();
}

void Net::DeleteNode(Node* node) {
  DeleteNodes({node});
}

void Net::DeleteNodes(const std::vector<Node*>& nodes) {
  NodeSet places, transitions;
  std::vector<Node*> doomed;
  doomed.reserve(nodes.size());
  for (Node* node : nodes) {
    // Skips null entries and nodes that this net does not hold under their number.
    if (node == nullptr || FindNode(node->number, node->isPlace) != node) continue;
    NodeSet& kind = node->isPlace ? places : transitions;
    // A node listed twice is taken once; otherwise it would be freed twice.
    if (NodeSetHas(kind, node->number)) continue;
    NodeSetIncl(kind, node->number);
    doomed.push_back(node);
  }
  // The three passes must stay in this order. The second reads the numbers of doomed nodes through
  // bags and lists that still point to them, so no node may be freed before it has finished.
  for (Node* node : doomed) DetachArcs(node);
  ForgetInTransitions(places, transitions);
  for (Node* node : doomed) FreeNode(node);
}

void Net::ClearNet() {
  // Slots are emptied while the nodes still exist. Arcs need no detaching, because the nodes at
  // both ends go away together.
  for (auto& list : aggregates_) {
    for (auto& aggregate : list)
      std::fill(aggregate->members.begin(), aggregate->members.end(), nullptr);
  }
  for (bool isPlace : {false, true}) {
    NodeKind& kind = Kind(isPlace);
    // Walks a copy of the ring, since following the links would read nodes already freed, and
    // resets only the occupied table entries.
    for (Node* node : NodeVector(isPlace)) kind.index[node->number].reset();
    kind.head = nullptr;
    kind.count = 0;
    NodeSetRelease(kind.numbers);
  }
  name = BlankName();
  number = 0;
}

void Net::ClearNetAll() {
  ClearNet();
  ReleaseAggregates();
}

// ---------------------------------------------------------------------------
// Renumbering

void Net::ResortReferences() {
  // Covers both kinds even when one was renumbered, because places sit in the bags of transitions
  // and the other way round.
  for (const NodeKind& kind : kind_) {
    for (Node* node : NodeRange(kind.head)) {
      ResortBag(node->preArcs);
      ResortBag(node->postArcs);
      ResortBag(node->conditions);
      ResortList(node->signals);
    }
  }
}

bool Net::RenumberNodes(bool isPlace, const std::function<NodeNumber(const Node&)>& newNumber) {
  NodeKind& kind = Kind(isPlace);
  std::vector<Node*> nodes = NodeVector(isPlace);
  std::vector<NodeNumber> numbers;
  numbers.reserve(nodes.size());
  NodeSet taken;
  // All new numbers are gathered and checked for duplicates before anything is changed, so a false
  // result leaves the net as it was.
  for (Node* node : nodes) {
    numbers.push_back(newNumber(*node));
    if (NodeSetHas(taken, numbers.back())) return false;
    NodeSetIncl(taken, numbers.back());
  }
  std::vector<std::unique_ptr<Node>> owned;
  owned.reserve(nodes.size());
  // Every node leaves the table before any is put back. Exchanging 3 and 5 directly would
  // overwrite, and so free, the node still waiting in the other slot.
  for (Node* node : nodes) owned.push_back(std::move(kind.index[node->number]));
  for (std::size_t i = 0; i < nodes.size(); ++i) nodes[i]->number = numbers[i];
  std::sort(owned.begin(), owned.end(),
            [](const auto& x, const auto& y) { return x->number < y->number; });
  kind.head = nullptr;
  kind.numbers = taken;
  for (auto& node : owned) {
    Node* raw = node.get();
    kind.index[raw->number] = std::move(node);
    // The nodes arrive sorted, so each one is appended between the last node and the head without
    // a search.
    if (kind.head == nullptr) {
      raw->prev_ = raw->next_ = raw;
      kind.head = raw;
    } else {
      Node* last = kind.head->prev_;
      raw->prev_ = last;
      raw->next_ = kind.head;
      last->next_ = raw;
      kind.head->prev_ = raw;
    }
  }
  ResortReferences();
  return true;
}

bool Net::RenumberNode(Node* node, NodeNumber newNumber) {
  if (node->number == newNumber) return true;
  if (FindNode(newNumber, node->isPlace) != nullptr) return false;
  // The other nodes keep their numbers and the new one was just found free, so the mapping is
  // one-to-one as RenumberNodes requires.
  return RenumberNodes(node->isPlace, [node, newNumber](const Node& n) {
    return &n == node ? newNumber : n.number;
  });
}

// ---------------------------------------------------------------------------
// Aggregates

std::unique_ptr<Aggregate> Net::NewAggregate(uint32_t number, uint32_t memberCount) {
  auto aggregate = std::make_unique<Aggregate>();
  aggregate->number = number;
  aggregate->name = BlankName();
  aggregate->members.assign(memberCount, nullptr);
  return aggregate;
}

// Takes over ownership and places the aggregate by number; the aggregate links of its member nodes
// are not set here.
Aggregate* Net::InsertAggregate(bool isPlace, std::unique_ptr<Aggregate> aggregate) {
  AggregateList& list = aggregates_[isPlace ? 1 : 0];
  auto at = std::upper_bound(
      list.begin(), list.end(), aggregate->number,
      [](uint32_t number, const std::unique_ptr<Aggregate>& a) { return number < a->number; });
  return list.insert(at, std::move(aggregate))->get();
}

Aggregate* Net::FindAggregate(bool isPlace, uint32_t number) const {
  const AggregateList& list = Coloured(isPlace);
  // Of several aggregates with the same number, the first in the list is found. The list must be
  // ascending, so ResortAggregates has to follow a change of numbers before this search is used.
  auto at = std::lower_bound(
      list.begin(), list.end(), number,
      [](const std::unique_ptr<Aggregate>& a, uint32_t n) { return a->number < n; });
  return at != list.end() && (*at)->number == number ? at->get() : nullptr;
}

namespace {

void UnlinkMembers(Aggregate& aggregate) {
  for (Node* member : aggregate.members) {
    // A member whose link names a different aggregate keeps that link.
    if (member != nullptr && member->aggregate == &aggregate) member->aggregate = nullptr;
  }
}

}  // namespace

void Net::RemoveAggregate(bool isPlace, Aggregate* aggregate) {
  AggregateList& list = aggregates_[isPlace ? 1 : 0];
  auto at = std::find_if(list.begin(), list.end(),
                         [aggregate](const auto& a) { return a.get() == aggregate; });
  if (at == list.end()) return;
  // Members must be unlinked before the erase, which frees the aggregate they point to.
  UnlinkMembers(**at);
  list.erase(at);
}

void Net::ResortAggregates(bool isPlace) {
  AggregateList& list = aggregates_[isPlace ? 1 : 0];
  // A stable sort keeps aggregates of equal number in their existing order.
  std::stable_sort(list.begin(), list.end(),
                   [](const auto& x, const auto& y) { return x->number < y->number; });
}

void Net::ReleaseAggregates() {
  for (AggregateList& list : aggregates_) {
    for (auto& aggregate : list) UnlinkMembers(*aggregate);
    list.clear();
  }
}

ColourRef Net::FindColour(bool isPlace, uint32_t number) const {
  ColourRef ref;
  ref.node = FindNode(number, isPlace);
  if (ref.node == nullptr || ref.node->aggregate == nullptr) return ref;
  ref.colour = ref.node->aggregate->PositionOf(ref.node);
  // Aggregate and colour are filled in together or not at all; the node is reported even when it
  // has no colour.
  if (ref.colour != 0) ref.aggregate = ref.node->aggregate;
  return ref;
}

// ---------------------------------------------------------------------------
// Signal closure: a walk from every transition that signals anything, so the
// table costs one graph search per signalling transition.

SignalTable Net::ComputeSignalClosure() const {
  if (TransitionCount() == 0) return {};
  const uint32_t size = LargestNumber(false) + 1;
  // Turns the signal lists round: a transition stores its sources, while direct[s] holds the
  // receivers of s, which is the direction of the walk.
  std::vector<std::vector<Node*>> direct(size);
  for (Node* t : Transitions()) {
    for (Node* source : t->signals) direct[source->number].push_back(t);
  }
  SignalTable table(size);
  // Holds the start of the walk that last reached a transition, so the marks need no clearing
  // between walks.
  std::vector<uint32_t> seenBy(size, NoNode);
  std::vector<Node*> work;
  for (uint32_t s = 0; s < size; ++s) {
    if (direct[s].empty()) continue;
    std::vector<Node*>& reached = table[s].Nodes();
    work.assign(direct[s].begin(), direct[s].end());
    // The start s itself is not marked, so it enters its own entry only if a cycle leads back to
    // it. If 1 signals 2 and 2 signals 1, the entry for 1 is {1, 2}.
    for (Node* t : work) seenBy[t->number] = s;
    while (!work.empty()) {
      Node* t = work.back();
      work.pop_back();
      reached.push_back(t);
      for (Node* next : direct[t->number]) {
        if (seenBy[next->number] == s) continue;
        // Marking on entry to the work list, not on removal, keeps a transition with several paths
        // to it from being queued twice.
        seenBy[next->number] = s;
        work.push_back(next);
      }
    }
    ResortList(table[s]);
  }
  return table;
}

void AddSignalSource(Node* transition, Node* source) {
  ListInsert(source, transition->signals);
  transition->greedy = false;
}

void SignalClosureRelease(SignalTable& table) {
  table = {};
}

// ---------------------------------------------------------------------------
// Names

bool SameName(std::string_view text, const Name& name) {
  text = text.substr(0, text.find('\0'));
  // For a text of blanks only, the search gives npos, and npos + 1 wraps to 0, so the text becomes
  // empty and equals an all-blank name.
  text = text.substr(0, text.find_last_not_of(' ') + 1);
  std::string_view own(name.data(), name.size());
  own = own.substr(0, own.find_last_not_of(' ') + 1);
  return text == own;
}

// ---------------------------------------------------------------------------
// Containers and the net

NodeSet NodeSetNeighbours(const Net& net, bool pre, bool isPlace, const NodeSet& set) {
  NodeSet neighbours;
  for (uint32_t n : set) {
    const Node* node = net.FindNode(n, isPlace);
    // Numbers in the set without a node of this kind are passed over.
    if (node == nullptr) continue;
    for (const BagCell& cell : pre ? node->preArcs : node->postArcs) {
      NodeSetIncl(neighbours, cell.node->number);
    }
  }
  return neighbours;
}

// In a trap, every transition that takes from the set also puts into it. Each round finds those
// that only take and drops their input places, at least one of which is in the set, so the loop
// ends. With p1 -> t1 -> p2 -> t2 and the set {1, 2}, t2 removes p2, then t1 removes p1, and the
// empty set remains.
void NodeSetMaxTrap(const Net& net, NodeSet& set) {
  for (;;) {
    NodeSet in = NodeSetNeighbours(net, true, true, set);    // transitions into set
    NodeSet out = NodeSetNeighbours(net, false, true, set);  // transitions out of set
    if (NodeSetSubset(out, in)) return;
    NodeSetMinus(out, in);
    NodeSetMinus(set, NodeSetNeighbours(net, true, false, out));
  }
}

NodeList ListFromSet(const Net& net, const NodeSet& set, bool isPlace) {
  NodeList list;
  for (uint32_t n : set) {
    if (Node* node = net.FindNode(n, isPlace)) list.Nodes().push_back(node);
  }
  return list;
}

NodeSet ListToSet(const Net& net, const NodeList& list) {
  NodeSet set;
  for (const Node* node : list) {
    NodeSetIncl(set, node ? node->number : net.LargestNumber(false) + 1);
  }
  return set;
}

}  // namespace tirm
