#pragma once
// Small helpers of the stores of packed vectors: the bits a count needs and
// the mixing of a 64-bit word into a hash.

#include <bit>
#include <cstdint>

namespace tirm {

// The bits of the smallest field that holds value (at least 1).
inline uint32_t BitsFor(uint32_t value) {
  return value == 0 ? 1 : 32 - std::countl_zero(value);
}

// A 64-bit finaliser: every bit of h reaches every bit of the result.
inline uint64_t MixWord(uint64_t h) {
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdULL;
  h ^= h >> 33;
  h *= 0xc4ceb9fe1a85ec53ULL;
  h ^= h >> 33;
  return h;
}

}  // namespace tirm
