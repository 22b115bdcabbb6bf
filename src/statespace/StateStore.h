#pragma once
// The state and graph store: every stored marking and clock vector, every
// state with its number and every arc labelled with a step number.
//
// Vectors are dense: entry i belongs to the i-th place in ascending place
// number order. Markings (and clock vectors) are packed into a few 64-bit
// words each (a field of a few bits per place, widened when a count needs
// it) and found through an open-addressing hash table, so that equal vectors
// are stored once; a vector of one word lives in its table slot alone,
// longer ones in large blocks. The table grows a segment at a time. Numbers are given in order of
// first storage: MarkingNumbers and ClockNumbers 1, 2, 3, ..., StateNumbers
// 1, 2, 3, ... (state 1 is the initial state), arc indices 1, 2, 3, ...; the
// arcs of one state occupy consecutive indices in the order of its step list.
// Without time a state's MarkingNumber is its StateNumber.
//
// Every operation that needs memory reports failure by its result and sets
// MemoryExhausted(); no exception leaves the store.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "statespace/StateStoreBlocks.h"

namespace tirm {

using StateNumber = uint32_t;
using MarkingNumber = uint32_t;
using ClockNumber = uint32_t;
using ArcIndex = uint32_t;

// All bits set: the state has no delay (listings omit it).
inline constexpr uint32_t NoDelay = 4294967295u;

// The change of one entry of a vector: entry index gains delta tokens
// (loses them when delta is negative).
struct EntryChange {
  uint32_t index = 0;
  int64_t delta = 0;
};

// Sorts changes by entry, sums those of one entry and drops those that
// cancel. False when the gains of one entry sum to 2^31 or more: counts are
// saturated on the way there, so that the sum may differ from the change.
bool MergeChanges(std::vector<EntryChange>& changes);

// A set of equal-length vectors of 32-bit counts, numbered from 1 in order of
// first storage. Each place gets a field of a few bits in the packed form; a
// count that does not fit widens its field and repacks what is stored.
class VectorStore {
 public:
  VectorStore();
  ~VectorStore();
  VectorStore(const VectorStore&) = delete;
  VectorStore& operator=(const VectorStore&) = delete;

  // Empties the store for vectors of the given length. widthHint gives the
  // first field widths (the largest value expected per place, may be empty).
  void Init(std::size_t length, std::span<const uint32_t> widthHint = {});
  void Clear();

  // Enters a vector; the result is its number (new vectors get Count() + 1,
  // and isNew tells which). 0 when memory ran out (the store is unchanged).
  uint32_t Store(std::span<const uint32_t> vector, bool& isNew);
  // The number of a stored vector, 0 when it is not stored.
  uint32_t Find(std::span<const uint32_t> vector) const;
  // Brings the table slot where the vector belongs into the cache, so that
  // a later Store or Find of it does not wait for memory.
  void Prefetch(std::span<const uint32_t> vector) const;
  // The packed form under the present layout: PackedWords() words, valid while
  // Layout() stays the same (a widened field changes it). Pack is false
  // when an entry does not fit; PackAndPrefetch also computes the hash and
  // brings its table slot into the cache. StorePacked enters a vector so
  // packed (vector itself is not read again); Unpack writes its entries.
  std::size_t PackedWords() const { return words_; }
  uint32_t Layout() const { return layout_; }
  bool Pack(std::span<const uint32_t> vector, uint64_t* words) const;
  bool PackAndPrefetch(std::span<const uint32_t> vector, uint64_t* words, uint64_t& hash) const;
  // Changes of entries (merged, see MergeChanges) as changes of the packed
  // words under the present layout: CompileChanges appends them to out,
  // false (out unchanged) when a changed field is 32 bits wide, since such a
  // field may hold saturated counts. ChangeAndPrefetch is PackAndPrefetch
  // for the vector packed at from with the changes added, worked out on the
  // packed words alone; false when a changed entry leaves its field.
  struct FieldChange {
    uint64_t mask;    // of the field, at bit 0
    uint64_t addend;  // the change, at the field's bits (modulo 2^64)
    int64_t delta;
    uint32_t word;
    uint32_t shift;
    uint32_t entry;  // the index of the entry changed
  };
  bool CompileChanges(std::span<const EntryChange> changes, std::vector<FieldChange>& out) const;
  bool ChangeAndPrefetch(const uint64_t* from, std::span<const FieldChange> changes,
                         uint64_t* words, uint64_t& hash) const;
  uint32_t StorePacked(const uint64_t* words, uint64_t hash, bool& isNew);
  void Unpack(const uint64_t* words, std::span<uint32_t> out) const;
  // Writes vector n into out (length Length()); n must be 1 .. Count().
  void Load(uint32_t n, std::span<uint32_t> out) const;
  // Writes the PackedWords() words of vector n under the present layout.
  void LoadPacked(uint32_t n, uint64_t* words) const;
  // One entry of vector n without unpacking the rest.
  uint32_t Entry(uint32_t n, std::size_t index) const;

