// Reachable markings of a plain net, explored by several threads.

#include "statespace/ParallelExploration.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <utility>

#include "firing/EnablingWatches.h"
#include "firing/StepRule.h"
#include "statespace/HugePages.h"
#include "statespace/PackedWords.h"

namespace tirm {

namespace {

using Successors = ParallelExploration::Successors;

// identities per block of markings: a block of their list pointers fills a
// huge page
constexpr uint32_t ChunkShift = 18;
constexpr uint32_t ChunkIds = 1u << ChunkShift;
constexpr uint32_t MaxChunks = 1u << (32 - ChunkShift);
constexpr uint32_t IdBlock = 256;  // identities a thread takes at once
constexpr uint32_t MaxIds = 4294967040u;
constexpr uint32_t MaxTransitions = 65536;  // a list keeps a transition in 16 bits
constexpr uint32_t MaxWidth = 31;           // wider counts go to the sequential search
constexpr uint32_t SmallNet = 64;           // nets that test every transition
constexpr uint32_t WideNet = 16;            // pre-arcs per place that call for watches
constexpr uint32_t CountBatch = 64;         // new markings a thread counts before it tells
constexpr std::size_t ArenaBlock = std::size_t{1} << 19;  // words per block
constexpr std::size_t FirstArenaBlock = std::size_t{1} << 12;

// A waiting thread spins a while, then yields, then sleeps.
void Pause(unsigned spins) {
  if (spins < 256) {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
  } else if (spins < 1024)
    std::this_thread::yield();
  else
    std::this_thread::sleep_for(std::chrono::microseconds(20));
}

// Fields of the given widths, word after word; no field straddles a word.
struct FieldLayout {
  std::vector<uint32_t> width, word, shift;
  std::vector<uint64_t> mask;
  std::vector<std::size_t> wordEnd;  // one past the last field of each word
  uint32_t words = 1;

  void Build(const std::vector<uint32_t>& widths) {
    width = widths;
    word.assign(width.size(), 0);
    shift.assign(width.size(), 0);
    mask.assign(width.size(), 0);
    words = PlaceFields(
        width.size(), [&](std::size_t i) { return width[i]; },
        [&](std::size_t i, uint32_t w, uint32_t bit) {
          word[i] = w;
          shift[i] = bit;
          mask[i] = (uint64_t{1} << width[i]) - 1;
        });
    wordEnd.assign(words, 0);
    for (std::size_t i = 0; i < width.size(); ++i) wordEnd[word[i]] = i + 1;
    for (uint32_t k = 1; k < words; ++k) wordEnd[k] = std::max(wordEnd[k], wordEnd[k - 1]);
  }
  uint64_t Mask(std::size_t i) const { return mask[i]; }
  bool Pack(std::span<const uint32_t> v, uint64_t* out) const {
    uint64_t over = 0;
    std::size_t i = 0;
    for (uint32_t w = 0; w < words; ++w) {
      uint64_t collected = 0;
      for (; i < wordEnd[w]; ++i) {
        over |= v[i] & ~mask[i];
        collected |= uint64_t{v[i]} << shift[i];
      }
      out[w] = collected;
    }
    return over == 0;
  }
  // The fields of a word follow one another from its lowest bit on.
  void Unpack(const uint64_t* in, std::span<uint32_t> out) const {
    if (out.size() < width.size()) {
      for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<uint32_t>((in[word[i]] >> shift[i]) & mask[i]);
      return;
    }
    std::size_t i = 0;
    for (uint32_t w = 0; w < words; ++w) {
      uint64_t x = in[w];
      for (; i < wordEnd[w]; ++i) {
        out[i] = static_cast<uint32_t>(x & mask[i]);
        x >>= width[i];
      }
    }
  }
};

// One place's change by a transition, on the packed words.
struct FieldChange {
  uint64_t mask;
  int64_t delta;
  uint32_t word;
  uint32_t shift;
  uint32_t place;
};

// The list slot of a marking that a thread is exploring.
const uint32_t ClaimedList[1] = {0};

struct Task {
  uint32_t id;
  uint32_t via;            // the transition that led here (parent != nullptr)
  const uint32_t* parent;  // the parent's successor list, or nullptr
};

}  // namespace

struct ParallelExploration::Impl {
  struct Worker {
    std::mutex mutex;
    std::deque<Task> stack;
    std::vector<Task> loot;  // taken from another stack
    std::vector<HugeArray<uint32_t>> arena;
    std::size_t arenaUsed = 0, arenaSize = 0;
    uint32_t idNext = 0, idEnd = 0;
    std::vector<uint32_t> marking, enabled, retest, fresh;
    std::vector<uint8_t> mark;
    std::vector<uint64_t> words, hashes;
    std::vector<uint32_t> targets;
    EnablingWatches watches;
    // the largest count of each place and the successors, over the markings
    // this thread explored
    std::vector<uint32_t> largest;
    uint64_t arcs = 0;
    // counts not yet added to the shared ones
    int64_t pendingDelta = 0;
    uint32_t storedDelta = 0;
  };

