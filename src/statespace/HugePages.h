#pragma once
// Large arrays read at random lie in huge pages where the system offers
// them: with small pages nearly every access would cost a page walk.

#include <sys/mman.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

namespace tirm {

inline constexpr std::size_t HugePageBytes = std::size_t{1} << 21;

inline std::size_t RoundUp(std::size_t bytes, std::size_t unit) {
  return (bytes + unit - 1) / unit * unit;
}

// A mapping of the given bytes aligned to a huge page and asked to use huge
// pages; the mapped length goes to size. The last huge page is taken whole
// when little of it would be left unused. Mapped memory reads as zeros, and
// it is fresh: heap memory used before may lie in small pages already.
// nullptr when memory is spent.
inline void* MapHugePages(std::size_t bytes, std::size_t& size) {
  size = RoundUp(bytes, 4096);
  if (RoundUp(size, HugePageBytes) - size <= size / 8) size = RoundUp(size, HugePageBytes);
  void* p = mmap(nullptr, size + HugePageBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS,
                 -1, 0);
  if (p == MAP_FAILED) return nullptr;
  const auto start = reinterpret_cast<uintptr_t>(p);
  const uintptr_t aligned = RoundUp(start, HugePageBytes);
  if (aligned > start) munmap(p, aligned - start);
  if (const std::size_t tail = start + HugePageBytes - aligned; tail > 0)
    munmap(reinterpret_cast<void*>(aligned + size), tail);
  madvise(reinterpret_cast<void*>(aligned), size, MADV_HUGEPAGE);
  return reinterpret_cast<void*>(aligned);
}

// Arrays of a huge page or more are mapped on their own, so that their
// memory goes back to the system when they are freed; the smaller ones come
// from the heap.
struct FreeHugeArray {
  std::size_t mapped = 0;  // the bytes mapped, 0 for the heap
  void operator()(void* p) const {
    if (mapped != 0)
      munmap(p, mapped);
    else
      std::free(p);
  }
};
template <typename T>
using HugeArray = std::unique_ptr<T[], FreeHugeArray>;

// An array of n elements of a type that needs no construction, aligned to
// a cache line; from a huge page on it is mapped (see MapHugePages) and
// reads as zeros, below it is not initialised (unless zero). nullptr when
// memory is spent.
template <typename T>
HugeArray<T> TryAllocateHugeArray(std::size_t n, bool zero = false) {
  const std::size_t bytes = n * sizeof(T);
  if (bytes >= HugePageBytes) {
    std::size_t mapped = 0;
    void* p = MapHugePages(bytes, mapped);
    return HugeArray<T>(static_cast<T*>(p), FreeHugeArray{p ? mapped : 0});
  }
  void* p = std::aligned_alloc(64, RoundUp(bytes, 64));
  if (p && zero) std::memset(p, 0, bytes);
  return HugeArray<T>(static_cast<T*>(p));
}

// The same; throws std::bad_alloc when memory is spent.
template <typename T>
HugeArray<T> AllocateHugeArray(std::size_t n) {
  HugeArray<T> array = TryAllocateHugeArray<T>(n);
  if (!array) throw std::bad_alloc();
  return array;
}

}  // namespace tirm
