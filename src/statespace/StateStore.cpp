// The graph store: states, arcs and the time records, in large blocks.

#include "statespace/StateStore.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <new>

namespace tirm {

namespace {

// An array addressed from index 0 that grows in blocks of 16384 entries and
// never moves what it holds.
template <typename T>
class BlockArray {
 public:
  static constexpr std::size_t Shift = 14;
  static constexpr std::size_t PerBlock = std::size_t{1} << Shift;
  static constexpr std::size_t BlockBytes = PerBlock * sizeof(T);

  T& operator[](std::size_t i) { return blocks_[i >> Shift][i & (PerBlock - 1)]; }
  const T& operator[](std::size_t i) const { return blocks_[i >> Shift][i & (PerBlock - 1)]; }
  // Makes room for index i; false when the budget or memory is spent.
  bool Reserve(std::size_t i, MemoryBudget& budget) {
    while (i >= blocks_.size() * PerBlock) {
      if (!budget.Take(BlockBytes)) return false;
      T* block = new (std::nothrow) T[PerBlock];
      if (!block) {
        budget.Give(BlockBytes);
        return false;
      }
      blocks_.emplace_back(block);
    }
    return true;
  }
  void Clear(MemoryBudget& budget) {
    budget.Give(blocks_.size() * BlockBytes);
    blocks_.clear();
  }
  std::size_t Bytes() const { return blocks_.size() * BlockBytes; }

 private:
  std::vector<std::unique_ptr<T[]>> blocks_;
};

// The arcs, from index 0, in blocks of 16384: the targets as 32-bit numbers,
// the step numbers in fields of 1, 2 or 4 bytes per block, the fewest that
// hold every step of the block (most nets have fewer than 256 or 65536
// steps, and a block is widened only when a larger step reaches it).
class ArcBlocks {
 public:
  static constexpr std::size_t Shift = BlockArray<StateNumber>::Shift;
  static constexpr std::size_t PerBlock = std::size_t{1} << Shift;

  Arc operator[](std::size_t i) const { return {Step(i), targets_[i]}; }
  void SetTarget(std::size_t i, StateNumber target) { targets_[i] = target; }
  // Appends the steps as arcs from index first on, no targets yet; false
  // (nothing appended that counts) when the budget or memory is spent.
  bool Append(std::size_t first, std::span<const uint32_t> steps, MemoryBudget& budget) {
    if (steps.empty()) return true;
    const std::size_t last = first + steps.size() - 1;
    if (!targets_.Reserve(last, budget)) return false;
    uint32_t largest = 0;
    for (uint32_t step : steps) largest = std::max(largest, step);
    const uint8_t width = WidthFor(largest);
    for (std::size_t b = first >> Shift; b <= last >> Shift; ++b)
      if (!MakeBlock(b, first, width, budget)) return false;
    // block by block, with the block's field width fixed
    for (std::size_t k = 0; k < steps.size();) {
      const std::size_t i = first + k;
      const std::size_t at = i & (PerBlock - 1);
      const std::size_t n = std::min(steps.size() - k, PerBlock - at);
      unsigned char* block = steps_[i >> Shift].get();
      const uint32_t* from = steps.data() + k;
      switch (widths_[i >> Shift]) {
        case 1:
          for (std::size_t j = 0; j < n; ++j) block[at + j] = static_cast<unsigned char>(from[j]);
          break;
        case 2:
          for (std::size_t j = 0; j < n; ++j) Write(block, 2, at + j, from[j]);
          break;
        default:
          std::memcpy(block + 4 * at, from, 4 * n);
      }
      std::fill_n(&targets_[i], n, StateNumber{0});
      k += n;
    }
    return true;
  }
  std::size_t Bytes() const {
    std::size_t bytes = targets_.Bytes();
    for (uint8_t w : widths_) bytes += PerBlock * w;
    return bytes;
  }
  void Clear(MemoryBudget& budget) {
    targets_.Clear(budget);
    for (uint8_t w : widths_) budget.Give(PerBlock * w);
    steps_.clear();
    widths_.clear();
    widest_ = 1;
  }

