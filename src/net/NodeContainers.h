#pragma once
// The three containers of node numbers that carry results through the whole
// program: NodeSet (a set of numbers), Bag (nodes with counts, sorted by node
// number) and NodeList (nodes without counts, sorted, no duplicates).
//
// They are plain values. Running out of memory surfaces as std::bad_alloc;
// the boundary that can no longer go on turns it into its "HALT by ..."
// message with HaltOnExhaustion below.

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <new>
#include <string_view>
#include <utility>
#include <vector>

#include "shell/Dialogue.h"

namespace tirm {

using NodeNumber = uint16_t;
struct Node;

// Counting a node's whole entry away: BagRemove(bag, node, RemoveAll).
inline constexpr uint32_t RemoveAll = 100000;

// ---------------------------------------------------------------------------
// Storage exhaustion

inline constexpr std::string_view SetOverflow = " HALT by Set overflow";
inline constexpr std::string_view BagOverflow = " HALT by Bag overflow";
inline constexpr std::string_view ListOverflow = "No Space for Steps";
inline constexpr std::string_view NodeOverflow = "HALT by net node overflow";

// Runs work(); when it runs out of memory the program ends with message
// (Dialogue::Halt closes the files first). Returns what work returns.
template <class Work>
decltype(auto) HaltOnExhaustion(Dialogue& dlg, std::string_view message, Work&& work) {
  try {
    return std::forward<Work>(work)();
  } catch (const std::bad_alloc&) {
    dlg.Halt(message);
  }
}

// ---------------------------------------------------------------------------
// NodeSet: a bit map of 64-bit words. The last word is never zero, so the
// empty set holds no words at all ("null") and equal sets have equal words.

class NodeSet {
 public:
  NodeSet() = default;

  bool Empty() const { return words_.empty(); }
  // Number of members.
  uint32_t Count() const;
  const std::vector<uint64_t>& Words() const { return words_; }

  // Ascending iteration over the members: for (uint32_t n : set).
  class Iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = uint32_t;
    using difference_type = std::ptrdiff_t;
    using pointer = const uint32_t*;
    using reference = uint32_t;

    Iterator() = default;
    Iterator(const NodeSet* set, uint32_t member);
    uint32_t operator*() const { return member_; }
    Iterator& operator++();
    Iterator operator++(int) {
      Iterator old = *this;
      ++*this;
      return old;
    }
    bool operator==(const Iterator& other) const { return member_ == other.member_; }

   private:
    void Settle();  // member_ := lowest bit left, or the next word's
    const NodeSet* set_ = nullptr;
    std::size_t word_ = 0;
    uint64_t bits_ = 0;  // members of word_ not yet visited
    uint32_t member_ = NoNode;
  };
  Iterator begin() const;
  Iterator end() const { return Iterator(this, NoNode); }

  bool operator==(const NodeSet& other) const = default;

 private:
  friend void NodeSetIncl(NodeSet&, uint32_t);
  friend void NodeSetExcl(NodeSet&, uint32_t);
  friend void NodeSetUnion(NodeSet&, const NodeSet&);
  friend void NodeSetIntersect(NodeSet&, const NodeSet&);
  friend void NodeSetMinus(NodeSet&, const NodeSet&);
  friend void NodeSetRelease(NodeSet&);
  void Trim();

  std::vector<uint64_t> words_;
};

void NodeSetIncl(NodeSet& set, uint32_t n);
void NodeSetExcl(NodeSet& set, uint32_t n);
bool NodeSetHas(const NodeSet& set, uint32_t n);
void NodeSetUnion(NodeSet& set, const NodeSet& other);      // set := set + other
void NodeSetIntersect(NodeSet& set, const NodeSet& other);  // set := set * other
void NodeSetMinus(NodeSet& set, const NodeSet& other);      // set := set - other
bool NodeSetSubset(const NodeSet& a, const NodeSet& b);     // a within b
bool NodeSetEqual(const NodeSet& a, const NodeSet& b);
bool NodeSetMeets(const NodeSet& a, const NodeSet& b);  // a * b not empty
uint32_t NodeSetFirst(const NodeSet& set);              // NoNode when empty
uint32_t NodeSetLast(const NodeSet& set);               // NoNode when empty
// Smallest member not below from; NoNode when there is none.
uint32_t NodeSetNext(const NodeSet& set, uint32_t from);
void NodeSetRelease(NodeSet& set);  // set := empty, memory given back
void NodeSetPoolFlush();            // kept for callers; sets hold no pool

