#pragma once
// Large arrays read at random lie in huge pages where the system offers
// them: with small pages nearly every access would cost a page walk.

#include <sys/mman.h>

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <new>

namespace tirm {

inline constexpr std::size_t HugePageBytes = std::size_t{1} << 21;

struct FreeArray {
  void operator()(void* p) const { std::free(p); }
};
template <typename T>
using HugeArray = std::unique_ptr<T[], FreeArray>;

// An array of n elements of a type that needs no construction, not
// initialised; from a huge page on it is aligned to huge pages and asked to
// use them. Throws std::bad_alloc when memory is spent.
template <typename T>
HugeArray<T> AllocateHugeArray(std::size_t n) {
  const std::size_t bytes = n * sizeof(T);
  const std::size_t align = bytes >= HugePageBytes ? HugePageBytes : 64;
  void* p = std::aligned_alloc(align, (bytes + align - 1) / align * align);
  if (!p) throw std::bad_alloc();
  if (align == HugePageBytes) madvise(p, bytes, MADV_HUGEPAGE);
  return HugeArray<T>(static_cast<T*>(p));
}

}  // namespace tirm
