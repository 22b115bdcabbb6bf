#pragma once
// The net held in memory: places and transitions (one record type, Node),
// arcs stored on both ends, condition and signal arcs on the transitions, and
// the aggregates of a coloured net. The rings, bags and lists are the editing
// representation; the firing code compiles the net into arrays of its own.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "net/NodeContainers.h"
#include "shell/Dialogue.h"

namespace tirm {

struct Aggregate;
class Net;

// A place or a transition. Nodes are created and destroyed only by the Net;
// a node's address stays valid for as long as the node exists.
struct Node {
  Node(NodeNumber number, bool isPlace);
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;

  Name name;             // 16 characters, blank padded; may be all blanks
  NodeNumber number;     // unique per kind; change it only with Net::RenumberNode(s)
  Bag preArcs;           // nodes of the other kind with an arc into this node
  Bag postArcs;          // nodes of the other kind with an arc from this node
  Aggregate* aggregate;  // the coloured node this node is a colour of, or null
  // Where Aggregate::PositionOf last saw the node (checked before use).
  mutable uint32_t colourHint = 0;
  bool isPlace;

  // place
  uint32_t icp = 0;           // (initial) clock position
  uint32_t marking = 0;       // token load
  uint32_t savedMarking = 0;  // working copies for whoever saves and restores
  uint32_t savedIcp = 0;

  // transition
  uint32_t priority = 0;
  NodeList signals;          // the transitions it receives signals from
  Bag conditions;            // condition arcs: places with multiplicities
  bool conjunction = false;  // signals composed by conjunction (else disjunction)
  bool greedy = false;

  uint32_t PreCount() const { return static_cast<uint32_t>(preArcs.size()); }
  uint32_t PostCount() const { return static_cast<uint32_t>(postArcs.size()); }

  // Ring links: ascending by number, circular (the head's Prev is the last).
  Node* Next() const { return next_; }
  Node* Prev() const { return prev_; }

 private:
  friend class Net;
  Node* prev_ = nullptr;
  Node* next_ = nullptr;
};
using Place = Node;
using Transition = Node;

// A coloured place or coloured transition: member i (from 1) is colour i, so
// members[i - 1]. The net owns its aggregates; an aggregate does not own its
// members. A slot is null until filled, and becomes null when its node is
// deleted.
struct Aggregate {
  uint32_t number = 0;
  Name name;
  std::vector<Node*> members;

  uint32_t MemberCount() const { return static_cast<uint32_t>(members.size()); }
  // Position (from 1) of node among the members (its first one); 0 when it
  // is none of them. Constant time when the members have not changed since
  // the last walk, which notes every member's position.
  uint32_t PositionOf(const Node* node) const;
};
using AggregateList = std::vector<std::unique_ptr<Aggregate>>;

// Result of FindColour: null and 0 when the node or its aggregate is missing.
struct ColourRef {
  Aggregate* aggregate = nullptr;
  uint32_t colour = 0;
  Node* node = nullptr;
};

// Entry s lists every transition reached from transition s over one or more
// signal arcs; indexed by transition number from 0 to the largest one.
using SignalTable = std::vector<NodeList>;

// Ascending walk over the ring of one kind: for (Node* p : net.Places()).
// Do not delete the node the walk stands on; use Net::NodeVector for that.
class NodeRange {
 public:
  class Iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = Node*;
    using difference_type = std::ptrdiff_t;
    using pointer = Node* const*;
    using reference = Node*;

    Iterator() = default;
    Iterator(Node* current, Node* head) : current_(current), head_(head) {}
    Node* operator*() const { return current_; }
    Iterator& operator++() {
      current_ = current_->Next() == head_ ? nullptr : current_->Next();
      return *this;
    }
    Iterator operator++(int) {
      Iterator old = *this;
      ++*this;
      return old;
    }
    bool operator==(const Iterator& other) const { return current_ == other.current_; }

   private:
    Node* current_ = nullptr;
    Node* head_ = nullptr;
  };
  explicit NodeRange(Node* head) : head_(head) {}
  Iterator begin() const { return Iterator(head_, head_); }
  Iterator end() const { return Iterator(nullptr, head_); }
  bool empty() const { return head_ == nullptr; }