  // Bulk loading of vectors known in full, on several threads. BulkBegin
  // empties the store and makes room for count vectors, laid out for entries
  // up to largest (one per entry). BulkTally counts a vector into the tally
  // (BulkTallies entries) of the part of the table it belongs to, and
  // BulkTable makes each part the size that storing the tallied vectors one
  // by one would give it. BulkPut enters vector n (1 .. count, each once),
  // and BulkFinish ends the load: the store is then as if the vectors had
  // been stored in the order of their numbers. BulkTally and BulkPut may run
  // on several threads, each with a scratch of PackedWords() words. False
  // when memory ran out: the store is empty then.
  static constexpr std::size_t BulkTallies = 8;
  bool BulkBegin(uint32_t count, std::span<const uint32_t> largest);
  void BulkTally(std::span<const uint32_t> vector, std::span<uint32_t> tally,
                 uint64_t* scratch) const;
  bool BulkTable(std::span<const uint32_t> tally);
  void BulkPut(uint32_t n, std::span<const uint32_t> vector, uint64_t* scratch);
  void BulkFinish();

  uint32_t Count() const { return count_; }
  std::size_t Length() const { return length_; }
  // Bytes held by the packed vectors and the hash table.
  std::size_t BytesUsed() const;
  // Every allocation is taken from this budget (nullptr: unlimited).
  void SetBudget(MemoryBudget* budget) { budget_ = budget; }
  // How often a widened field made the store repack its vectors.
  uint32_t Repacks() const { return repacks_; }

  struct Impl;

 private:
  bool Widen(std::span<const uint32_t> v);
  std::unique_ptr<Impl> impl_;
  std::size_t length_ = 0;
  uint32_t count_ = 0;
  MemoryBudget* budget_ = nullptr;
  uint32_t repacks_ = 0;
  uint32_t layout_ = 0;    // changes with every new layout
  std::size_t words_ = 1;  // the words of a packed vector
};

// The store of one computed graph.
class GraphStore {
 public:
  GraphStore();
  ~GraphStore();
  GraphStore(const GraphStore&) = delete;
  GraphStore& operator=(const GraphStore&) = delete;

  // Empties every counter and list, clears MemoryExhausted, DeadStates and
  // FiredTransitions, and prepares for vectors over the given places
  // (ascending place numbers). With timed the store keeps clock vectors and
  // a delay per state. False when memory ran out.
  bool InitGraphStore(std::span<const uint16_t> placeNumbers, bool timed);
  // Frees everything; StateCount() becomes 0.
  void ClearGraphStore();
  // Messages of the store: memory exhaustion (once per graph) and a
  // comparison given no stored vector. Empty functions write nothing.
  struct Messages {
    std::function<void()> memoryExhausted;
    std::function<void()> diagramError;
  };
  void SetMessages(Messages messages) { messages_ = std::move(messages); }
  // Memory limit in bytes for the whole store (default: a share of the
  // machine's physical memory).
  void SetMemoryLimit(std::size_t bytes);
  std::size_t MemoryLimit() const { return memoryLimit_; }