  const FiringContext* firing = nullptr;
  const CompiledNet* net = nullptr;
  ExplorationSettings settings;
  uint32_t places = 0;
  uint32_t transitions = 0;
  bool wide = false;

  FieldLayout layout;
  std::vector<FieldChange> changes;
  std::vector<uint32_t> changeBegin;  // per transition into changes

  // Blocks of packed markings and of successor list pointers, by identity.
  std::unique_ptr<std::atomic<uint64_t*>[]> wordChunks;
  std::unique_ptr<std::atomic<std::atomic<const uint32_t*>*>[]> listChunks;
  std::vector<HugeArray<uint64_t>> ownedWords;
  std::vector<HugeArray<std::atomic<const uint32_t*>>> ownedLists;
  std::mutex chunkMutex;

  // A slot holds the first packed word of its marking and (upper 32 bits of
  // the hash << 32) | (identity + 1): a marking of one word is compared in
  // its slot alone. The slot index is taken from the upper bits of the hash
  // too, so a larger table needs no hashing. A slot being filled holds Busy.
  struct Slot {
    std::atomic<uint64_t> key;
    std::atomic<uint64_t> entry;
  };
  static constexpr uint64_t Busy = ~uint64_t{0};
  HugeArray<Slot> table;
  uint32_t tableBits = 0;

  std::atomic<uint32_t> nextId{0};
  std::atomic<uint32_t> stored{0};
  std::atomic<int64_t> pending{0};
  std::atomic<std::size_t> bytes{0};
  std::atomic<bool> stop{false};
  std::atomic<bool> outOfMemory{false};
  std::atomic<bool> tooLarge{false};
  std::atomic<bool> pauseRequest{false};
  // A marking the numbering waits for, to be explored next by whichever
  // thread comes first.
  std::mutex urgentMutex;
  Task urgent{};
  std::atomic<bool> urgentPosted{false};
  // the initial marking is stored; the exploration is over
  std::atomic<bool> started{false};
  std::atomic<bool> ended{false};
  std::vector<uint8_t> widen;  // per place, under pauseMutex
  std::mutex pauseMutex;
  std::condition_variable resumed, finished;
  uint64_t generation = 0;
  unsigned parked = 0;
  unsigned alive = 0;

  std::vector<std::unique_ptr<Worker>> workers;
  uint32_t initial = 0;

  // --- memory
  bool Take(std::size_t n) {
    const std::size_t before = bytes.fetch_add(n, std::memory_order_relaxed);
    if (before + n <= settings.memoryLimit) return true;
    return MemorySpent();
  }
  // Stops the exploration for want of memory; false.
  bool MemorySpent() {
    outOfMemory = true;
    stop = true;
    return false;
  }

  // --- layout
  void Compile(const std::vector<uint32_t>& widths) {
    layout.Build(widths);
    changes.clear();
    changeBegin.assign(1, 0);
    for (uint32_t t = 0; t < transitions; ++t) {
      for (const PlaceWeight& a : firing->NetTakes(t)) AddChange(a.place, -int64_t{a.weight});
      for (const PlaceWeight& a : firing->NetGives(t)) AddChange(a.place, int64_t{a.weight});
      changeBegin.push_back(static_cast<uint32_t>(changes.size()));
    }
  }
  void AddChange(uint32_t p, int64_t delta) {
    changes.push_back({layout.Mask(p), delta, layout.word[p], layout.shift[p], p});
  }

