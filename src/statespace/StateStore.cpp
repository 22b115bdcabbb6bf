// The graph store: states, arcs and the time records, in large blocks.

#include "statespace/StateStore.h"

#include <unistd.h>

#include <algorithm>
#include <new>

#include "statespace/PackedWords.h"

namespace tirm {

namespace {

// A share of the machine's physical memory that one graph may take.
std::size_t DefaultMemoryLimit() {
  // sysconf gives -1 when it can't tell a value; the limit is then SIZE_MAX, which is no limit in
  // practice.
  long pages = sysconf(_SC_PHYS_PAGES);
  long pageSize = sysconf(_SC_PAGESIZE);
  if (pages <= 0 || pageSize <= 0) return SIZE_MAX;
  // Dividing before multiplying keeps the product in range, at the cost of a few pages: 4194304
  // pages of 4096 bytes give 419430 * 7 = 2936010 pages, about 11.2 of 16 GiB.
  return static_cast<std::size_t>(pages) / 10 * 7 * static_cast<std::size_t>(pageSize);
}

}  // namespace

// The budget stands first so that it is destroyed last, after the members that draw on it.
struct GraphStore::Blocks {
  MemoryBudget budget;
  // With time: state s is the pair (marking, clocks) numbered s.
  VectorStore statePairs;
  BlockArray<uint32_t> delays;
};

GraphStore::GraphStore() : blocks_(std::make_unique<Blocks>()) {
  memoryLimit_ = DefaultMemoryLimit();
  blocks_->budget.limit = memoryLimit_;
}

// The vectors give their memory back to the budget, which the blocks hold.
GraphStore::~GraphStore() {
  ClearGraphStore();
  markings_.SetBudget(nullptr);
  clocks_.SetBudget(nullptr);
}

void GraphStore::SetMemoryLimit(std::size_t bytes) {
  memoryLimit_ = bytes;
  // The limit is kept twice: the budget's copy governs allocations, memoryLimit_ serves
  // MemoryLimit() and BulkLoadFits. InitGraphStore changes neither, so a limit holds for later
  // graphs too.
  blocks_->budget.limit = bytes;
}

bool GraphStore::InitGraphStore(std::span<const uint16_t> placeNumbers, bool timed) {
  ClearGraphStore();
  try {
    placeNumbers_.assign(placeNumbers.begin(), placeNumbers.end());
    timed_ = timed;
    capacities_.assign(placeNumbers.size(), 0);
    // The budget must be set before the Init calls and the first stores, so that their memory is
    // counted.
    for (VectorStore* v : {&markings_, &clocks_, &blocks_->statePairs})
      v->SetBudget(&blocks_->budget);
    markings_.Init(placeNumbers.size());
    if (timed) {
      clocks_.Init(placeNumbers.size());
      blocks_->statePairs.Init(2);
    }
    // Entry 0 is the arc count before state 1. ArcCountOf and FirstArc subtract or read the entry
    // before a state's own, so it must exist before the first AddState. The throw sends a refused
    // reservation down the same path as a failed allocation.
    if (!arcsBefore_.Reserve(0, blocks_->budget)) throw std::bad_alloc();
    arcsBefore_[0] = 0;
  } catch (const std::bad_alloc&) {
    ReportMemoryExhausted();
    return false;
  }
  return true;
}

void GraphStore::ClearGraphStore() {
  Blocks& b = *blocks_;
  markings_.Clear();
  clocks_.Clear();
  b.statePairs.Clear();
  arcsBefore_.Clear(b.budget);
  arcs_.Clear(b.budget);
  b.delays.Clear(b.budget);
  // This follows the Clear calls, which still work on the budget. The place numbers, the timed
  // flag, the limit and the messages outlive the clearing.
  b.budget.used = 0;
  capacities_.clear();
  deadStates_.clear();
  firedTransitions_.clear();
  stateCount_ = 0;
  arcCount_ = 0;
  memoryExhausted_ = false;
}

void GraphStore::ReportMemoryExhausted() {
  if (memoryExhausted_) return;
  // Set before the callback runs, so that a report made from inside it returns at once. Only
  // ClearGraphStore resets the flag.
  memoryExhausted_ = true;
  if (messages_.memoryExhausted) messages_.memoryExhausted();
}

MarkingNumber GraphStore::StoreMarking(std::span<const uint32_t> marking, bool& isNew) {
  MarkingNumber n = markings_.Store(marking, isNew);
  if (n == 0) {
    ReportMemoryExhausted();
    return 0;
  }
  // A marking stored earlier has raised the capacities already, so a repeated one can't change
  // them.
  if (isNew) RaiseCapacities(marking);
  return n;
}

MarkingNumber GraphStore::StorePacked(const uint64_t* words, uint64_t hash, bool& isNew) {
  const MarkingNumber n = markings_.StorePacked(words, hash, isNew);
  if (n == 0) ReportMemoryExhausted();
  return n;
}

MarkingNumber GraphStore::StorePackedMarking(const uint64_t* words, uint64_t hash,
                                             std::span<uint32_t> marking, bool& isNew) {
  const MarkingNumber n = StorePacked(words, hash, isNew);
  // For a marking already stored, the caller's marking vector is left as it was; it may be read
  // only when isNew is true.
  if (n != 0 && isNew) {
    markings_.Unpack(words, marking);
    RaiseCapacities(marking);
  }
  return n;
}

MarkingNumber GraphStore::StorePackedSuccessor(const uint64_t* words, uint64_t hash,
                                               std::span<const uint32_t> parent,
                                               std::span<const VectorStore::FieldChange> changes,
                                               std::span<uint32_t> marking, bool& isNew) {
  const MarkingNumber n = StorePacked(words, hash, isNew);
  if (n != 0 && isNew) {
    // The parent is stored, so its counts are already in the capacities and only changed entries
    // need comparing. Parent (3, 0, 5) with -1 at entry 0 and +2 at entry 1 gives (2, 2, 5), and
    // entry 2 is not looked at.
    std::copy(parent.begin(), parent.end(), marking.begin());
    for (const VectorStore::FieldChange& c : changes) {
      uint32_t& count = marking[c.entry];
      // The sum is formed in 64 signed bits, so a negative delta subtracts as it should before the
      // result is narrowed.
      count = static_cast<uint32_t>(count + c.delta);
      capacities_[c.entry] = std::max(capacities_[c.entry], count);
    }
  }
  return n;
}

void GraphStore::RaiseCapacities(std::span<const uint32_t> marking) {
  for (std::size_t i = 0; i < capacities_.size(); ++i)
    capacities_[i] = std::max(capacities_[i], marking[i]);
}

ClockNumber GraphStore::StoreClocks(std::span<const uint32_t> clocks, bool& isNew) {
  ClockNumber n = clocks_.Store(clocks, isNew);
  if (n == 0) ReportMemoryExhausted();
  return n;
}

MarkingNumber GraphStore::FindMarking(std::span<const uint32_t> marking) const {
  return markings_.Find(marking);
}
ClockNumber GraphStore::FindClocks(std::span<const uint32_t> clocks) const {
  return clocks_.Find(clocks);
}

void GraphStore::LoadMarking(MarkingNumber n, std::span<uint32_t> out) const {
  if (n >= 1 && n <= markings_.Count()) markings_.Load(n, out);
}
void GraphStore::LoadClocks(ClockNumber n, std::span<uint32_t> out) const {
  if (n >= 1 && n <= clocks_.Count()) clocks_.Load(n, out);
}
uint32_t GraphStore::TokenCount(MarkingNumber n, std::size_t placeIndex) const {
  return markings_.Entry(n, placeIndex);
}

bool GraphStore::CheckStored(MarkingNumber n) const {
  if (n >= 1 && n <= markings_.Count()) return true;
  if (messages_.diagramError) messages_.diagramError();
  return false;
}

bool GraphStore::VectorCoversStored(std::span<const uint32_t> vector, MarkingNumber n,
                                    std::vector<std::size_t>* greater) const {
  if (greater) greater->clear();
  if (!CheckStored(n)) return false;
  const std::vector<uint32_t>& stored = Unpacked(n);
  // The scan runs from the last place down, so greater fills in descending order and is reversed
  // at the end. Vector (2, 1, 4) against stored (1, 1, 3) collects 2, then 0, and returns 0, 2.
  // One smaller place drops whatever was collected.
  for (std::size_t i = vector.size(); i-- > 0;) {
    if (vector[i] < stored[i]) {
      if (greater) greater->clear();
      return false;
    }
    if (vector[i] > stored[i] && greater) greater->push_back(i);
  }
  if (greater) std::reverse(greater->begin(), greater->end());
  return true;
}

bool GraphStore::StoredCoversVector(std::span<const uint32_t> vector, MarkingNumber n) const {
  if (!CheckStored(n)) return false;
  const std::vector<uint32_t>& stored = Unpacked(n);
  for (std::size_t i = vector.size(); i-- > 0;)
    if (vector[i] > stored[i]) return false;
  return true;
}

const std::vector<uint32_t>& GraphStore::Unpacked(MarkingNumber n) const {
  // The scratch vector is shared by both comparisons, although they are const: two threads must
  // not compare on the same store at once.
  compareScratch_.resize(placeNumbers_.size());
  markings_.Load(n, compareScratch_);
  return compareScratch_;
}

// Without time the marking argument is not stored, since MarkingOf returns the state number
// itself. Callers must therefore add states in the order of their new markings, one state for
// each.
StateNumber GraphStore::AddState(MarkingNumber marking, ClockNumber clocks,
                                 std::span<const uint32_t> steps, uint32_t delay) {
  Blocks& b = *blocks_;
  // Added in 64 bits, so that the sum can't wrap before it is checked against the 32-bit range.
  const uint64_t arcsAfter = uint64_t{arcCount_} + steps.size();
  if (stateCount_ >= 4294967294u || arcsAfter > 4294967294u) {
    ReportMemoryExhausted();
    return 0;
  }
  bool room = false;
  try {
    // All room is made before any count moves, so a failure leaves StateCount() and ArcCount() as
    // they were. arcsBefore_ needs one entry more than there are states.
    room = arcsBefore_.Reserve(std::size_t{stateCount_} + 1, b.budget) &&
           arcs_.Append(arcCount_, steps, b.budget) &&
           (!timed_ || b.delays.Reserve(stateCount_, b.budget));
  } catch (const std::bad_alloc&) {
  }
  // A thrown bad_alloc leaves room false and so ends here as well.
  if (!room) {
    ReportMemoryExhausted();
    return 0;
  }
  if (timed_) {
    bool isNew = false;
    const uint32_t pair[2] = {marking, clocks};
    // The pair must not be stored yet (FindState tells): pairs are numbered in order of first
    // storage, and only a new one gets the number of the state being added.
    if (b.statePairs.Store(pair, isNew) == 0) {
      ReportMemoryExhausted();
      return 0;
    }
    b.delays[stateCount_] = delay;
  }
  // With 2 states and 5 arcs stored, a state with 2 arcs sets arcCount_ to 7 and arcsBefore_[3] to
  // 7; FirstArc(3) is then arcsBefore_[2] + 1 = 6, and its arcs are 6 and 7.
  arcCount_ = static_cast<uint32_t>(arcsAfter);
  ++stateCount_;
  arcsBefore_[stateCount_] = arcCount_;
  return stateCount_;
}

bool GraphStore::BulkLoadFits(uint32_t states, uint64_t arcs,
                              std::span<const uint32_t> capacities) const {
  // The fields of a store that widens them as counts grow may get twice the
  // bits the largest counts need; the table holds at most two slots per
  // marking, and a growing segment a copy of its old slots.
  const uint32_t words = PlaceFields(
      capacities.size(), [&](std::size_t i) { return std::min(32u, 2 * BitsFor(capacities[i])); },
      [](std::size_t, uint32_t, uint32_t) {});
  const uint64_t perState = words == 1 ? 2 * 12 + 4 + 4 : 8 * words + 3 * 8 + 4;
  // A quarter is added to the estimate, and 64 MiB on top. A million one-word states at 32 bytes
  // with three million arcs make 56000000 bytes, then 70000000, and 137108864 in the end.
  const uint64_t bytes = (uint64_t{states} * perState + arcs * 8) / 4 * 5 + (uint64_t{64} << 20);
  if (stateCount_ != 0 || timed_ || states == 0 || arcs > 4294967294u) return false;
  // The min keeps the unsigned difference from wrapping when more than the limit is in use; the
  // room left is then 0.
  return bytes <= memoryLimit_ - std::min(memoryLimit_, blocks_->budget.used);
}

bool GraphStore::BeginBulkLoad(uint32_t states, std::span<const uint32_t> capacities) {
  try {
    // BulkState doesn't raise capacities, so they are taken over whole here. arcsBefore_ is
    // reserved up to the last state now because BulkState, which may run on several threads,
    // writes to it without allocating.
    capacities_.assign(capacities.begin(), capacities.end());
    return arcsBefore_.Reserve(states, blocks_->budget) && markings_.BulkBegin(states, capacities);
  } catch (const std::bad_alloc&) {
    return false;
  }
}

bool GraphStore::FinishBulkStates(uint32_t arcs, uint32_t largestStep) {
  try {
    if (!arcs_.Resize(arcs, largestStep, blocks_->budget)) return false;
  } catch (const std::bad_alloc&) {
    return false;
  }
  markings_.BulkFinish();
  // Taken from the marking count, as state and marking numbers are the same without time. Until
  // here stateCount_ is 0 and ValidState rejects every state.
  stateCount_ = markings_.Count();
  arcCount_ = arcs;
  return true;
}

StateNumber GraphStore::FindState(MarkingNumber marking, ClockNumber clocks) const {
  // A marking that is stored but has no state yet lies above stateCount_ and gives 0.
  if (!timed_) return marking <= stateCount_ ? marking : 0;
  const uint32_t pair[2] = {marking, clocks};
  return blocks_->statePairs.Find(pair);
}

std::vector<StateNumber> GraphStore::StatesWithMarking(MarkingNumber n) const {
  std::vector<StateNumber> states;
  if (n == 0) return states;
  if (!timed_) {
    if (n <= stateCount_) states.push_back(n);
    return states;
  }
  // The scan can start at n because a state brings at most one new marking, so marking n can't
  // occur before state n. With markings 1, 1, 2 in states 1 to 3, marking 2 first appears in state
  // 3. It reads each later state, so the cost grows with the graph.
  for (StateNumber s = n; s <= stateCount_; ++s)
    if (MarkingOf(s) == n) states.push_back(s);
  return states;
}

MarkingNumber GraphStore::MarkingOf(StateNumber s) const {
  if (!ValidState(s)) return 0;
  return timed_ ? blocks_->statePairs.Entry(s, 0) : s;
}
ClockNumber GraphStore::ClocksOf(StateNumber s) const {
  if (!ValidState(s) || !timed_) return 0;
  return blocks_->statePairs.Entry(s, 1);
}
uint32_t GraphStore::StateDelay(StateNumber s) const {
  if (!ValidState(s) || !timed_) return NoDelay;
  return blocks_->delays[s - 1];
}

ArcIndex GraphStore::FindArc(StateNumber s, uint32_t step) const {
  const ArcIndex first = FirstArc(s);
  // A linear scan, where the first match wins. FirstArc gives 0 for a state that is invalid or has
  // no arcs, and the loop is then skipped.
  for (uint32_t k = 0; first != 0 && k < ArcCountOf(s); ++k)
    if (ArcOf(first + k).step == step) return first + k;
  return 0;
}

void GraphStore::LoadState(StateNumber s, std::span<uint32_t> marking,
                           std::span<uint32_t> clocks) const {
  // An invalid state leaves both output vectors untouched.
  if (!ValidState(s)) return;
  LoadMarking(MarkingOf(s), marking);
  if (timed_ && !clocks.empty()) LoadClocks(ClocksOf(s), clocks);
}

uint32_t GraphStore::MarkingCount() const {
  return markings_.Count();
}
uint32_t GraphStore::ClockCount() const {
  return clocks_.Count();
}

uint32_t GraphStore::CapacityOfPlace(uint16_t placeNumber) const {
  // Relies on the place numbers being ascending. With places 2, 5, 9, number 5 is found at index
  // 1, while 6 stops at 9, differs and gives 0.
  auto it = std::lower_bound(placeNumbers_.begin(), placeNumbers_.end(), placeNumber);
  if (it == placeNumbers_.end() || *it != placeNumber) return 0;
  return capacities_[static_cast<std::size_t>(it - placeNumbers_.begin())];
}

bool GraphStore::IsDead(StateNumber s) const {
  return std::binary_search(deadStates_.begin(), deadStates_.end(), s);
}

void GraphStore::AddDeadState(StateNumber s) {
  // Keeps the list ascending and free of duplicates, as the binary search in IsDead needs. With 2
  // and 7 listed, 9 is appended, 7 is ignored and 4 is inserted between them.
  if (deadStates_.empty() || deadStates_.back() < s)
    deadStates_.push_back(s);
  else if (!IsDead(s))
    deadStates_.insert(std::lower_bound(deadStates_.begin(), deadStates_.end(), s), s);
}

void GraphStore::SetFiredTransitions(std::vector<uint16_t> transitions) {
  firedTransitions_ = std::move(transitions);
  // Sorts only; a transition passed twice stays in the list twice.
  std::sort(firedTransitions_.begin(), firedTransitions_.end());
}

std::size_t GraphStore::BytesUsed() const {
  // Counts what was drawn from the budget; the plain vectors, such as capacities and dead states,
  // are not in it.
  return blocks_->budget.used;
}
std::size_t GraphStore::ArcBytes() const {
  return arcs_.Bytes();
}

}  // namespace tirm