  // --- vectors
  // Enters a marking; result its MarkingNumber (isNew when it is new, and then
  // it is MarkingCount()), 0 on memory exhaustion. Raises the Capacities.
  MarkingNumber StoreMarking(std::span<const uint32_t> marking, bool& isNew);
  ClockNumber StoreClocks(std::span<const uint32_t> clocks, bool& isNew);
  MarkingNumber FindMarking(std::span<const uint32_t> marking) const;
  void PrefetchMarking(std::span<const uint32_t> marking) const { markings_.Prefetch(marking); }
  // The markings in packed form (see VectorStore): a prepared marking is
  // stored without packing and hashing it again. A new one is unpacked into
  // marking (of PlaceCount() entries), which raises the capacities.
  const VectorStore& Markings() const { return markings_; }
  MarkingNumber StorePackedMarking(const uint64_t* words, uint64_t hash,
                                   std::span<uint32_t> marking, bool& isNew);
  // The same for the successor of a stored marking, parent, by the changes:
  // a new one is parent with the changes added, and only the changed places
  // can raise the capacities.
  MarkingNumber StorePackedSuccessor(const uint64_t* words, uint64_t hash,
                                     std::span<const uint32_t> parent,
                                     std::span<const VectorStore::FieldChange> changes,
                                     std::span<uint32_t> marking, bool& isNew);
  ClockNumber FindClocks(std::span<const uint32_t> clocks) const;
  void LoadMarking(MarkingNumber n, std::span<uint32_t> out) const;
  void LoadClocks(ClockNumber n, std::span<uint32_t> out) const;
  uint32_t TokenCount(MarkingNumber n, std::size_t placeIndex) const;
  // vector >= stored marking n in every place; greater receives the dense
  // indices of the places where vector is strictly larger (empty when false).
  bool VectorCoversStored(std::span<const uint32_t> vector, MarkingNumber n,
                          std::vector<std::size_t>* greater = nullptr) const;
  // stored marking n >= vector in every place.
  bool StoredCoversVector(std::span<const uint32_t> vector, MarkingNumber n) const;

  // --- states and arcs
  // Appends state StateCount() + 1 with one arc per entry of steps (in that
  // order, no targets yet) and, with time, its clock vector and delay.
  // Result: the new StateNumber, 0 on memory exhaustion.
  StateNumber AddState(MarkingNumber marking, ClockNumber clocks, std::span<const uint32_t> steps,
                       uint32_t delay = NoDelay);
  // The state with this marking (and, with time, these clocks), 0 if none.
  StateNumber FindState(MarkingNumber marking, ClockNumber clocks = 0) const;
  // Every state whose marking is n (ascending); with time there may be many.
  std::vector<StateNumber> StatesWithMarking(MarkingNumber n) const;

  bool ValidState(StateNumber s) const { return s >= 1 && s <= stateCount_; }
  MarkingNumber MarkingOf(StateNumber s) const;
  ClockNumber ClocksOf(StateNumber s) const;  // 0 without time
  uint32_t StateDelay(StateNumber s) const;   // NoDelay without time
  // The state's arcs occupy FirstArc(s) .. FirstArc(s) + ArcCountOf(s) - 1;
  // FirstArc is 0 when it has no arcs.
  ArcIndex FirstArc(StateNumber s) const { return ArcCountOf(s) == 0 ? 0 : arcsBefore_[s - 1] + 1; }
  uint32_t ArcCountOf(StateNumber s) const {
    return ValidState(s) ? arcsBefore_[s] - arcsBefore_[s - 1] : 0;
  }
  bool ValidArc(ArcIndex i) const { return i >= 1 && i <= arcCount_; }
  // A copy: the store keeps the steps apart from the targets, each in as
  // few bytes as the steps stored around it need.
  [[gnu::always_inline]] Arc ArcOf(ArcIndex i) const { return arcs_[i - 1]; }
  // Calls for different arcs may run on several threads once no state is
  // added any more.
  void SetArcTarget(ArcIndex i, StateNumber target) { arcs_.SetTarget(i - 1, target); }
  // The first arc of s labelled with step, 0 if none.
  ArcIndex FindArc(StateNumber s, uint32_t step) const;
  // The marking (and clocks) of state s into out vectors.
  void LoadState(StateNumber s, std::span<uint32_t> marking, std::span<uint32_t> clocks = {}) const;