 private:
  Node* head_;
};

class Net {
 public:
  Net();
  ~Net();
  Net(const Net&) = delete;
  Net& operator=(const Net&) = delete;
  Net(Net&& other) noexcept;
  Net& operator=(Net&& other) noexcept;

  Name name;            // net name, blank padded
  uint32_t number = 0;  // "Netnr:"

  bool Empty() const { return PlaceCount() == 0 && TransitionCount() == 0; }
  static bool ValidNumber(uint32_t number) { return number <= 65535; }

  // --- nodes
  uint32_t PlaceCount() const { return kind_[1].count; }
  uint32_t TransitionCount() const { return kind_[0].count; }
  uint32_t Count(bool isPlace) const { return Kind(isPlace).count; }
  NodeRange Places() const { return NodeRange(kind_[1].head); }
  NodeRange Transitions() const { return NodeRange(kind_[0].head); }
  NodeRange Nodes(bool isPlace) const { return NodeRange(Kind(isPlace).head); }
  // The nodes of a kind in ascending order, as a copy that survives deletions.
  std::vector<Node*> NodeVector(bool isPlace) const;
  Node* FirstNode(bool isPlace) const { return Kind(isPlace).head; }  // smallest or null
  Node* LastNode(bool isPlace) const;                                 // largest or null
  // Largest number of the kind; 0 when there is no node of that kind.
  uint32_t LargestNumber(bool isPlace) const;
  // The numbers of all nodes of the kind.
  const NodeSet& NumberSet(bool isPlace) const { return Kind(isPlace).numbers; }

  // Null when there is no node of that kind and number (numbers above 65535
  // never name a node).
  Node* FindNode(uint32_t number, bool isPlace) const;
  // Creates a blank node in its ring. When a node of that kind and number
  // exists already, that node is returned unchanged.
  Node* NewNode(NodeNumber number, bool isPlace);
  // Replaces the arc from -> to (both ends); multiplicity 0 deletes it. Arcs
  // join a place and a transition; a call for two nodes of one kind does
  // nothing.
  void SetArc(Node* from, Node* to, uint32_t multiplicity);
  uint32_t ArcWeight(const Node* from, const Node* to) const;
  // Removes every pre- and post-arc of the node on both ends.
  void DetachArcs(Node* node);
  // Deletes the node with its arcs (on both ends), removes a transition from
  // every signal list (a transition left with fewer than two sources loses
  // its conjunction flag) and a place from every condition bag, and empties
  // the node's slot in its aggregate.
  void DeleteNode(Node* node);
  // DeleteNode for many nodes (of either kind) with one pass over the
  // transitions; the same result as deleting them one by one.
  void DeleteNodes(const std::vector<Node*>& nodes);
  // Deletes every node; blank name, number 0. Aggregates stay (with empty
  // member slots).
  void ClearNet();
  // ClearNet and releases every aggregate.
  void ClearNetAll();

  // Gives a node a new number, moves it in its ring and re-sorts every bag
  // and list that refers to it. False (nothing changed) when the number is
  // taken by another node of the kind.
  bool RenumberNode(Node* node, NodeNumber newNumber);
  // Renumbers every node of the kind at once; newNumber must be one-to-one
  // over the kind's nodes (else nothing changes and the result is false).
  bool RenumberNodes(bool isPlace, const std::function<NodeNumber(const Node&)>& newNumber);

  // --- aggregates
  static std::unique_ptr<Aggregate> NewAggregate(uint32_t number, uint32_t memberCount);
  // Inserts in ascending number (after aggregates of equal number); returns it.
  Aggregate* InsertAggregate(bool isPlace, std::unique_ptr<Aggregate> aggregate);
  const AggregateList& ColouredPlaces() const { return aggregates_[1]; }
  const AggregateList& ColouredTransitions() const { return aggregates_[0]; }
  const AggregateList& Coloured(bool isPlace) const { return aggregates_[isPlace ? 1 : 0]; }
  uint32_t ColouredPlaceCount() const { return static_cast<uint32_t>(aggregates_[1].size()); }
  uint32_t ColouredTransitionCount() const { return static_cast<uint32_t>(aggregates_[0].size()); }
  Aggregate* FindAggregate(bool isPlace, uint32_t number) const;
  // Removes the aggregate from its list and frees it; its members stay as
  // plain nodes (their aggregate link is cleared).
  void RemoveAggregate(bool isPlace, Aggregate* aggregate);
  // Restores the ascending order after aggregate numbers have been changed.
  void ResortAggregates(bool isPlace);
  // Releases every aggregate of both kinds (the colour structure).
  void ReleaseAggregates();
  ColourRef FindColour(bool isPlace, uint32_t number) const;

