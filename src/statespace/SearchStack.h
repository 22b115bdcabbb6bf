#pragma once
// The positions of a depth-first search below its top, a few bytes each.
//
// A position is kept as three numbers: the differences of its state and of
// its next arc to the state above it and the end of that state's arcs (a
// state above is stored later, so neither is negative), and the arcs it has
// left. When the search goes deep they are small, and a number takes one byte per seven bits: the
// groups of seven bits go most significant first, and every byte but the
// first of a number has its high bit set, so that the numbers read in both
// directions.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tirm {

class SearchStack {
 public:
  void Push(uint32_t a, uint32_t b, uint32_t c) {
    Put(a);
    Put(b);
    Put(c);
    ++size_;
  }
  // Removes the last numbers pushed; the stack must not be empty.
  void Pop(uint32_t& a, uint32_t& b, uint32_t& c) {
    c = TakeBack();
    b = TakeBack();
    a = TakeBack();
    --size_;
  }
  std::size_t Size() const { return size_; }
  void Clear() {
    bytes_.clear();
    size_ = 0;
  }
  // Visits the positions from the first pushed on: visit(a, b, c).
  template <typename Visit>
  void ForEach(Visit visit) const {
    std::size_t at = 0;
    while (at < bytes_.size()) {
      const uint32_t a = Read(at);
      const uint32_t b = Read(at);
      const uint32_t c = Read(at);
      visit(a, b, c);
    }
  }

 private:
  static constexpr uint8_t More = 0x80;  // not the first byte of its number

  void Put(uint32_t v) {
    int shift = 28;
    while (shift > 0 && (v >> shift) == 0) shift -= 7;
    bytes_.push_back(static_cast<uint8_t>((v >> shift) & 0x7f));
    for (shift -= 7; shift >= 0; shift -= 7)
      bytes_.push_back(static_cast<uint8_t>(More | ((v >> shift) & 0x7f)));
  }
  uint32_t TakeBack() {
    uint32_t v = 0;
    for (int shift = 0;; shift += 7) {
      const uint8_t byte = bytes_.back();
      bytes_.pop_back();
      v |= static_cast<uint32_t>(byte & 0x7f) << shift;
      if ((byte & More) == 0) return v;
    }
  }
  uint32_t Read(std::size_t& at) const {
    uint32_t v = bytes_[at++];
    while (at < bytes_.size() && (bytes_[at] & More) != 0) v = (v << 7) | (bytes_[at++] & 0x7f);
    return v;
  }

  std::vector<uint8_t> bytes_;
  std::size_t size_ = 0;
};

}  // namespace tirm
