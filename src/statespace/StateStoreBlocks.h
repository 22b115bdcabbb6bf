#pragma once
// The arrays of the graph store that grow in blocks and never move what they
// hold: plain arrays of numbers and the arcs.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <span>
#include <vector>

namespace tirm {

// The bytes a graph may take; every block the store allocates is taken from
// it, so that the search stops with "Memory exhausted!" before the machine's
// memory runs out.
struct MemoryBudget {
  std::size_t limit = SIZE_MAX;
  std::size_t used = 0;
  bool Take(std::size_t bytes) {
    if (bytes > limit - used) return false;
    used += bytes;
    return true;
  }
  void Give(std::size_t bytes) { used -= bytes < used ? bytes : used; }
};

struct Arc {
  uint32_t step = 0;    // the StepNumber of the step fired
  uint32_t target = 0;  // the StateNumber reached, 0 while it has not been computed
};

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
  static constexpr std::size_t Shift = BlockArray<uint32_t>::Shift;
  static constexpr std::size_t PerBlock = std::size_t{1} << Shift;

  // Inlined: a search reads a step per arc followed.
  [[gnu::always_inline]] Arc operator[](std::size_t i) const { return {Step(i), targets_[i]}; }
  void SetTarget(std::size_t i, uint32_t target) { targets_[i] = target; }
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
      if ((b >= steps_.size() || widths_[b] < width) && !MakeBlock(b, first, width, budget))
        return false;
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
      uint32_t* targets = &targets_[i];
      for (std::size_t j = 0; j < n; ++j) targets[j] = 0;
      k += n;
    }
    return true;
  }
  // Makes room for count arcs from index 0 on, at once, with fields for
  // steps up to largest; their steps and targets are then written by
  // SetStep and SetTarget (calls for different arcs may run on several
  // threads). False when the budget or memory is spent.
  bool Resize(std::size_t count, uint32_t largest, MemoryBudget& budget) {
    if (count == 0) return true;
    if (!targets_.Reserve(count - 1, budget)) return false;
    const uint8_t width = WidthFor(largest);
    for (std::size_t b = 0; b <= (count - 1) >> Shift; ++b)
      if (!MakeBlock(b, b << Shift, width, budget)) return false;
    return true;
  }
  void SetStep(std::size_t i, uint32_t step) {
    Write(steps_[i >> Shift].get(), widths_[i >> Shift], i & (PerBlock - 1), step);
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
  [[gnu::always_inline]] static uint32_t Read(const unsigned char* block, uint8_t width,
                                              std::size_t k) {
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
  [[gnu::always_inline]] uint32_t Step(std::size_t i) const {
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

  BlockArray<uint32_t> targets_;
  std::vector<std::unique_ptr<unsigned char[]>> steps_;
  std::vector<uint8_t> widths_;
  uint8_t widest_ = 1;
};

}  // namespace tirm