  // --- identities and their blocks
  uint64_t* WordsOf(uint32_t id) const {
    return wordChunks[id >> ChunkShift].load(std::memory_order_acquire) +
           std::size_t{id & (ChunkIds - 1)} * layout.words;
  }
  std::atomic<const uint32_t*>& ListOf(uint32_t id) const {
    return listChunks[id >> ChunkShift].load(std::memory_order_acquire)[id & (ChunkIds - 1)];
  }
  bool EnsureChunk(uint32_t chunk) {
    if (wordChunks[chunk].load(std::memory_order_acquire)) return true;
    std::lock_guard<std::mutex> lock(chunkMutex);
    if (wordChunks[chunk].load(std::memory_order_relaxed)) return true;
    const std::size_t need = std::size_t{ChunkIds} * (8 * layout.words + sizeof(void*));
    if (!Take(need)) return false;
    // mapped memory reads as zeros: no list is noted yet
    auto words = TryAllocateHugeArray<uint64_t>(std::size_t{ChunkIds} * layout.words);
    auto lists = TryAllocateHugeArray<std::atomic<const uint32_t*>>(ChunkIds, true);
    if (!words || !lists) return MemorySpent();
    listChunks[chunk].store(lists.get(), std::memory_order_release);
    wordChunks[chunk].store(words.get(), std::memory_order_release);
    ownedWords.push_back(std::move(words));
    ownedLists.push_back(std::move(lists));
    return true;
  }
  // The next identity the worker would give (not yet taken); false when
  // there are no more or no memory for them.
  bool PeekId(Worker& w, uint32_t& id) {
    if (w.idNext == w.idEnd) {
      const uint32_t first = nextId.fetch_add(IdBlock, std::memory_order_relaxed);
      if (first >= MaxIds) {
        tooLarge = true;
        stop = true;
        return false;
      }
      if (!EnsureChunk(first >> ChunkShift) || !EnsureChunk((first + IdBlock - 1) >> ChunkShift))
        return false;
      w.idNext = first;
      w.idEnd = first + IdBlock;
    }
    id = w.idNext;
    return true;
  }

  // --- the table
  std::size_t SlotIndex(uint64_t hash) const {
    return static_cast<std::size_t>((hash >> 32) >> (32 - tableBits));
  }
  // A table of 2^bits slots with the entries of the present one; rehash
  // hashes each marking again (after a repacking).
  bool NewTable(uint32_t bits, bool rehash = false) {
    const std::size_t slots = std::size_t{1} << bits;
    if (!Take(slots * sizeof(Slot))) return false;
    auto next = AllocateHugeArray<Slot>(slots);
    for (std::size_t i = 0; i < slots; ++i) new (&next[i]) Slot();
    const std::size_t mask = slots - 1;
    if (table) {
      const std::size_t oldSlots = std::size_t{1} << tableBits;
      for (std::size_t i = 0; i < oldSlots; ++i) {
        uint64_t e = table[i].entry.load(std::memory_order_relaxed);
        if (e == 0) continue;
        uint64_t key = table[i].key.load(std::memory_order_relaxed);
        if (rehash) {
          const uint32_t id = static_cast<uint32_t>(e) - 1;
          key = WordsOf(id)[0];
          e = (HashPackedWords(WordsOf(id), layout.words) >> 32 << 32) | (uint64_t{id} + 1);
        }
        std::size_t j = static_cast<std::size_t>((e >> 32) >> (32 - bits));
        while (next[j].entry.load(std::memory_order_relaxed) != 0) j = (j + 1) & mask;
        next[j].key.store(key, std::memory_order_relaxed);
        next[j].entry.store(e, std::memory_order_relaxed);
      }
      bytes.fetch_sub(oldSlots * sizeof(Slot), std::memory_order_relaxed);
    }
    table = std::move(next);
    tableBits = bits;
    return true;
  }
  // The table grows when it is this full (in 1/16).
  static constexpr std::size_t FullSixteenths = 11;
  bool TableFull(std::size_t entries, uint32_t bits) const {
    return entries * 16 > (std::size_t{1} << bits) * FullSixteenths;
  }
  // A marking of several words is compared with the words it may equal,
  // which are fetched while the other successors are looked up: those of
  // the marking in the home slot of the hash, when its tag is the same.
  void PrefetchStoredWords(uint64_t hash) const {
    const uint64_t e = table[SlotIndex(hash)].entry.load(std::memory_order_acquire);
    if (e != 0 && e != Busy && (e >> 32) == (hash >> 32))
      __builtin_prefetch(WordsOf(static_cast<uint32_t>(e) - 1) + 1);
  }
  bool SameWords(const uint64_t* a, const uint64_t* b) const {
    for (uint32_t i = 1; i < layout.words; ++i)
      if (a[i] != b[i]) return false;
    return true;
  }
  // The identity of the packed marking p, entered under a new identity of
  // the worker's when it is new; false when the exploration must stop.
  bool FindOrInsert(Worker& w, const uint64_t* p, uint64_t hash, uint32_t& id, bool& isNew) {
    const uint64_t tag = hash >> 32;
    const std::size_t mask = (std::size_t{1} << tableBits) - 1;
    std::size_t i = SlotIndex(hash);
    isNew = false;
    for (std::size_t probes = 0;; ++probes) {
      if (probes > mask) {
        tooLarge = true;
        stop = true;
        return false;
      }
      Slot& slot = table[i];
      uint64_t e = slot.entry.load(std::memory_order_acquire);
      if (e == 0) {
        uint32_t mine = 0;
        if (!PeekId(w, mine)) return false;
        std::copy_n(p, layout.words, WordsOf(mine));
        if (slot.entry.compare_exchange_strong(e, Busy, std::memory_order_acq_rel)) {
          slot.key.store(p[0], std::memory_order_relaxed);
          slot.entry.store((tag << 32) | (uint64_t{mine} + 1), std::memory_order_release);
          ++w.idNext;
          id = mine;
          isNew = true;
          return true;
        }
      }
      while (e == Busy) {
        std::this_thread::yield();
        e = slot.entry.load(std::memory_order_acquire);
      }
      if ((e >> 32) == tag && slot.key.load(std::memory_order_relaxed) == p[0]) {
        const uint32_t other = static_cast<uint32_t>(e) - 1;
        if (layout.words == 1 || SameWords(WordsOf(other), p)) {
          id = other;
          return true;
        }
      }
      i = (i + 1) & mask;
    }
  }

