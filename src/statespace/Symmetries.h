#pragma once
// The symmetries of the net: pairs of permutations of places and of
// transitions that map the net onto itself with every arc, weight, arc time
// interval and relevant transition attribute kept.
//
// A generating set is found by a partition-refinement search
// (individualisation of a base point, refinement of the reference and the
// candidate partitions side by side); from it every level of the stabiliser
// chain gets a full set of coset representatives, so that the group is the
// set of products of one representative (or the identity) per level.
//
//   SymmetryGroup& g = ...;                 // Session::symmetries
//   ComputeSymmetries(session, firing, g);  // the dialogue and its output
//   g.ForEachSymmetry([&](std::span<const uint32_t> perm, uint32_t& failed) {
//     ...; failed = NoFailure; return true;  // continue
//   }, true);
//   g.Canonical(marking, clocks, key);      // the orbit's representative
//
// Places and transitions are dense indices (ascending node numbers) of the
// compiled net of the firing context.

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace tirm {

struct Session;
class FiringContext;

class SymmetryGroup {
 public:
  static constexpr uint32_t NoFailure = 0xFFFFFFFFu;

  // '?' not computed, 'S' no memory, 'Q' interrupted, 'T' only the
  // identity, 'G' generators found.
  char Status() const { return status_; }
  uint32_t Generators() const { return generators_; }
  // The order of the group; with overflow, more than 4294967295.
  uint32_t SymmetryCount() const { return count_; }
  bool CountOverflow() const { return overflow_; }
  bool InitialStateSymmetric() const { return initialSymmetric_; }
  // Classes of equivalent nodes (node numbers ascending), numbered from 1
  // in this order.
  const std::vector<std::vector<uint32_t>>& PlaceClasses() const { return placeClasses_; }
  const std::vector<std::vector<uint32_t>>& TransitionClasses() const { return transitionClasses_; }
  // The class number (from 1) of a transition number, 0 when unknown.
  uint32_t TransitionClassOf(uint32_t number) const;

  // Visits every place permutation of the group once (perm[p] is the image
  // of dense place p). The visitor returns false to stop; when it goes on it
  // sets failed to the smallest place at which its test failed (NoFailure
  // when it did not): permutations that agree with this one up to that
  // place are then skipped.
  using Visitor = std::function<bool(std::span<const uint32_t> perm, uint32_t& failed)>;
  void ForEachSymmetry(const Visitor& visit, bool withIdentity) const;
  // result[perm[p]] := vector[p].
  static void PermuteMarking(std::span<const uint32_t> perm, std::span<const uint32_t> vector,
                             std::vector<uint32_t>& result);
  // A representative of the orbit of the state: the least image, entry p of
  // an image being the state's entry at perm[p] (markings compared place by
  // place with the clocks next to the tokens). Equal results mean
  // symmetric states; the search is bounded, and beyond its bound the least
  // image found so far is given (still a member of the orbit).
  void Canonical(std::span<const uint32_t> marking, std::span<const uint32_t> clocks,
                 std::vector<uint32_t>& out) const;

  void Free();

 private:
  friend class SymmetrySearch;
  friend void ComputeSymmetries(Session& session, FiringContext& firing, SymmetryGroup& group);

  struct Level {
    uint32_t base = 0;                     // dense place index
    std::vector<std::vector<uint32_t>> u;  // coset representatives (place permutations)
  };
  bool CanonicalLevel(std::size_t level, const std::vector<uint64_t>& view, int relation,
                      uint64_t& budget) const;

  char status_ = '?';
  uint32_t generators_ = 0;
  uint32_t count_ = 0;
  bool overflow_ = false;
  bool initialSymmetric_ = false;
  uint32_t places_ = 0;
  std::vector<Level> levels_;  // place levels, ascending base points
  std::vector<std::vector<uint32_t>> placeClasses_, transitionClasses_;
  std::vector<uint32_t> transitionNumbers_;
  // Canonical's working data
  mutable std::vector<uint64_t> best_, image_, done_;
  mutable std::vector<std::vector<uint64_t>> views_, seen_;
};

// The computation with its dialogue (fixpoints, symmetric initial state,
// writing the generators) and its output; sets the status.
void ComputeSymmetries(Session& session, FiringContext& firing, SymmetryGroup& group);

}  // namespace tirm