  // --- signals
  // The signal closure; "No space for signals" (terminal) and no table when
  // memory runs out. A net without transitions gives an empty table.
  std::optional<SignalTable> SignalClosure(Dialogue& dlg) const;
  // The same without the dialogue: throws std::bad_alloc.
  SignalTable ComputeSignalClosure() const;

 private:
  struct NodeKind {
    NodeKind();
    NodeKind(NodeKind&& other) noexcept;
    NodeKind& operator=(NodeKind&& other) noexcept;
    std::vector<std::unique_ptr<Node>> index;  // by number, 65536 entries
    Node* head = nullptr;
    uint32_t count = 0;
    NodeSet numbers;
  };
  NodeKind& Kind(bool isPlace) { return kind_[isPlace ? 1 : 0]; }
  const NodeKind& Kind(bool isPlace) const { return kind_[isPlace ? 1 : 0]; }
  void LinkIntoRing(NodeKind& kind, Node* node);
  void UnlinkFromRing(NodeKind& kind, Node* node);
  void ForgetInTransitions(const NodeSet& places, const NodeSet& transitions);
  void FreeNode(Node* node);
  void ResortReferences();

  std::array<NodeKind, 2> kind_;             // [0] transitions, [1] places
  std::array<AggregateList, 2> aggregates_;  // [0] transitions, [1] places
};

void SignalClosureRelease(SignalTable& table);

// Makes source a signal source of transition; a transition with signal
// sources is never greedy.
void AddSignalSource(Node* transition, Node* source);

// A text (ended by its end or a NUL) names a 16-character name when both are
// equal after their trailing blanks are removed; case-sensitive.
bool SameName(std::string_view text, const Name& name);

// ---------------------------------------------------------------------------
// Operations on the containers that need the net

// For every node of the kind whose number is in set: the numbers of its
// pre-arc nodes (pre) or post-arc nodes (not pre).
NodeSet NodeSetNeighbours(const Net& net, bool pre, bool isPlace, const NodeSet& set);
// Shrinks a set of places to the largest trap it contains.
void NodeSetMaxTrap(const Net& net, NodeSet& set);
// The places (or transitions) whose numbers are in set, ascending.
NodeList ListFromSet(const Net& net, const NodeSet& set, bool isPlace);
// The numbers of the list; a null cell gives the largest transition number + 1.
NodeSet ListToSet(const Net& net, const NodeList& list);

// Reads a bag from the dialogue's input: entries "number:count " closed by
// ';'. Malformed entries write " Bag error!" (terminal) and are skipped; the
// end of the input ends the bag. The bag is emptied first.
void BagRead(Dialogue& dlg, const Net& net, Bag& bag, bool ofPlaces);

// Writes node numbers (with names) of a set on the current output, walking
// the ring (black) or the coloured nodes and their colours (coloured).
// widthCode: the number width, or with a label label:width (see the layout);
// 2000 writes the label as "s<label> =" with width 4.
struct NodeWriteOptions {
  bool coloured = false;  // token type coloured
  bool isPlace = true;
  bool withNames = false;        // node names (coloured: aggregate names)
  bool withMemberNames = false;  // coloured: colour names
};
void NodeSetWriteNodes(Dialogue& dlg, const Net& net, const NodeWriteOptions& how,
                       const NodeSet& set, uint32_t widthCode, uint32_t label);
// The same with the argument order of the established name.
void NodeSetWriteNodes(Dialogue& dlg, const Net& net, bool coloured, bool isPlace, bool withNames,
                       bool withMemberNames, const NodeSet& set, uint32_t widthCode,
                       uint32_t label);

}  // namespace tirm