  // --- enabled transitions, descending
  bool Enabled(uint32_t t, const uint32_t* load) const {
    const PlaceWeight* arcs = net->preArcs.data();
    for (uint32_t i = net->pre.begin[t]; i < net->pre.begin[t + 1]; ++i)
      if (load[arcs[i].place] < arcs[i].weight) return false;
    return true;
  }
  void EnabledAll(Worker& w) {
    w.enabled.clear();
    for (uint32_t t = transitions; t-- > 0;)
      if (Enabled(t, w.marking.data())) w.enabled.push_back(t);
  }
  // The parent's enabled transitions keep their outcome except the
  // consumers of the places the transition changed, which are tested again.
  void EnabledAfter(Worker& w, Successors parent, uint32_t via) {
    w.retest.clear();
    for (uint32_t i = changeBegin[via]; i < changeBegin[via + 1]; ++i)
      for (uint32_t t : net->Consumers(changes[i].place))
        if (!w.mark[t]) {
          w.mark[t] = 1;
          w.retest.push_back(t);
        }
    std::sort(w.retest.begin(), w.retest.end(), std::greater<>());
    const uint32_t count = parent.Count();
    w.enabled.clear();
    std::size_t i = 0, j = 0;
    while (i < count || j < w.retest.size()) {
      if (j == w.retest.size() || (i < count && parent.Transition(i) > w.retest[j])) {
        w.enabled.push_back(parent.Transition(i++));
        continue;
      }
      if (i < count && parent.Transition(i) == w.retest[j]) ++i;
      const uint32_t t = w.retest[j++];
      w.mark[t] = 0;
      if (Enabled(t, w.marking.data())) w.enabled.push_back(t);
    }
  }
  void ComputeEnabled(Worker& w, const Task& task) {
    if (transitions <= SmallNet) {
      EnabledAll(w);
    } else if (wide) {
      const std::vector<uint32_t>& e = w.watches.Enabled(*net, w.marking);
      w.enabled.assign(e.begin(), e.end());
    } else if (task.parent) {
      EnabledAfter(w, Successors(task.parent), task.via);
    } else {
      EnabledAll(w);
    }
  }