 private:
  static uint8_t WidthFor(uint32_t step) { return step < 256 ? 1 : step < 65536 ? 2 : 4; }
  static uint32_t Read(const unsigned char* block, uint8_t width, std::size_t k) {
    if (width == 1) return block[k];
    if (width == 2) {
      uint16_t v;
      std::memcpy(&v, block + 2 * k, 2);
      return v;
    }
    uint32_t v;
    std::memcpy(&v, block + 4 * k, 4);
    return v;
  }
  static void Write(unsigned char* block, uint8_t width, std::size_t k, uint32_t step) {
    if (width == 1) {
      block[k] = static_cast<unsigned char>(step);
    } else if (width == 2) {
      const auto v = static_cast<uint16_t>(step);
      std::memcpy(block + 2 * k, &v, 2);
    } else {
      std::memcpy(block + 4 * k, &step, 4);
    }
  }
  uint32_t Step(std::size_t i) const {
    return Read(steps_[i >> Shift].get(), widths_[i >> Shift], i & (PerBlock - 1));
  }
  // Block b exists with fields of at least width bytes; the arcs before
  // index first are kept. A new or widened block takes the widest fields so
  // far, which the next states will likely need again.
  bool MakeBlock(std::size_t b, std::size_t first, uint8_t width, MemoryBudget& budget) {
    widest_ = std::max(widest_, width);
    if (b < steps_.size() && widths_[b] >= width) return true;
    const uint8_t w = widest_;
    if (!budget.Take(PerBlock * w)) return false;
    std::unique_ptr<unsigned char[]> block(new (std::nothrow) unsigned char[PerBlock * w]);
    if (!block) {
      budget.Give(PerBlock * w);
      return false;
    }
    if (b == steps_.size()) {
      steps_.push_back(std::move(block));
      widths_.push_back(w);
      return true;
    }
    const std::size_t kept = std::min(PerBlock, first - (b << Shift));
    for (std::size_t k = 0; k < kept; ++k)
      Write(block.get(), w, k, Read(steps_[b].get(), widths_[b], k));
    budget.Give(PerBlock * widths_[b]);
    steps_[b] = std::move(block);
    widths_[b] = w;
    return true;
  }

