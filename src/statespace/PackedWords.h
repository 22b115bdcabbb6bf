#pragma once
// Small helpers of the stores of packed vectors: the bits a count needs,
// the placing of fields in words and the mixing of a 64-bit word into a
// hash.

#include <bit>
#include <cstddef>
#include <cstdint>

namespace tirm {

// The bits of the smallest field that holds value (at least 1).
inline uint32_t BitsFor(uint32_t value) {
  return value == 0 ? 1 : 32 - std::countl_zero(value);
}

// Fields of width(i) bits for i = 0 .. count - 1, word after word, each in
// the first word with room for it (no field straddles two words): calls
// place(i, word, shift) for each and returns the words they take (at least
// one).
template <typename Width, typename Place>
uint32_t PlaceFields(std::size_t count, Width width, Place place) {
  uint32_t word = 0, bit = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const uint32_t bits = width(i);
    if (bit + bits > 64) {
      ++word;
      bit = 0;
    }
    place(i, word, bit);
    bit += bits;
  }
  return word + 1;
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

// The hash of a vector packed in the given words. The words are mixed apart,
// each with its position, so that the mixes of a long vector overlap in the
// processor instead of waiting for one another.
inline uint64_t HashPackedWords(const uint64_t* p, std::size_t words) {
  constexpr uint64_t Seed = 0x9e3779b97f4a7c15ULL;
  if (words == 1) return MixWord(Seed ^ p[0]);
  uint64_t h = 0;
  for (std::size_t i = 0; i < words; ++i) h ^= MixWord(p[i] + (i + 1) * 0xd6e8feb86659fd93ULL);
  return h;
}

}  // namespace tirm