  // --- bulk loading of a graph known in full (without time): the store
  // ends as if its states had been added one after the other. After
  // InitGraphStore, BeginBulkLoad makes room for the states (capacities:
  // the largest count of each place); every marking is tallied
  // (TallyBulkMarking, see VectorStore::BulkTally) and SizeBulkTable makes
  // the marking table; BulkState enters state s with its marking and the
  // number of arcs of states 1 .. s; FinishBulkStates makes room for the
  // arcs, whose steps and targets SetArcStep and SetArcTarget then give.
  // Calls for different states or arcs may run on several threads, each
  // with a scratch of Markings().PackedWords() words. False when memory ran
  // out: nothing is reported, and the store must be initialised again.
  // BulkLoadFits: whether such a graph stays so far below the memory limit
  // that adding its states one by one would not run out of memory either.
  bool BulkLoadFits(uint32_t states, uint64_t arcs, std::span<const uint32_t> capacities) const;
  bool BeginBulkLoad(uint32_t states, std::span<const uint32_t> capacities);
  void TallyBulkMarking(std::span<const uint32_t> marking, std::span<uint32_t> tally,
                        uint64_t* scratch) const {
    markings_.BulkTally(marking, tally, scratch);
  }
  bool SizeBulkTable(std::span<const uint32_t> tally) { return markings_.BulkTable(tally); }
  void BulkState(StateNumber s, std::span<const uint32_t> marking, uint32_t arcsThrough,
                 uint64_t* scratch) {
    markings_.BulkPut(s, marking, scratch);
    arcsBefore_[s] = arcsThrough;
  }
  bool FinishBulkStates(uint32_t arcs, uint32_t largestStep);
  void SetArcStep(ArcIndex i, uint32_t step) { arcs_.SetStep(i - 1, step); }

  // --- counters and results
  uint32_t StateCount() const { return stateCount_; }
  uint32_t ArcCount() const { return arcCount_; }
  uint32_t MarkingCount() const;
  uint32_t ClockCount() const;
  bool Timed() const { return timed_; }
  std::size_t PlaceCount() const { return placeNumbers_.size(); }
  std::span<const uint16_t> PlaceNumbers() const { return placeNumbers_; }
  // Largest token count of each place (dense) in any stored marking.
  std::span<const uint32_t> Capacities() const { return capacities_; }
  // The capacity of a place by its number (0 for a number that is no place).
  uint32_t CapacityOfPlace(uint16_t placeNumber) const;
  // Dead states, ascending; filled by the construction.
  const std::vector<StateNumber>& DeadStates() const { return deadStates_; }
  bool IsDead(StateNumber s) const;
  void AddDeadState(StateNumber s);
  // Transitions occurring in some stored step, ascending transition numbers;
  // set by the construction.
  const std::vector<uint16_t>& FiredTransitions() const { return firedTransitions_; }
  void SetFiredTransitions(std::vector<uint16_t> transitions);
  bool MemoryExhausted() const { return memoryExhausted_; }
  // Records memory exhaustion (with its message, once) for callers that run
  // out of memory outside the store.
  void ReportMemoryExhausted();
  std::size_t BytesUsed() const;
  // The part of BytesUsed that holds the arcs.
  std::size_t ArcBytes() const;

 private:
  struct Blocks;
  bool CheckStored(MarkingNumber n) const;
  void RaiseCapacities(std::span<const uint32_t> marking);
  // A packed marking entered; 0, and the exhaustion reported, when memory
  // is spent.
  MarkingNumber StorePacked(const uint64_t* words, uint64_t hash, bool& isNew);
  // Marking n in a scratch vector of the store (valid until the next call).
  const std::vector<uint32_t>& Unpacked(MarkingNumber n) const;

  Messages messages_;
  std::vector<uint16_t> placeNumbers_;
  bool timed_ = false;
  // The blocks hold the memory budget that the vector stores give back to
  // when they are destroyed, so they must outlive them.
  std::unique_ptr<Blocks> blocks_;
  // arcsBefore_[s - 1]: the arcs of the states before s; one more entry for
  // the end of the last state.
  BlockArray<uint32_t> arcsBefore_;
  ArcBlocks arcs_;
  VectorStore markings_;
  VectorStore clocks_;
  std::vector<uint32_t> capacities_;
  mutable std::vector<uint32_t> compareScratch_;
  std::vector<StateNumber> deadStates_;
  std::vector<uint16_t> firedTransitions_;
  uint32_t stateCount_ = 0;
  uint32_t arcCount_ = 0;
  bool memoryExhausted_ = false;
  std::size_t memoryLimit_ = SIZE_MAX;
};

}  // namespace tirm