  BlockArray<StateNumber> targets_;
  std::vector<std::unique_ptr<unsigned char[]>> steps_;
  std::vector<uint8_t> widths_;
  uint8_t widest_ = 1;
};

// A share of the machine's physical memory that one graph may take.
std::size_t DefaultMemoryLimit() {
  long pages = sysconf(_SC_PHYS_PAGES);
  long pageSize = sysconf(_SC_PAGESIZE);
  if (pages <= 0 || pageSize <= 0) return SIZE_MAX;
  return static_cast<std::size_t>(pages) / 10 * 7 * static_cast<std::size_t>(pageSize);
}

}  // namespace

struct GraphStore::Blocks {
  MemoryBudget budget;
  // arcsBefore[s - 1]: the arcs of the states before s; one more entry for
  // the end of the last state.
  BlockArray<uint32_t> arcsBefore;
  ArcBlocks arcs;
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
  blocks_->budget.limit = bytes;
}

bool GraphStore::InitGraphStore(std::span<const uint16_t> placeNumbers, bool timed) {
  ClearGraphStore();
  try {
    placeNumbers_.assign(placeNumbers.begin(), placeNumbers.end());
    timed_ = timed;
    capacities_.assign(placeNumbers.size(), 0);
    for (VectorStore* v : {&markings_, &clocks_, &blocks_->statePairs})
      v->SetBudget(&blocks_->budget);
    markings_.Init(placeNumbers.size());
    if (timed) {
      clocks_.Init(placeNumbers.size());
      blocks_->statePairs.Init(2);
    }
    if (!blocks_->arcsBefore.Reserve(0, blocks_->budget)) throw std::bad_alloc();
    blocks_->arcsBefore[0] = 0;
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
  b.arcsBefore.Clear(b.budget);
  b.arcs.Clear(b.budget);
  b.delays.Clear(b.budget);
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
  memoryExhausted_ = true;
  if (messages_.memoryExhausted) messages_.memoryExhausted();
}

MarkingNumber GraphStore::StoreMarking(std::span<const uint32_t> marking, bool& isNew) {
  MarkingNumber n = markings_.Store(marking, isNew);
  if (n == 0) {
    ReportMemoryExhausted();
    return 0;
  }
  if (isNew) RaiseCapacities(marking);
  return n;
}

MarkingNumber GraphStore::StorePackedMarking(const uint64_t* words, uint64_t hash,
                                             std::span<uint32_t> marking, bool& isNew) {
  MarkingNumber n = markings_.StorePacked(words, hash, isNew);
  if (n == 0) {
    ReportMemoryExhausted();
    return 0;
  }
  if (isNew) {
    markings_.Unpack(words, marking);
    RaiseCapacities(marking);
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
  compareScratch_.resize(placeNumbers_.size());
  markings_.Load(n, compareScratch_);
  return compareScratch_;
}

StateNumber GraphStore::AddState(MarkingNumber marking, ClockNumber clocks,
                                 std::span<const uint32_t> steps, uint32_t delay) {
  Blocks& b = *blocks_;
  const uint64_t arcsAfter = uint64_t{arcCount_} + steps.size();
  if (stateCount_ >= 4294967294u || arcsAfter > 4294967294u) {
    ReportMemoryExhausted();
    return 0;
  }
  bool room = false;
  try {
    room = b.arcsBefore.Reserve(std::size_t{stateCount_} + 1, b.budget) &&
           b.arcs.Append(arcCount_, steps, b.budget) &&
           (!timed_ || b.delays.Reserve(stateCount_, b.budget));
  } catch (const std::bad_alloc&) {
  }
  if (!room) {
    ReportMemoryExhausted();
    return 0;
  }
  if (timed_) {
    bool isNew = false;
    const uint32_t pair[2] = {marking, clocks};
    if (b.statePairs.Store(pair, isNew) == 0) {
      ReportMemoryExhausted();
      return 0;
    }
    b.delays[stateCount_] = delay;
  }
  arcCount_ = static_cast<uint32_t>(arcsAfter);
  ++stateCount_;
  b.arcsBefore[stateCount_] = arcCount_;
  return stateCount_;
}

StateNumber GraphStore::FindState(MarkingNumber marking, ClockNumber clocks) const {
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

ArcIndex GraphStore::FirstArc(StateNumber s) const {
  return ArcCountOf(s) == 0 ? 0 : blocks_->arcsBefore[s - 1] + 1;
}
uint32_t GraphStore::ArcCountOf(StateNumber s) const {
  if (!ValidState(s)) return 0;
  return blocks_->arcsBefore[s] - blocks_->arcsBefore[s - 1];
}
Arc GraphStore::ArcOf(ArcIndex i) const {
  return blocks_->arcs[i - 1];
}
void GraphStore::SetArcTarget(ArcIndex i, StateNumber target) {
  blocks_->arcs.SetTarget(i - 1, target);
}

ArcIndex GraphStore::FindArc(StateNumber s, uint32_t step) const {
  const ArcIndex first = FirstArc(s);
  for (uint32_t k = 0; first != 0 && k < ArcCountOf(s); ++k)
    if (ArcOf(first + k).step == step) return first + k;
  return 0;
}

void GraphStore::LoadState(StateNumber s, std::span<uint32_t> marking,
                           std::span<uint32_t> clocks) const {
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
  auto it = std::lower_bound(placeNumbers_.begin(), placeNumbers_.end(), placeNumber);
  if (it == placeNumbers_.end() || *it != placeNumber) return 0;
  return capacities_[static_cast<std::size_t>(it - placeNumbers_.begin())];
}

bool GraphStore::IsDead(StateNumber s) const {
  return std::binary_search(deadStates_.begin(), deadStates_.end(), s);
}

void GraphStore::AddDeadState(StateNumber s) {
  if (deadStates_.empty() || deadStates_.back() < s)
    deadStates_.push_back(s);
  else if (!IsDead(s))
    deadStates_.insert(std::lower_bound(deadStates_.begin(), deadStates_.end(), s), s);
}

void GraphStore::SetFiredTransitions(std::vector<uint16_t> transitions) {
  firedTransitions_ = std::move(transitions);
  std::sort(firedTransitions_.begin(), firedTransitions_.end());
}

std::size_t GraphStore::BytesUsed() const {
  return blocks_->budget.used;
}
std::size_t GraphStore::ArcBytes() const {
  return blocks_->arcs.Bytes();
}

}  // namespace tirm