  // --- one marking
  // The successor over t of the packed marking from, into to; false (and
  // the place asked to widen) when a count leaves its field.
  bool Fire(uint32_t t, const uint64_t* from, uint64_t* to, uint32_t& place) const {
    std::copy_n(from, layout.words, to);
    for (uint32_t i = changeBegin[t]; i < changeBegin[t + 1]; ++i) {
      const FieldChange& c = changes[i];
      uint64_t& word = to[c.word];
      const int64_t v = static_cast<int64_t>((word >> c.shift) & c.mask) + c.delta;
      if (static_cast<uint64_t>(v) > c.mask) {
        place = c.place;
        return false;
      }
      word += static_cast<uint64_t>(c.delta) << c.shift;
    }
    return true;
  }
  // Room for n successors in the worker's blocks, which start small and
  // double up to ArenaBlock.
  uint32_t* ArenaTake(Worker& w, std::size_t n) {
    if (w.arenaUsed + n > w.arenaSize) {
      w.arenaSize = std::max({std::min(2 * w.arenaSize, ArenaBlock), FirstArenaBlock, n});
      if (!Take(w.arenaSize * sizeof(uint32_t))) return nullptr;
      w.arena.push_back(AllocateHugeArray<uint32_t>(w.arenaSize));
      w.arenaUsed = 0;
    }
    uint32_t* at = w.arena.back().get() + w.arenaUsed;
    w.arenaUsed += n;
    return at;
  }
  void RequestWiden(uint32_t place) {
    std::lock_guard<std::mutex> lock(pauseMutex);
    widen[place] = 1;
    pauseRequest = true;
  }
  // Explores a marking unless another thread claimed it first (it was
  // taken both from a stack and as urgent).
  void Process(Worker& w, const Task& task) {
    std::atomic<const uint32_t*>& slot = ListOf(task.id);
    const uint32_t* unclaimed = nullptr;
    if (!slot.compare_exchange_strong(unclaimed, ClaimedList, std::memory_order_acq_rel)) return;
    const uint32_t words = layout.words;
    w.marking.resize(places);
    const uint64_t* packed = WordsOf(task.id);
    layout.Unpack(packed, w.marking);
    for (uint32_t p = 0; p < places; ++p) w.largest[p] = std::max(w.largest[p], w.marking[p]);
    ComputeEnabled(w, task);
    const std::size_t n = w.enabled.size();
    w.words.resize(n * words);
    w.hashes.resize(n);
    for (std::size_t k = 0; k < n; ++k) {
      uint32_t place = 0;
      if (!Fire(w.enabled[k], packed, &w.words[k * words], place)) {
        RequestWiden(place);
        slot.store(nullptr, std::memory_order_release);
        std::lock_guard<std::mutex> lock(w.mutex);
        w.stack.push_back(task);
        return;
      }
      w.hashes[k] = HashPackedWords(&w.words[k * words], words);
      __builtin_prefetch(&table[SlotIndex(w.hashes[k])]);
    }
    if (words > 1)
      for (std::size_t k = 0; k < n; ++k) PrefetchStoredWords(w.hashes[k]);
    w.targets.resize(n);
    w.fresh.clear();
    for (std::size_t k = 0; k < n; ++k) {
      bool isNew = false;
      if (!FindOrInsert(w, &w.words[k * words], w.hashes[k], w.targets[k], isNew)) return;
      if (isNew) w.fresh.push_back(static_cast<uint32_t>(k));
    }
    uint32_t* list = ArenaTake(w, Successors::Words(n));
    if (!list) return;
    list[0] = static_cast<uint32_t>(n);
    std::copy_n(w.targets.data(), n, list + 1);
    auto* transitionsAt = reinterpret_cast<unsigned char*>(list + 1 + n);
    for (std::size_t k = 0; k < n; ++k) {
      const auto t = static_cast<uint16_t>(w.enabled[k]);
      std::memcpy(transitionsAt + 2 * k, &t, 2);
    }
    slot.store(list, std::memory_order_release);
    w.arcs += n;
    // The shared count of pending markings never falls below the true one:
    // new markings are counted before they can be taken, finished ones
    // later, in batches.
    w.pendingDelta += static_cast<int64_t>(w.fresh.size());
    if (w.pendingDelta > 0) {
      pending.fetch_add(w.pendingDelta, std::memory_order_relaxed);
      w.pendingDelta = 0;
    }
    if (!w.fresh.empty()) {
      std::lock_guard<std::mutex> lock(w.mutex);
      for (std::size_t k = w.fresh.size(); k-- > 0;)
        w.stack.push_back({w.targets[w.fresh[k]], w.enabled[w.fresh[k]], list});
    }
    --w.pendingDelta;
    w.storedDelta += static_cast<uint32_t>(w.fresh.size());
    if (w.storedDelta >= CountBatch) {
      stored.fetch_add(w.storedDelta, std::memory_order_relaxed);
      w.storedDelta = 0;
    }
  }
  void FlushCounts(Worker& w) {
    pending.fetch_add(w.pendingDelta, std::memory_order_acq_rel);
    stored.fetch_add(w.storedDelta, std::memory_order_relaxed);
    w.pendingDelta = 0;
    w.storedDelta = 0;
  }

