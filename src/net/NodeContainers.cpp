// NodeSet, Bag and NodeList. The dialogue-bound writer lives in
// NodeContainersWrite.cpp.

#include "net/NodeContainers.h"

#include <algorithm>
#include <bit>
#include <limits>

#include "net/Net.h"

namespace tirm {

namespace {

// Keeps node numbers in sets of 64-bit words, and nodes in bags and lists as vectors sorted by
// Key. Set operations work a word at a time; those that clear bits inside words finish with Trim,
// and NodeSetLast, NodeSetSubset and NodeSetEqual rely on that. Bags and lists look up one node by
// binary search and then compare keys, while sums, unions and the like run a single merge walk
// whose callbacks build the result or set a flag. Nodes match by number, not by pointer, so
// renumbering a node that is held here breaks the order until the cells are sorted again.
constexpr uint32_t WordBits = 64;

uint32_t WordOf(uint32_t n) {
  return n / WordBits;
}
// The 64-bit one matters: shifting a 32-bit 1 by 32 or more is undefined. For n = 70 the word is 1
// and the bit is 6.
uint64_t BitOf(uint32_t n) {
  return uint64_t{1} << (n % WordBits);
}

// Sort key of a node in bags and lists; the special null cell comes last.
uint32_t Key(const Node* node) {
  // 0x10000 is one above the largest value a 16-bit NodeNumber can hold, so the null cell shares
  // its key with no such number.
  return node ? node->number : 0x10000u;
}

}  // namespace

// ---------------------------------------------------------------------------
// NodeSet

void NodeSet::Trim() {
  while (!words_.empty() && words_.back() == 0) words_.pop_back();
  if (words_.empty()) words_ = {};  // an empty set holds no memory
}

// Counts bits in every word on each call, so the cost grows with the largest member rather than
// with the number of members.
uint32_t NodeSet::Count() const {
  uint32_t count = 0;
  for (uint64_t word : words_) count += static_cast<uint32_t>(std::popcount(word));
  return count;
}

NodeSet::Iterator NodeSet::begin() const {
  return Iterator(this, 0);
}

// Starts at the smallest member not below the one given. Bits below it are masked off, so 70 looks
// at word 1 from bit 6 up. NoNode is tested first because it marks the end and must not be turned
// into a word index.
NodeSet::Iterator::Iterator(const NodeSet* set, uint32_t member) : set_(set), member_(member) {
  if (member == NoNode || set->words_.empty()) {
    member_ = NoNode;
    return;
  }
  word_ = WordOf(member);
  bits_ =
      word_ < set->words_.size() ? set->words_[word_] & (~uint64_t{0} << (member % WordBits)) : 0;
  Settle();
}

// Leaves bits_ alone when it still holds a member, otherwise loads words until one is not zero.
// Running out sets member_ to NoNode, which is what makes the iterator equal to end(), as only
// member_ is compared.
void NodeSet::Iterator::Settle() {
  const auto& words = set_->words_;
  while (bits_ == 0) {
    if (++word_ >= words.size()) {
      member_ = NoNode;
      return;
    }
    bits_ = words[word_];
  }
  member_ =
      static_cast<uint32_t>(word_) * WordBits + static_cast<uint32_t>(std::countr_zero(bits_));
}

NodeSet::Iterator& NodeSet::Iterator::operator++() {
  if (member_ == NoNode) return *this;
  // Clears the lowest set bit, the member just visited: binary 1100 becomes 1000, and Settle then
  // finds bit 3.
  bits_ &= bits_ - 1;
  Settle();
  return *this;
}

void NodeSetIncl(NodeSet& set, uint32_t n) {
  const uint32_t w = WordOf(n);
  // New words are zero, so no member appears by growing. The bit set next lands in the last of
  // them, which keeps the last word from being zero.
  if (w >= set.words_.size()) set.words_.resize(w + 1, 0);
  set.words_[w] |= BitOf(n);
}

void NodeSetExcl(NodeSet& set, uint32_t n) {
  const uint32_t w = WordOf(n);
  if (w >= set.words_.size()) return;
  set.words_[w] &= ~BitOf(n);
  // Removing the top member can empty several words at once: taking 200 out of {3, 200} leaves
  // words 1 to 3 zero, and all three must go.
  set.Trim();
}

bool NodeSetHas(const NodeSet& set, uint32_t n) {
  const uint32_t w = WordOf(n);
  return w < set.Words().size() && (set.Words()[w] & BitOf(n)) != 0;
}

// No Trim is needed: OR clears nothing, so the last word of the longer operand stays non-zero.
void NodeSetUnion(NodeSet& set, const NodeSet& other) {
  const auto& theirs = other.words_;
  if (theirs.size() > set.words_.size()) set.words_.resize(theirs.size(), 0);
  for (std::size_t i = 0; i < theirs.size(); ++i) set.words_[i] |= theirs[i];
}

void NodeSetIntersect(NodeSet& set, const NodeSet& other) {
  const auto& theirs = other.words_;
  // Members beyond the other set's last word cannot be in both, so those words are cut before the
  // AND.
  if (set.words_.size() > theirs.size()) set.words_.resize(theirs.size());
  for (std::size_t i = 0; i < set.words_.size(); ++i) set.words_[i] &= theirs[i];
  set.Trim();
}

// Words of set past the end of other have nothing to lose and stay as they are.
void NodeSetMinus(NodeSet& set, const NodeSet& other) {
  const std::size_t common = std::min(set.words_.size(), other.words_.size());
  for (std::size_t i = 0; i < common; ++i) set.words_[i] &= ~other.words_[i];
  set.Trim();
}

bool NodeSetSubset(const NodeSet& a, const NodeSet& b) {
  const auto& x = a.Words();
  const auto& y = b.Words();
  // A longer a has a non-zero last word, thus a member b cannot hold. With untrimmed words this
  // shortcut would give wrong answers.
  if (x.size() > y.size()) return false;
  for (std::size_t i = 0; i < x.size(); ++i) {
    if ((x[i] & ~y[i]) != 0) return false;
  }
  return true;
}

bool NodeSetEqual(const NodeSet& a, const NodeSet& b) {
  return a.Words() == b.Words();
}

bool NodeSetMeets(const NodeSet& a, const NodeSet& b) {
  const std::size_t common = std::min(a.Words().size(), b.Words().size());
  for (std::size_t i = 0; i < common; ++i) {
    if ((a.Words()[i] & b.Words()[i]) != 0) return true;
  }
  return false;
}

uint32_t NodeSetFirst(const NodeSet& set) {
  return NodeSetNext(set, 0);
}

uint32_t NodeSetLast(const NodeSet& set) {
  if (set.Empty()) return NoNode;
  const auto& words = set.Words();
  const uint32_t w = static_cast<uint32_t>(words.size() - 1);
  // The last word is not zero, so the leading zeros number at most 63. For {3, 70} the last word
  // has bit 6 set and 57 leading zeros: 64 + (63 - 57) = 70.
  return w * WordBits + (WordBits - 1 - static_cast<uint32_t>(std::countl_zero(words[w])));
}

// The start itself counts: from 70 in {3, 70} gives 70, from 71 gives NoNode. To step through a
// set, pass the last result plus 1.
uint32_t NodeSetNext(const NodeSet& set, uint32_t from) {
  const auto& words = set.Words();
  uint32_t w = WordOf(from);
  if (from == NoNode || w >= words.size()) return NoNode;
  uint64_t word = words[w] & (~uint64_t{0} << (from % WordBits));
  while (word == 0) {
    if (++w >= words.size()) return NoNode;
    word = words[w];
  }
  return w * WordBits + static_cast<uint32_t>(std::countr_zero(word));
}

void NodeSetRelease(NodeSet& set) {
  set.words_ = {};
}

void NodeSetPoolFlush() {}

// ---------------------------------------------------------------------------
// Bag

namespace {

// Returns the first cell whose key is not below key, which may belong to another node or be the
// end. Callers must compare the key before using it; when it differs, this is the place to insert.
std::vector<BagCell>::iterator BagFind(std::vector<BagCell>& cells, uint32_t key) {
  return std::lower_bound(cells.begin(), cells.end(), key,
                          [](const BagCell& cell, uint32_t k) { return Key(cell.node) < k; });
}

std::vector<BagCell>::const_iterator BagFind(const Bag& bag, uint32_t key) {
  return std::lower_bound(bag.begin(), bag.end(), key,
                          [](const BagCell& cell, uint32_t k) { return Key(cell.node) < k; });
}

uint32_t SaturatedSum(uint32_t a, uint32_t b) {
  const uint32_t most = std::numeric_limits<uint32_t>::max();
  // Compares with most - b because a + b could wrap round before a test sees it. With a =
  // 4294967290 and b = 10, a exceeds 4294967285 and the result stays at the maximum.
  return a > most - b ? most : a + b;
}

// Walks both bags in ascending order in one pass; both(x, y) for a node in
// both, onlyA/onlyB for the others.
template <class Both, class OnlyA, class OnlyB>
void BagMerge(const Bag& a, const Bag& b, Both both, OnlyA onlyA, OnlyB onlyB) {
  // Both bags must be sorted. The callbacks then run in ascending key order, so a caller that only
  // appends gets a sorted bag without sorting.
  auto x = a.begin();
  auto y = b.begin();
  while (x != a.end() && y != b.end()) {
    if (Key(x->node) < Key(y->node)) {
      onlyA(*x++);
    } else if (Key(y->node) < Key(x->node)) {
      onlyB(*y++);
    } else {
      both(*x++, *y++);
    }
  }
  for (; x != a.end(); ++x) onlyA(*x);
  for (; y != b.end(); ++y) onlyB(*y);
}

}  // namespace

// When a cell with the same number exists, its node pointer stays and only the count changes.
void BagAdd(Bag& bag, Node* node, uint32_t n) {
  auto& cells = bag.Cells();
  auto at = BagFind(cells, Key(node));
  if (at != cells.end() && Key(at->node) == Key(node)) {
    at->count = SaturatedSum(at->count, n);
  } else {
    cells.insert(at, BagCell{node, n});
  }
}

// An absent node is no error; the bag is left as it is.
void BagRemove(Bag& bag, const Node* node, uint32_t n) {
  auto& cells = bag.Cells();
  auto at = BagFind(cells, Key(node));
  if (at == cells.end() || Key(at->node) != Key(node)) return;
  // RemoveAll takes the whole entry even when its count is larger, so no
  // arc to a node that is about to go can stay behind.
  if (n >= at->count || n == RemoveAll) {
    cells.erase(at);
    if (cells.empty()) cells = {};
  } else {
    // Here n is below the count, so the subtraction cannot wrap and at least 1 remains.
    at->count -= n;
  }
}

// Setting 0 for an absent node does nothing, unlike BagAdd, which would insert a cell of count 0.
void BagSet(Bag& bag, Node* node, uint32_t n) {
  auto& cells = bag.Cells();
  auto at = BagFind(cells, Key(node));
  const bool present = at != cells.end() && Key(at->node) == Key(node);
  if (present && n != 0) {
    at->count = n;
  } else if (present) {
    cells.erase(at);
    if (cells.empty()) cells = {};
  } else if (n != 0) {
    cells.insert(at, BagCell{node, n});
  }
}

// Tests for the cell, not its count: a cell of count 0 gives true here, while BagCount returns 0
// for it just as for an absent node.
bool BagHas(const Node* node, const Bag& bag) {
  auto at = BagFind(bag, Key(node));
  return at != bag.end() && Key(at->node) == Key(node);
}

uint32_t BagCount(const Node* node, const Bag& bag) {
  auto at = BagFind(bag, Key(node));
  return at != bag.end() && Key(at->node) == Key(node) ? at->count : 0;
}

Bag BagCopy(const Bag& bag) {
  return bag;
}

Bag BagSum(const Bag& a, const Bag& b) {
  Bag sum;
  auto& cells = sum.Cells();
  // The larger size is only the least the sum can need; bags with different nodes make the vector
  // grow further.
  cells.reserve(std::max(a.size(), b.size()));
  auto keep = [&cells](const BagCell& cell) { cells.push_back(cell); };
  BagMerge(
      a, b,
      [&cells](const BagCell& x, const BagCell& y) {
        cells.push_back(BagCell{x.node, SaturatedSum(x.count, y.count)});
      },
      keep, keep);
  return sum;
}

Bag BagMin(const Bag& a, const Bag& b) {
  Bag common;
  auto& cells = common.Cells();
  auto skip = [](const BagCell&) {};
  BagMerge(
      a, b,
      [&cells](const BagCell& x, const BagCell& y) {
        cells.push_back(BagCell{x.node, std::min(x.count, y.count)});
      },
      skip, skip);
  return common;
}

// A node of a that b lacks makes the answer false even when its count is 0. Thus {1:2} is included
// in {1:3, 4:1}, but {1:2, 5:0} is not.
bool BagIncluded(const Bag& a, const Bag& b) {
  bool included = true;
  BagMerge(
      a, b, [&included](const BagCell& x, const BagCell& y) { included &= x.count <= y.count; },
      [&included](const BagCell&) { included = false; }, [](const BagCell&) {});
  return included;
}

// Counts are dropped, and a null cell enters the set as its key, 65536.
NodeSet BagToSet(const Bag& bag) {
  NodeSet set;
  for (const BagCell& cell : bag) NodeSetIncl(set, Key(cell.node));
  return set;
}

void BagRelease(Bag& bag) {
  bag.Cells() = {};
}

void BagPoolFlush() {}

// ---------------------------------------------------------------------------
// NodeList

namespace {

template <class It>
It ListFind(It first, It last, uint32_t key) {
  return std::lower_bound(first, last, key,
                          [](const Node* node, uint32_t k) { return Key(node) < k; });
}

// Works as BagMerge does, but both gets a single node, the one from a, since there are no counts
// to combine.
template <class Both, class OnlyA, class OnlyB>
void ListMerge(const NodeList& a, const NodeList& b, Both both, OnlyA onlyA, OnlyB onlyB) {
  auto x = a.begin();
  auto y = b.begin();
  while (x != a.end() && y != b.end()) {
    if (Key(*x) < Key(*y)) {
      onlyA(*x++);
    } else if (Key(*y) < Key(*x)) {
      onlyB(*y++);
    } else {
      both(*x++);
      ++y;
    }
  }
  for (; x != a.end(); ++x) onlyA(*x);
  for (; y != b.end(); ++y) onlyB(*y);
}

}  // namespace

void ListInsert(Node* node, NodeList& list) {
  auto& nodes = list.Nodes();
  auto at = ListFind(nodes.begin(), nodes.end(), Key(node));
  if (at != nodes.end() && Key(*at) == Key(node)) return;
  nodes.insert(at, node);
}

void ListRemove(const Node* node, NodeList& list) {
  auto& nodes = list.Nodes();
  auto at = ListFind(nodes.begin(), nodes.end(), Key(node));
  if (at == nodes.end() || Key(*at) != Key(node)) return;
  nodes.erase(at);
  if (nodes.empty()) nodes = {};
}

bool ListHas(const Node* node, const NodeList& list) {
  auto at = ListFind(list.begin(), list.end(), Key(node));
  return at != list.end() && Key(*at) == Key(node);
}

NodeList ListCopy(const NodeList& list) {
  return list;
}

// The result is built apart and moved in at the end, so list keeps its old nodes if memory runs
// out during the merge.
void ListUnion(NodeList& list, const NodeList& other) {
  if (other.empty()) return;
  NodeList merged;
  auto& nodes = merged.Nodes();
  // Enough for two lists with no node in common, so the appends never reallocate.
  nodes.reserve(list.size() + other.size());
  auto keep = [&nodes](Node* node) { nodes.push_back(node); };
  ListMerge(list, other, keep, keep, keep);
  list = std::move(merged);
}

NodeList ListCommon(const NodeList& a, const NodeList& b) {
  NodeList common;
  auto& nodes = common.Nodes();
  auto skip = [](Node*) {};
  ListMerge(
      a, b, [&nodes](Node* node) { nodes.push_back(node); }, skip, skip);
  return common;
}

void ListMinus(NodeList& list, const NodeList& other) {
  // With either list empty there is nothing to take away, so the copy is saved.
  if (list.empty() || other.empty()) return;
  NodeList rest;
  auto& nodes = rest.Nodes();
  auto skip = [](Node*) {};
  ListMerge(
      list, other, skip, [&nodes](Node* node) { nodes.push_back(node); }, skip);
  list = std::move(rest);
}

// The walk goes on to the end after the first common node; the flag is only ever set, never
// cleared.
bool ListMeets(const NodeList& a, const NodeList& b) {
  bool meets = false;
  auto skip = [](Node*) {};
  ListMerge(
      a, b, [&meets](Node*) { meets = true; }, skip, skip);
  return meets;
}

bool ListSubset(const NodeList& a, const NodeList& b) {
  bool subset = true;
  ListMerge(
      a, b, [](Node*) {}, [&subset](Node*) { subset = false; }, [](Node*) {});
  return subset;
}

// Compares numbers position by position, which is enough because both lists are sorted without
// duplicates. The lists' own operator== compares pointers instead.
bool ListEqual(const NodeList& a, const NodeList& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (Key(a[i]) != Key(b[i])) return false;
  }
  return true;
}

void ListRelease(NodeList& list) {
  list.Nodes() = {};
}

void ListPoolFlush() {}

}  // namespace tirm
