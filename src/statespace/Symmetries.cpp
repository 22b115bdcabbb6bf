// The symmetry group once computed: its enumeration and the orbit
// representatives of states.
#include "statespace/Symmetries.h"

#include <algorithm>
#include <numeric>

namespace tirm {

void SymmetryGroup::Free() {
  status_ = '?';
  generators_ = 0;
  count_ = 0;
  overflow_ = false;
  initialSymmetric_ = false;
  levels_.clear();
  placeClasses_.clear();
  transitionClasses_.clear();
  transitionNumbers_.clear();
}

uint32_t SymmetryGroup::TransitionClassOf(uint32_t number) const {
  for (std::size_t k = 0; k < transitionClasses_.size(); ++k)
    if (std::binary_search(transitionClasses_[k].begin(), transitionClasses_[k].end(), number))
      return static_cast<uint32_t>(k + 1);
  return 0;
}

void SymmetryGroup::PermuteMarking(std::span<const uint32_t> perm, std::span<const uint32_t> vector,
                                   std::vector<uint32_t>& result) {
  result.assign(vector.size(), 0);
  for (std::size_t p = 0; p < perm.size() && p < vector.size(); ++p) result[perm[p]] = vector[p];
}

void SymmetryGroup::ForEachSymmetry(const Visitor& visit, bool withIdentity) const {
  const std::size_t depth = levels_.size();
  // prefix[i]: the product of the choices of the levels above i; choice 0
  // is the identity, choice k the representative k - 1
  std::vector<std::vector<uint32_t>> prefix(depth + 1, std::vector<uint32_t>(places_));
  for (auto& p : prefix) std::iota(p.begin(), p.end(), 0);
  std::vector<uint32_t> choice(depth, 0);
  uint32_t failed = NoFailure;
  if (withIdentity && !visit(prefix[depth], failed)) return;
  if (!withIdentity) failed = NoFailure;
  for (;;) {
    std::size_t level = depth;
    for (std::size_t i = depth; i-- > 0;) {
      if (choice[i] < levels_[i].u.size() && (failed == NoFailure || levels_[i].base <= failed)) {
        level = i;
        break;
      }
    }
    if (level == depth) return;
    ++choice[level];
    for (std::size_t j = level + 1; j < depth; ++j) choice[j] = 0;
    const std::vector<uint32_t>& u = levels_[level].u[choice[level] - 1];
    const std::vector<uint32_t>& above = prefix[level];
    std::vector<uint32_t>& here = prefix[level + 1];
    for (uint32_t p = 0; p < places_; ++p) here[p] = above[u[p]];
    for (std::size_t j = level + 2; j <= depth; ++j) prefix[j] = here;
    failed = NoFailure;
    if (!visit(prefix[depth], failed)) return;
  }
}

// Places from the level's base point up to the next base point get their
// values from this level's choice; the least image is searched depth first,
// cutting every branch whose values already exceed the least found. view is
// the state as the choices above see it (view[p] = state at their image of
// p); two choices that give the same view lead to the same images, and only
// the first is followed.
bool SymmetryGroup::CanonicalLevel(std::size_t level, const std::vector<uint64_t>& view,
                                   int relation, uint64_t& budget) const {
  const std::size_t depth = levels_.size();
  const uint32_t from = levels_[level].base;
  const uint32_t to = level + 1 < depth ? levels_[level + 1].base : places_;
  std::vector<uint64_t>& here = views_[level + 1];
  std::vector<uint64_t>& seen = seen_[level];
  seen.clear();
  for (std::size_t k = 0; k <= levels_[level].u.size(); ++k) {
    if (budget == 0) return false;
    --budget;
    if (k == 0) {
      std::copy(view.begin() + from, view.end(), here.begin() + from);
    } else {
      const std::vector<uint32_t>& u = levels_[level].u[k - 1];
      for (uint32_t p = from; p < places_; ++p) here[p] = view[u[p]];
    }
    int rel = relation;
    if (rel == 0) {
      for (uint32_t p = from; p < to; ++p) {
        if (here[p] != best_[p]) {
          rel = here[p] < best_[p] ? -1 : 1;
          break;
        }
      }
      if (rel > 0) continue;
    }
    if (level + 1 < depth) {
      uint64_t h = 1469598103934665603ull;
      for (uint32_t p = from; p < places_; ++p) h = (h ^ here[p]) * 1099511628211ull;
      if (std::find(seen.begin(), seen.end(), h) != seen.end()) continue;
      seen.push_back(h);
    }
    if (rel < 0) std::copy(here.begin() + from, here.begin() + to, best_.begin() + from);
    if (level + 1 == depth) {
      if (rel < 0) done_ = best_;  // a whole image, the least so far
    } else if (!CanonicalLevel(level + 1, here, rel, budget)) {
      return false;
    }
    // the siblings now compare with what this branch left as the least
    relation = 0;
  }
  return true;
}

void SymmetryGroup::Canonical(std::span<const uint32_t> marking, std::span<const uint32_t> clocks,
                              std::vector<uint32_t>& out) const {
  const bool timed = !clocks.empty();
  image_.resize(places_);
  for (uint32_t p = 0; p < places_; ++p)
    image_[p] = uint64_t{marking[p]} << 32 | (timed ? clocks[p] : 0);
  best_ = image_;
  done_ = image_;
  if (!levels_.empty()) {
    views_.resize(levels_.size() + 1);
    for (auto& v : views_) v.resize(places_);
    seen_.resize(levels_.size());
    uint64_t budget = 1u << 15;
    CanonicalLevel(0, image_, -1, budget);
  }
  out.resize(timed ? 2 * places_ : places_);
  for (uint32_t p = 0; p < places_; ++p) {
    out[p] = static_cast<uint32_t>(done_[p] >> 32);
    if (timed) out[places_ + p] = static_cast<uint32_t>(done_[p]);
  }
}

}  // namespace tirm