  // --- the threads
  void PostUrgent(const Task& task) {
    std::lock_guard<std::mutex> lock(urgentMutex);
    urgent = task;
    urgentPosted.store(true, std::memory_order_release);
  }
  bool TakeUrgent(Task& task) {
    if (!urgentPosted.load(std::memory_order_relaxed)) return false;
    std::lock_guard<std::mutex> lock(urgentMutex);
    if (!urgentPosted.load(std::memory_order_relaxed)) return false;
    task = urgent;
    urgentPosted.store(false, std::memory_order_relaxed);
    return true;
  }
  bool PopOwn(Worker& w, Task& task) {
    std::lock_guard<std::mutex> lock(w.mutex);
    if (w.stack.empty()) return false;
    task = w.stack.back();
    w.stack.pop_back();
    return true;
  }
  // The older half of another thread's stack: the first of it into task,
  // the rest onto the thief's own stack (one lock at a time).
  bool Steal(std::size_t self, Task& task) {
    Worker& me = *workers[self];
    for (std::size_t k = 1; k < workers.size(); ++k) {
      if (!TakeHalf(*workers[(self + k) % workers.size()], task, me.loot)) continue;
      if (!me.loot.empty()) {
        std::lock_guard<std::mutex> lock(me.mutex);
        me.stack.insert(me.stack.end(), me.loot.begin(), me.loot.end());
      }
      return true;
    }
    return false;
  }
  static bool TakeHalf(Worker& victim, Task& task, std::vector<Task>& loot) {
    loot.clear();
    std::lock_guard<std::mutex> lock(victim.mutex);
    if (victim.stack.empty()) return false;
    const std::size_t take = (victim.stack.size() + 1) / 2;
    task = victim.stack.front();
    loot.assign(victim.stack.begin() + 1, victim.stack.begin() + static_cast<std::ptrdiff_t>(take));
    victim.stack.erase(victim.stack.begin(),
                       victim.stack.begin() + static_cast<std::ptrdiff_t>(take));
    return true;
  }
  void Work(std::size_t self) {
    Worker& w = *workers[self];
    w.mark.assign(transitions, 0);
    w.largest.assign(places, 0);
    unsigned idle = 0;
    while (!stop.load(std::memory_order_relaxed)) {
      if (pauseRequest.load(std::memory_order_acquire)) Park();
      Task task{};
      if (TakeUrgent(task) || PopOwn(w, task) || Steal(self, task)) {
        idle = 0;
        Process(w, task);
        if (TableFull(stored.load(std::memory_order_relaxed), tableBits)) {
          std::lock_guard<std::mutex> lock(pauseMutex);
          pauseRequest = true;
        }
        continue;
      }
      FlushCounts(w);
      if (pending.load(std::memory_order_acquire) == 0) break;
      if (++idle > 64)
        std::this_thread::sleep_for(std::chrono::microseconds(50));
      else
        std::this_thread::yield();
    }
    FlushCounts(w);
    std::lock_guard<std::mutex> lock(pauseMutex);
    --alive;
    if (alive == 0) finished.notify_all();
    if (pauseRequest && !stop && alive > 0 && parked == alive) Maintain();
  }
  // Waits at a safe point until the table has grown or the fields have
  // widened; the last thread to arrive does it.
  void Park() {
    std::unique_lock<std::mutex> lock(pauseMutex);
    if (!pauseRequest || stop) return;
    ++parked;
    if (parked == alive) {
      Maintain();
      return;
    }
    const uint64_t seen = generation;
    resumed.wait(lock, [&] { return generation != seen || stop.load(); });
  }
  void Maintain() {
    const bool widened = std::find(widen.begin(), widen.end(), 1) != widen.end();
    if (widened) Widen();
    uint32_t bits = tableBits;
    while (TableFull(stored.load() + std::size_t{IdBlock + CountBatch} * workers.size(), bits))
      ++bits;
    if (!stop && (bits != tableBits || widened) && !NewTable(bits, widened)) stop = true;
    pauseRequest = false;
    parked = 0;
    ++generation;
    resumed.notify_all();
  }
  // Widens the fields asked for and repacks every stored marking.
  void Widen() {
    const FieldLayout old = layout;
    std::vector<uint32_t> widths = layout.width;
    for (uint32_t p = 0; p < places; ++p)
      if (widen[p]) widths[p] = std::min<uint32_t>(2 * widths[p], 32);
    std::fill(widen.begin(), widen.end(), 0);
    if (*std::max_element(widths.begin(), widths.end()) > MaxWidth) {
      tooLarge = true;
      stop = true;
      return;
    }
    Compile(widths);
    // new blocks for the blocks in use, then each stored marking repacked
    std::vector<std::pair<uint32_t, HugeArray<uint64_t>>> repacked;
    for (uint32_t c = 0; c < MaxChunks && repacked.size() < ownedWords.size(); ++c) {
      if (!wordChunks[c].load()) continue;
      if (!Take(std::size_t{ChunkIds} * 8 * layout.words)) return;
      repacked.emplace_back(c,
                            TryAllocateHugeArray<uint64_t>(std::size_t{ChunkIds} * layout.words));
      if (!repacked.back().second) {
        MemorySpent();
        return;
      }
    }
    std::vector<uint64_t*> to(MaxChunks, nullptr);
    for (auto& [c, words] : repacked) to[c] = words.get();
    std::vector<uint32_t> unpacked(places);
    for (std::size_t i = 0; i < (std::size_t{1} << tableBits); ++i) {
      const uint64_t e = table[i].entry.load();
      if (e == 0) continue;
      const uint32_t id = static_cast<uint32_t>(e) - 1;
      const std::size_t at = id & (ChunkIds - 1);
      old.Unpack(wordChunks[id >> ChunkShift].load() + at * old.words, unpacked);
      layout.Pack(unpacked, to[id >> ChunkShift] + at * layout.words);
    }
    bytes.fetch_sub(ownedWords.size() * std::size_t{ChunkIds} * 8 * old.words);
    ownedWords.clear();
    for (auto& [c, words] : repacked) {
      wordChunks[c].store(words.get());
      ownedWords.push_back(std::move(words));
    }
  }