// The numbers of the set on the current output. Width w = widthCode mod 100
// (1 for widthCode 0); a label is written when it is not 0 or widthCode is
// 100 or more.
void NodeSetWrite(Dialogue& dlg, const NodeSet& set, uint32_t label, uint32_t widthCode);

// ---------------------------------------------------------------------------
// Bag: cells {node, count} in ascending node number. Counts are above 0,
// except that adding 0 for an absent node inserts a cell of count 0 (a
// condition arc of multiplicity 0 is kept as it was read or typed).

struct BagCell {
  Node* node = nullptr;
  uint32_t count = 0;
  bool operator==(const BagCell&) const = default;
};

class Bag {
 public:
  using const_iterator = std::vector<BagCell>::const_iterator;
  const_iterator begin() const { return cells_.begin(); }
  const_iterator end() const { return cells_.end(); }
  std::size_t size() const { return cells_.size(); }
  bool empty() const { return cells_.empty(); }
  const BagCell& operator[](std::size_t i) const { return cells_[i]; }
  bool operator==(const Bag&) const = default;

  // Raw access for the operations below and for re-sorting after a node
  // has been renumbered; keep the cells sorted with counts above 0.
  std::vector<BagCell>& Cells() { return cells_; }

 private:
  std::vector<BagCell> cells_;
};

// Adds n to node's count (inserting the cell in order, also for n = 0).
// A count that would pass 4294967295 stays there.
void BagAdd(Bag& bag, Node* node, uint32_t n);
// Subtracts n; the cell goes when n is at least its count (RemoveAll always).
void BagRemove(Bag& bag, const Node* node, uint32_t n);
// Sets node's count to n (0 removes the cell).
void BagSet(Bag& bag, Node* node, uint32_t n);
bool BagHas(const Node* node, const Bag& bag);
uint32_t BagCount(const Node* node, const Bag& bag);  // 0 when absent
Bag BagCopy(const Bag& bag);
Bag BagSum(const Bag& a, const Bag& b);  // counts added
Bag BagMin(const Bag& a, const Bag& b);  // nodes of both, smaller count
bool BagIncluded(const Bag& a, const Bag& b);
NodeSet BagToSet(const Bag& bag);
void BagRelease(Bag& bag);
void BagPoolFlush();
// BagRead (it needs the net to find nodes) is declared in net/Net.h.

// ---------------------------------------------------------------------------
// NodeList: nodes in ascending number without duplicates. A null node may
// stand in one special cell; it sorts after every node.

class NodeList {
 public:
  using const_iterator = std::vector<Node*>::const_iterator;
  const_iterator begin() const { return nodes_.begin(); }
  const_iterator end() const { return nodes_.end(); }
  std::size_t size() const { return nodes_.size(); }
  bool empty() const { return nodes_.empty(); }
  Node* operator[](std::size_t i) const { return nodes_[i]; }
  Node* front() const { return nodes_.front(); }
  Node* back() const { return nodes_.back(); }
  bool operator==(const NodeList&) const = default;

  // Raw access (see Bag::Cells).
  std::vector<Node*>& Nodes() { return nodes_; }

 private:
  std::vector<Node*> nodes_;
};

void ListInsert(Node* node, NodeList& list);        // nothing when present
void ListRemove(const Node* node, NodeList& list);  // by the node's number
bool ListHas(const Node* node, const NodeList& list);
NodeList ListCopy(const NodeList& list);
void ListUnion(NodeList& list, const NodeList& other);
NodeList ListCommon(const NodeList& a, const NodeList& b);
void ListMinus(NodeList& list, const NodeList& other);
bool ListMeets(const NodeList& a, const NodeList& b);
bool ListSubset(const NodeList& a, const NodeList& b);  // true for an empty a
bool ListEqual(const NodeList& a, const NodeList& b);
void ListRelease(NodeList& list);
void ListPoolFlush();
// ListFromSet and ListToSet need the net: net/Net.h.

}  // namespace tirm
