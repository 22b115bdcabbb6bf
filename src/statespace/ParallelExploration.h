#pragma once
// The reachable markings of a plain net (every transition spontaneous, one
// transition per step, no condition arcs, no time), explored by several
// threads at once.
//
// Each marking is stored once, packed into a few words, under an identity
// that the thread which found it first gives it; each explored marking keeps
// its enabled transitions in descending order, each with the identity of its
// successor. Identities follow no search order: the graph's numbering is laid
// out by a depth-first pass over the stored successors (see ParallelGraph.h),
// which may follow the exploration as it goes and have the threads explore
// next a marking it waits for.
//
// The threads share one open-addressing table of identities; the packed
// markings lie in blocks by identity. Each thread explores its own stack of
// markings depth first and takes work from the bottom of another's stack when
// its own runs dry. Growing the table and widening a field that a count
// outgrew happen while every thread waits at a safe point, between two
// markings.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <span>
#include <vector>

namespace tirm {

class FiringContext;

struct ExplorationSettings {
  unsigned threads = 2;
  // Bytes the exploration may take; beyond them it ends as OutOfMemory.
  std::size_t memoryLimit = SIZE_MAX;
  // Polled by the calling thread while the others explore: true ends the
  // exploration as Interrupted.
  std::function<bool()> interrupted;
  // Told the number of stored markings now and then.
  std::function<void(uint32_t)> progress;
  // How long the calling thread waits between two polls.
  unsigned pollMilliseconds = 20;
};

class ParallelExploration {
 public:
  enum class Result { Complete, Interrupted, OutOfMemory, TooLarge };
  // The successors of a marking, in 32-bit words: their number, their
  // identities, then their transitions (dense indices) in 16 bits each, in
  // the same order. Who follows only the targets reads 4 bytes per arc.
  class Successors {
   public:
    explicit Successors(const uint32_t* words) : words_(words) {}
    // The words a list of n successors takes.
    static std::size_t Words(std::size_t n) { return 1 + n + (n + 1) / 2; }
    uint32_t Count() const { return words_[0]; }
    bool Empty() const { return words_[0] == 0; }
    uint32_t Target(uint32_t k) const { return words_[1 + k]; }
    uint32_t Transition(uint32_t k) const {
      uint16_t t;
      std::memcpy(&t, reinterpret_cast<const unsigned char*>(words_ + 1 + words_[0]) + 2 * k, 2);
      return t;
    }

   private:
    const uint32_t* words_;
  };

  ParallelExploration();
  ~ParallelExploration();
  ParallelExploration(const ParallelExploration&) = delete;
  ParallelExploration& operator=(const ParallelExploration&) = delete;

  // Explores from the firing's initial marking, once per object. TooLarge:
  // a count would need more than 31 bits, there are more than 2^32 - 2
  // markings, or the net has more than 65536 transitions.
  Result Run(const FiringContext& firing, const ExplorationSettings& settings);

  // For a thread that follows the lists while Run goes on. AwaitStart waits
  // until the initial marking is stored (false: the exploration ended
  // without it); AwaitList waits until the marking is explored and gives its
  // list (nullptr: the exploration ended without it); a marking not yet
  // explored is explored next, from its parent's list and the transition
  // that leads to it (parent nullptr for the initial marking). The lists
  // never move.
  bool AwaitStart() const;
  void AwaitEnd() const;  // until the exploration ended
  const uint32_t* AwaitList(uint32_t id, const uint32_t* parent, uint32_t via) const;

  // The identity of the initial marking.
  uint32_t Initial() const;
  // Whether the marking's successors are known (all are after Complete).
  bool Explored(uint32_t id) const;
  // The successor list of a marking (see Successors); nullptr while
  // unexplored.
  const uint32_t* ListOf(uint32_t id) const;
  // The marking's token counts (one per place, dense place order).
  void Unpack(uint32_t id, std::span<uint32_t> out) const;
  // Bring into the cache: where the list of a marking is noted, its packed
  // marking.
  void PrefetchList(uint32_t id) const;
  void PrefetchMarking(uint32_t id) const;
  // One past the largest identity given.
  uint32_t IdentityBound() const;
  uint32_t MarkingCount() const;
  // Over the explored markings, once Run has returned: the largest count of
  // each place, and the number of successors.
  struct Totals {
    std::vector<uint32_t> largest;
    uint64_t arcs = 0;
  };
  Totals TotalsOf() const;
  // Frees the table that found the markings: the lists and the markings by
  // identity stay. No more exploration is possible.
  void ReleaseTable();

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace tirm