  ParallelExploration::Result Run(const FiringContext& f, const ExplorationSettings& s) {
    firing = &f;
    net = &f.Compiled();
    settings = s;
    places = net->PlaceCount();
    transitions = net->TransitionCount();
    wide = transitions > SmallNet && net->preArcs.size() >= std::size_t{WideNet} * places;
    std::vector<uint32_t> widths(places);
    for (uint32_t p = 0; p < places; ++p) widths[p] = std::min(BitsFor(net->marking[p]) + 1, 32u);
    if (places > 0 && *std::max_element(widths.begin(), widths.end()) > MaxWidth)
      return Result::TooLarge;
    if (transitions > MaxTransitions) return Result::TooLarge;
    Compile(widths);
    widen.assign(places, 0);
    wordChunks = std::make_unique<std::atomic<uint64_t*>[]>(MaxChunks);
    listChunks = std::make_unique<std::atomic<std::atomic<const uint32_t*>*>[]>(MaxChunks);
    for (uint32_t c = 0; c < MaxChunks; ++c) {
      wordChunks[c].store(nullptr, std::memory_order_relaxed);
      listChunks[c].store(nullptr, std::memory_order_relaxed);
    }
    const unsigned threads = std::max(1u, s.threads);
    for (unsigned i = 0; i < threads; ++i) workers.push_back(std::make_unique<Worker>());
    // room for what every thread may enter between two safe points
    uint32_t bits = 12;
    while ((std::size_t{1} << bits) < 4 * std::size_t{std::max(IdBlock, transitions)} * threads)
      ++bits;
    if (!NewTable(bits) || !StoreInitial()) return Finish();
    alive = threads;
    std::vector<std::thread> pool;
    try {
      for (unsigned i = 0; i < threads; ++i) pool.emplace_back([this, i] { Work(i); });
    } catch (const std::system_error&) {
      std::lock_guard<std::mutex> lock(pauseMutex);
      alive -= threads - static_cast<unsigned>(pool.size());
      stop = true;
      resumed.notify_all();
    }
    Watch();
    for (std::thread& t : pool) t.join();
    return Finish();
  }
  bool StoreInitial() {
    std::vector<uint64_t> p(layout.words);
    layout.Pack(net->marking, p.data());
    bool isNew = false;
    if (!FindOrInsert(*workers[0], p.data(), HashPackedWords(p.data(), layout.words), initial,
                      isNew))
      return false;
    stored = 1;
    pending = 1;
    workers[0]->stack.push_back({initial, 0, nullptr});
    started.store(true, std::memory_order_release);
    return true;
  }
  // The calling thread polls the interrupt and tells the progress while the
  // others explore.
  void Watch() {
    std::unique_lock<std::mutex> lock(pauseMutex);
    while (alive > 0) {
      finished.wait_for(lock, std::chrono::milliseconds(settings.pollMilliseconds));
      if (alive == 0) return;
      lock.unlock();
      if (settings.progress) settings.progress(stored.load(std::memory_order_relaxed));
      const bool interrupted = settings.interrupted && settings.interrupted();
      lock.lock();
      if (interrupted) {
        stop = true;
        resumed.notify_all();
      }
    }
  }
  ParallelExploration::Result Finish() {
    {
      std::lock_guard<std::mutex> lock(pauseMutex);
      resumed.notify_all();
    }
    if (tooLarge) return Result::TooLarge;
    if (outOfMemory) return Result::OutOfMemory;
    if (stop) return Result::Interrupted;
    return Result::Complete;
  }
};

ParallelExploration::ParallelExploration() : impl_(std::make_unique<Impl>()) {}
ParallelExploration::~ParallelExploration() = default;

ParallelExploration::Result ParallelExploration::Run(const FiringContext& firing,
                                                     const ExplorationSettings& settings) {
  // whoever follows the lists learns of the end, however it comes
  struct TellEnd {
    std::atomic<bool>& ended;
    ~TellEnd() { ended.store(true, std::memory_order_release); }
  } tellEnd{impl_->ended};
  try {
    return impl_->Run(firing, settings);
  } catch (const std::bad_alloc&) {
    return Result::OutOfMemory;
  }
}

void ParallelExploration::AwaitEnd() const {
  while (!impl_->ended.load(std::memory_order_acquire))
    std::this_thread::sleep_for(std::chrono::microseconds(100));
}
bool ParallelExploration::AwaitStart() const {
  for (unsigned spins = 0;; ++spins) {
    if (impl_->started.load(std::memory_order_acquire)) return true;
    if (impl_->ended.load(std::memory_order_acquire))
      return impl_->started.load(std::memory_order_acquire);
    Pause(spins);
  }
}

const uint32_t* ParallelExploration::AwaitList(uint32_t id, const uint32_t* parent,
                                               uint32_t via) const {
  if (const uint32_t* list = ListOf(id)) return list;
  impl_->PostUrgent({id, via, parent});
  for (unsigned spins = 0;; ++spins) {
    if (const uint32_t* list = ListOf(id)) return list;
    if (impl_->ended.load(std::memory_order_acquire)) return ListOf(id);
    Pause(spins);
  }
}

uint32_t ParallelExploration::Initial() const {
  return impl_->initial;
}

bool ParallelExploration::Explored(uint32_t id) const {
  return ListOf(id) != nullptr;
}

const uint32_t* ParallelExploration::ListOf(uint32_t id) const {
  const uint32_t* list = impl_->ListOf(id).load(std::memory_order_acquire);
  return list == ClaimedList ? nullptr : list;
}

void ParallelExploration::PrefetchList(uint32_t id) const {
  __builtin_prefetch(&impl_->ListOf(id));
}

void ParallelExploration::PrefetchMarking(uint32_t id) const {
  __builtin_prefetch(impl_->WordsOf(id));
}

void ParallelExploration::Unpack(uint32_t id, std::span<uint32_t> out) const {
  impl_->layout.Unpack(impl_->WordsOf(id),
                       out.first(std::min<std::size_t>(out.size(), impl_->places)));
}

uint32_t ParallelExploration::IdentityBound() const {
  return std::min(impl_->nextId.load(), MaxIds);
}

ParallelExploration::Totals ParallelExploration::TotalsOf() const {
  Totals totals{std::vector<uint32_t>(impl_->places, 0), 0};
  for (const auto& w : impl_->workers) {
    totals.arcs += w->arcs;
    for (std::size_t p = 0; p < w->largest.size(); ++p)
      totals.largest[p] = std::max(totals.largest[p], w->largest[p]);
  }
  return totals;
}

uint32_t ParallelExploration::MarkingCount() const {
  return impl_->stored.load();
}

void ParallelExploration::ReleaseTable() {
  if (!impl_->table) return;
  impl_->bytes.fetch_sub((std::size_t{1} << impl_->tableBits) * sizeof(Impl::Slot));
  impl_->table.reset();
}

}  // namespace tirm
