// What the step computation's files share: the working lists kept between
// calls, operations on sorted transition lists, and the overflow signal of a
// step list.
#pragma once

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <span>
#include <vector>

#include "firing/StepRule.h"

namespace tirm {

// The working lists of the step computation, kept between calls so that a
// walk of the state space allocates nothing once they have grown.
struct FiringContext::Scratch {
  StepList workList, groups, groupSubsets, combined;
  std::vector<uint8_t> workAlive;
  std::vector<uint32_t> grown, group, rest, merged;
  std::vector<std::pair<uint32_t, uint32_t>> byCluster;
  std::vector<uint32_t> passed, reached, candidates;
  StepList extSubsets, reachedSets;
  std::vector<uint8_t> reachedAlive;
  StepList blocks, kept, extensions, out;
  std::vector<uint32_t> blockEnds, extMerged;
};

}  // namespace tirm

namespace tirm::steps {

// Thrown inside the step computation when a list would outgrow its limit;
// caught in ComputeEnabledSteps and turned into " steplist exploded ".
struct ListExploded {};

inline bool Meets(std::span<const uint32_t> a, std::span<const uint32_t> b) {
  auto i = a.begin();
  auto j = b.begin();
  while (i != a.end() && j != b.end()) {
    if (*i == *j) return true;
    if (*i < *j)
      ++i;
    else
      ++j;
  }
  return false;
}

inline bool Subset(std::span<const uint32_t> a, std::span<const uint32_t> b) {
  return std::includes(b.begin(), b.end(), a.begin(), a.end());
}

inline void Union(std::span<const uint32_t> a, std::span<const uint32_t> b,
                  std::vector<uint32_t>& out) {
  out.clear();
  std::set_union(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(out));
}

inline uint32_t ClampedSum(uint32_t a, uint32_t b) {
  const uint64_t sum = uint64_t{a} + b;
  return sum > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<uint32_t>(sum);
}

// Empties every entry contained in another: for each live entry E in order
// and each later live F, E inside F empties E, else F inside E empties F.
// Fills out with the live entries in order (an emptied equal set is the
// earlier one).
void KeepMaximal(const StepList& list, std::vector<uint8_t>& alive, StepList& out);

}  // namespace tirm::steps
