// The parallel graph construction and its numbering pass.

#include "statespace/ParallelGraph.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <system_error>
#include <thread>

#include "firing/StepRule.h"
#include "statespace/ParallelExploration.h"
#include "statespace/ThreadTeam.h"

namespace tirm {

namespace {

constexpr unsigned MaxThreads = 256;
// Nets of more transitions than this are explored in parallel, with at
// least FewestThreads threads; those of at least WideNet pre-arcs per place
// follow their enabled transitions by watches, which makes their sequential
// search about as fast.
constexpr uint32_t ManyTransitions = 64;
constexpr unsigned FewestThreads = 3;
constexpr uint32_t WideNet = 16;
using Successors = ParallelExploration::Successors;

// The identities in the order of their StateNumbers, each with its
// successor list, written by the numbering while the exploration goes on and
// the store is filled from it: the entries Await tells of are valid. The
// entries lie in blocks, which never move.
class NumberedOrder {
 public:
  NumberedOrder() : blocks_(std::size_t{1} << (32 - BlockShift)) {}
  void Append(uint32_t id, const uint32_t* list) {
    arcs_ += list[0];
    std::unique_ptr<Entry[]>& block = blocks_[count_ >> BlockShift];
    if (!block) block = std::make_unique_for_overwrite<Entry[]>(BlockEntries);
    block[count_ & (BlockEntries - 1)] = {id, arcs_, list};
    ++count_;
    if ((count_ & (Batch - 1)) == 0) published_.store(count_, std::memory_order_release);
  }
  void Finish() {
    published_.store(count_, std::memory_order_release);
    finished_.store(true, std::memory_order_release);
  }
  uint32_t Count() const { return count_; }  // the numbering's own view
  // State n + 1: its identity, its list (head first) and its successors.
  uint32_t Id(uint32_t n) const { return At(n).id; }
  const uint32_t* List(uint32_t n) const { return At(n).list; }
  Successors SuccessorsOf(uint32_t n) const { return Successors(At(n).list); }
  // The arcs of states 1 .. n + 1 (modulo 2^32).
  uint32_t ArcsThrough(uint32_t n) const { return At(n).arcsThrough; }
  // The entries published, once more than k are or the numbering ended.
  // Those who wait long sleep rather than yield.
  uint32_t Await(uint32_t k, bool sleep = false) const {
    for (;;) {
      const bool finished = finished_.load(std::memory_order_acquire);
      const uint32_t n = published_.load(std::memory_order_acquire);
      if (n > k || finished) return n;
      if (sleep)
        std::this_thread::sleep_for(std::chrono::microseconds(50));
      else
        std::this_thread::yield();
    }
  }

 private:
  static constexpr uint32_t Batch = 64;
  static constexpr uint32_t BlockShift = 16;
  static constexpr uint32_t BlockEntries = 1u << BlockShift;
  struct Entry {
    uint32_t id;
    uint32_t arcsThrough;
    const uint32_t* list;
  };
  const Entry& At(uint32_t n) const { return blocks_[n >> BlockShift][n & (BlockEntries - 1)]; }
  std::vector<std::unique_ptr<Entry[]>> blocks_;
  uint32_t count_ = 0;
  uint32_t arcs_ = 0;
  std::atomic<uint32_t> published_{0};
  std::atomic<bool> finished_{false};
};

// The depth-first order of the sequential search over the explored
// successors: which marking becomes state 1, 2, 3, ... It follows the
// exploration as it goes, waiting where a marking is not explored yet.
// Every state reached is numbered, up to a marking that the exploration
// ended without (an interrupted exploration). The lists are only read: the
// filling of the store reads them at the same time.
class DepthFirstNumbering {
 public:
  DepthFirstNumbering(const ParallelExploration& explored, NumberedOrder& order)
      : explored_(explored), order_(order) {}

  // False when the numbering stopped at a marking that is not explored.
  bool Run() {
    const uint32_t* first = nullptr;
    if (explored_.AwaitStart()) first = explored_.AwaitList(explored_.Initial(), nullptr, 0);
    if (!first) {
      order_.Finish();
      return false;
    }
    Push(Number(explored_.Initial(), first));
    bool whole = true;
    while (!stack_.empty() && !abandoned_.load(std::memory_order_relaxed)) {
      Entry& top = stack_.back();
      uint32_t k = top.next;
      while (k < top.count && Seen(top.targets[k])) ++k;
      if (k == top.count) {
        stack_.pop_back();
        continue;
      }
      top.next = k + 1;
      const uint32_t target = top.targets[k];
      const uint32_t* list = explored_.ListOf(target);
      if (!list) list = Await(top, k);
      if (!list) {
        whole = false;
        --top.next;
        break;
      }
      Push(Number(target, list));
    }
    order_.Finish();
    return whole;
  }
  // Ends the numbering early: its order is not needed.
  void Abandon() { abandoned_.store(true, std::memory_order_relaxed); }
  // After a numbering that stopped: each state whose arcs were not all
  // followed, with the first arc not followed (as a position in its list).
  template <typename Visit>
  void ForEachUnfollowed(Visit visit) const {
    for (const Entry& e : stack_) visit(e.state, e.next);
  }

 private:
  struct Entry {
    const uint32_t* targets;
    uint32_t count;
    uint32_t next;
    StateNumber state;
  };

  // The numbering waits for the k-th target of the top state. It has the
  // threads explore it next, as long as it waits on few of the states it
  // numbers; where the threads explore far from the depth-first order, that
  // only draws them away from their own markings, and the numbering waits
  // for the end of the exploration instead.
  static constexpr uint32_t RunLength = 16384;
  static constexpr uint32_t FirstJudgedRun = 2;
  const uint32_t* Await(const Entry& top, uint32_t k) {
    const uint32_t target = top.targets[k];
    if (order_.Count() >= runEnd_) {
      if (runEnd_ >= FirstJudgedRun * RunLength && runWaits_ > RunLength / 8 * 3) chasing_ = false;
      runEnd_ = (order_.Count() / RunLength + 1) * RunLength;
      runWaits_ = 0;
    }
    ++runWaits_;
    if (chasing_) {
      const uint32_t* list = top.targets - 1;
      return explored_.AwaitList(target, list, Successors(list).Transition(k));
    }
    explored_.AwaitEnd();
    return explored_.ListOf(target);
  }

  StateNumber Number(uint32_t id, const uint32_t* list) {
    order_.Append(id, list);
    std::unique_ptr<uint64_t[]>& bits = seen_[id >> SeenShift];
    if (!bits) bits = std::make_unique<uint64_t[]>(SeenWords);
    bits[(id & (SeenIds - 1)) >> 6] |= uint64_t{1} << (id & 63);
    return order_.Count();
  }
  void Push(StateNumber s) {
    const uint32_t* list = order_.List(s - 1);
    const uint32_t count = list[0];
    stack_.push_back({list + 1, count, 0, s});
    for (uint32_t k = 1; k <= count; ++k)
      if (!Seen(list[k])) explored_.PrefetchList(list[k]);
  }

  bool Seen(uint32_t id) const {
    const uint64_t* bits = seen_[id >> SeenShift].get();
    return bits && ((bits[(id & (SeenIds - 1)) >> 6] >> (id & 63)) & 1);
  }
  // One bit per identity: numbered already. A bit set is small enough to
  // stay in the cache, where the numbers by identity would not. It lies in
  // blocks, made as the identities come.
  static constexpr uint32_t SeenShift = 16;
  static constexpr uint32_t SeenIds = 1u << SeenShift;
  static constexpr uint32_t SeenWords = SeenIds / 64;
  std::vector<std::unique_ptr<uint64_t[]>> seen_ =
      std::vector<std::unique_ptr<uint64_t[]>>(std::size_t{1} << (32 - SeenShift));
  const ParallelExploration& explored_;
  NumberedOrder& order_;
  std::vector<Entry> stack_;
  // the waits of the numbering in its present run of states
  uint32_t runEnd_ = RunLength;
  uint32_t runWaits_ = 0;
  bool chasing_ = true;
  std::atomic<bool> abandoned_{false};
};

// The numbering on a thread of its own, from the start of the exploration
// on. Should no thread be had, it runs when it is first needed.
class NumberingThread {
 public:
  NumberingThread(DepthFirstNumbering& numbering, NumberedOrder& order)
      : numbering_(numbering), order_(order) {
    try {
      thread_ = std::thread([this] { Number(); });
    } catch (const std::system_error&) {
    }
  }
  ~NumberingThread() {
    if (thread_.joinable()) thread_.join();
  }
  NumberingThread(const NumberingThread&) = delete;
  NumberingThread& operator=(const NumberingThread&) = delete;

  // The numbering goes on or is done.
  void Ensure() {
    if (!thread_.joinable() && !done_) Number();
  }
  // Waits for its end: whether it numbered every state reached. Throws
  // bad_alloc when it ran out of memory.
  bool Join() {
    Ensure();
    if (thread_.joinable()) thread_.join();
    if (!numbered_) throw std::bad_alloc();
    return whole_;
  }

 private:
  void Number() {
    try {
      whole_ = numbering_.Run();
    } catch (const std::bad_alloc&) {
      numbered_ = false;
      order_.Finish();
    }
    done_ = true;
  }
  DepthFirstNumbering& numbering_;
  NumberedOrder& order_;
  std::thread thread_;
  bool whole_ = false;
  bool numbered_ = true;
  bool done_ = false;
};

// The StateNumbers by identity (0 for a marking not numbered), from the
// numbered order, on several threads.
std::vector<StateNumber> NumbersByIdentity(const ParallelExploration& explored,
                                           const NumberedOrder& order, unsigned threads) {
  std::vector<StateNumber> number(explored.IdentityBound(), 0);
  const uint32_t n = order.Count();
  RunRanges(n, PartsFor(n, threads, 65536), [&](unsigned, uint32_t first, uint32_t last) {
    for (uint32_t k = first; k < last; ++k) number[order.Id(k)] = k + 1;
  });
  return number;
}

// Looks up the marking of state 1, as the search does for an arc to it.
bool LookUpAgain(GraphStore& store) {
  std::vector<uint32_t> marking(store.PlaceCount());
  store.LoadMarking(store.MarkingOf(1), marking);
  bool isNew = false;
  return store.StoreMarking(marking, isNew) != 0;
}

// After the store ran out of memory at state limit: the arcs the search had
// followed before it came to that state keep their targets, the others get
// 0. In depth-first order a target not yet numbered gets the next number.
// The search looks up the marking of every arc it follows, and a look-up may
// have to grow the table: once the last state is stored, each further arc is
// followed only as far as its look-up goes through.
void CutTargets(GraphStore& store, const NumberedOrder& order,
                const std::vector<StateNumber>& number, StateNumber limit) {
  for (ArcIndex a = 1; a <= store.ArcCount(); ++a) store.SetArcTarget(a, 0);
  if (limit <= 1) return;

  struct Entry {
    StateNumber state;
    uint32_t next;
  };
  std::vector<Entry> stack{{1, 0}};
  StateNumber numbered = 1;
  while (!stack.empty()) {
    Entry& top = stack.back();
    const Successors arcs = order.SuccessorsOf(top.state - 1);
    if (top.next == arcs.Count()) {
      stack.pop_back();
      continue;
    }
    const uint32_t k = top.next++;
    const StateNumber t = number[arcs.Target(k)];
    if (t == 0 || (t > numbered && t >= limit)) return;
    if (numbered + 1 == limit && !LookUpAgain(store)) return;
    store.SetArcTarget(store.FirstArc(top.state) + k, t);
    if (t > numbered) stack.push_back({++numbered, 0});
  }
}

// Fills the store with the numbered states in their order, each with its
// marking and its steps: the same calls in the same order as the
// sequential search makes. The markings are packed and their table slots
// fetched a few states ahead. Result: the states stored (fewer when memory
// ran out).
class StoreFilling {
 public:
  StoreFilling(FiringContext& firing, GraphStore& store, const ParallelExploration& explored,
               const NumberedOrder& order)
      : firing_(firing), store_(store), explored_(explored), order_(order) {}

  // Follows the numbering as it goes.
  StateNumber Run(uint32_t& deadCount) {
    const std::size_t places = store_.PlaceCount();
    marking_.resize(places);
    for (auto& m : ahead_) m.resize(places);
    uint32_t prepared = 0, fetched = 0;
    for (uint32_t k = 0;; ++k) {
      uint32_t n = order_.Await(k);
      if (k >= n) return k;
      if (n < k + 2 * Ahead) n = order_.Await(k + 2 * Ahead);
      for (; fetched < n && fetched < k + 2 * Ahead; ++fetched) {
        explored_.PrefetchMarking(order_.Id(fetched));
        __builtin_prefetch(order_.List(fetched));
      }
      for (; prepared < n && prepared < k + Ahead; ++prepared) Prepare(prepared);
      if (!Store(k)) return k;
      if (steps_.empty()) {
        store_.AddDeadState(k + 1);
        ++deadCount;
      }
    }
  }

 private:
  static constexpr std::size_t Ahead = 8;

  void Prepare(std::size_t k) {
    Slot& slot = slots_[k % Ahead];
    std::vector<uint32_t>& m = ahead_[k % Ahead];
    explored_.Unpack(order_.Id(k), m);
    slot.layout = store_.Markings().Layout();
    slot.words.resize(store_.Markings().PackedWords());
    slot.packed = store_.Markings().PackAndPrefetch(m, slot.words.data(), slot.hash);
  }
  bool Store(std::size_t k) {
    Slot& slot = slots_[k % Ahead];
    bool isNew = false;
    MarkingNumber m = 0;
    if (slot.packed && slot.layout == store_.Markings().Layout()) {
      m = store_.StorePackedMarking(slot.words.data(), slot.hash, marking_, isNew);
    } else {
      m = store_.StoreMarking(ahead_[k % Ahead], isNew);
    }
    if (m == 0) return false;
    steps_.clear();
    const Successors next = order_.SuccessorsOf(k);
    for (uint32_t j = 0; j < next.Count(); ++j) {
      const StepNumber step = firing_.SingleStep(next.Transition(j));
      if (step == 0) {
        store_.ReportMemoryExhausted();
        return false;
      }
      steps_.push_back(step);
    }
    return store_.AddState(m, 0, steps_) != 0;
  }

  struct Slot {
    std::vector<uint64_t> words;
    uint64_t hash = 0;
    uint32_t layout = 0;
    bool packed = false;
  };
  FiringContext& firing_;
  GraphStore& store_;
  const ParallelExploration& explored_;
  const NumberedOrder& order_;
  Slot slots_[Ahead];
  std::vector<uint32_t> ahead_[Ahead];
  std::vector<uint32_t> marking_;
  std::vector<StepNumber> steps_;
};

// The targets of the arcs, state after state: the numbers the numbering
// gave the identities; with stepOf, their steps too (by transition).
void SetArcs(GraphStore& store, const NumberedOrder& order, const std::vector<StateNumber>& number,
             const std::vector<StepNumber>* stepOf, StateNumber first, StateNumber last) {
  constexpr uint32_t Ahead = 8;
  for (uint32_t k = first - 1; k < last && k < first - 1 + Ahead; ++k)
    __builtin_prefetch(order.List(k));
  ArcIndex arc = store.FirstArc(first);
  for (uint32_t k = first - 1; k < last; ++k) {
    if (k + Ahead < last) __builtin_prefetch(order.List(k + Ahead));
    const Successors next = order.SuccessorsOf(k);
    for (uint32_t j = 0; j < next.Count(); ++j) {
      if (stepOf) store.SetArcStep(arc, (*stepOf)[next.Transition(j)]);
      store.SetArcTarget(arc++, number[next.Target(j)]);
    }
  }
}

// The same on a few threads, each on a run of states whose arcs follow one
// another.
void SetArcs(GraphStore& store, const NumberedOrder& order, const std::vector<StateNumber>& number,
             const std::vector<StepNumber>* stepOf, unsigned threads) {
  const StateNumber n = store.StateCount();
  RunRanges(n, PartsFor(n, threads, 16384), [&](unsigned, uint32_t first, uint32_t last) {
    if (first < last) SetArcs(store, order, number, stepOf, first + 1, last);
  });
}

// Calls visit(part, list, marking) for every explored marking, its
// identities split into the given parts, run side by side.
template <typename Visit>
void ForEachExploredMarking(const ParallelExploration& explored, std::size_t places, unsigned parts,
                            Visit visit) {
  std::vector<std::vector<uint32_t>> marking(parts, std::vector<uint32_t>(places, 0));
  RunRanges(explored.IdentityBound(), parts, [&](unsigned part, uint32_t first, uint32_t last) {
    for (uint32_t id = first; id < last; ++id) {
      const uint32_t* list = explored.ListOf(id);
      if (!list) continue;
      explored.Unpack(id, marking[part]);
      visit(part, list, std::span<const uint32_t>(marking[part]));
    }
  });
}

// The explored markings tallied into the parts of the store's marking
// table, on several threads.
std::vector<uint32_t> TallyOf(const ParallelExploration& explored, const GraphStore& store,
                              unsigned threads) {
  const unsigned parts = PartsFor(explored.IdentityBound(), threads, 16384);
  std::vector<std::vector<uint32_t>> tally(parts,
                                           std::vector<uint32_t>(VectorStore::BulkTallies, 0));
  std::vector<std::vector<uint64_t>> words(parts,
                                           std::vector<uint64_t>(store.Markings().PackedWords()));
  ForEachExploredMarking(explored, store.PlaceCount(), parts,
                         [&](unsigned part, const uint32_t*, std::span<const uint32_t> m) {
                           store.TallyBulkMarking(m, tally[part], words[part].data());
                         });
  for (unsigned part = 1; part < parts; ++part)
    for (std::size_t s = 0; s < VectorStore::BulkTallies; ++s) tally[0][s] += tally[part][s];
  return tally[0];
}

// The store loaded in bulk from a whole exploration: runs of states are
// entered on several threads as soon as the numbering has passed them, and
// the steps are numbered afterwards in the order of their first arcs, as
// the step store numbers them while the states are added one by one.
class BulkLoad {
 public:
  BulkLoad(FiringContext& firing, GraphStore& store, const ParallelExploration& explored,
           const NumberedOrder& order, uint32_t states)
      : firing_(firing),
        store_(store),
        explored_(explored),
        order_(order),
        states_(states),
        runs_(states / RunLength + 1) {}

  // Enters the states behind the numbering; false when memory ran out or
  // the numbering ended before the last state.
  bool EnterStates(unsigned threads) {
    std::vector<Scratch> scratch(threads);
    for (Scratch& s : scratch) {
      s.marking.resize(store_.PlaceCount());
      s.words.resize(store_.Markings().PackedWords());
      s.seen.assign(firing_.Compiled().TransitionCount(), 0);
    }
    RunParts(threads, [&](unsigned part) {
      try {
        EnterRuns(scratch[part]);
      } catch (const std::bad_alloc&) {
        failed_.store(true);
      }
    });
    return !failed_.load();
  }
  // After the numbering: the steps, the dead states, the table and the
  // arcs. False when memory ran out.
  bool Finish(const std::vector<StateNumber>& number, unsigned threads, uint32_t& deadCount) {
    std::vector<StepNumber> stepOf(firing_.Compiled().TransitionCount(), 0);
    uint32_t largest = 0;
    for (const Run& run : runs_) {
      for (uint32_t t : run.firstTransitions) {
        if (stepOf[t] != 0) continue;
        stepOf[t] = firing_.SingleStep(t);
        if (stepOf[t] == 0) return false;
        largest = std::max(largest, stepOf[t]);
      }
    }
    const uint32_t arcs = states_ == 0 ? 0 : order_.ArcsThrough(states_ - 1);
    if (!store_.FinishBulkStates(arcs, largest)) return false;
    for (const Run& run : runs_) {
      for (StateNumber s : run.dead) store_.AddDeadState(s);
      deadCount += static_cast<uint32_t>(run.dead.size());
    }
    SetArcs(store_, order_, number, &stepOf, threads);
    return true;
  }

 private:
  static constexpr uint32_t RunLength = 16384;
  static constexpr uint32_t Ahead = 8;
  // What a run of states found: its dead states, and the transitions in the
  // order of their first arcs in the run.
  struct Run {
    std::vector<StateNumber> dead;
    std::vector<uint32_t> firstTransitions;
  };
  struct Scratch {
    std::vector<uint32_t> marking;
    std::vector<uint64_t> words;
    std::vector<uint8_t> seen;  // by transition, within the run
  };

  void EnterRuns(Scratch& scratch) {
    for (;;) {
      const uint32_t r = nextRun_.fetch_add(1);
      const uint32_t first = r * RunLength;
      if (first >= states_ || failed_.load(std::memory_order_relaxed)) return;
      const uint32_t last = std::min(states_, first + RunLength);
      if (order_.Await(last - 1, true) < last) {
        failed_.store(true);
        return;
      }
      EnterRun(first, last, runs_[r], scratch);
    }
  }
  void EnterRun(uint32_t first, uint32_t last, Run& run, Scratch& scratch) {
    for (uint32_t k = first; k < last && k < first + Ahead; ++k)
      explored_.PrefetchMarking(order_.Id(k));
    for (uint32_t k = first; k < last; ++k) {
      if (k + Ahead < last) {
        explored_.PrefetchMarking(order_.Id(k + Ahead));
        __builtin_prefetch(order_.List(k + Ahead));
      }
      explored_.Unpack(order_.Id(k), scratch.marking);
      store_.BulkState(k + 1, scratch.marking, order_.ArcsThrough(k), scratch.words.data());
      const Successors next = order_.SuccessorsOf(k);
      if (next.Empty()) run.dead.push_back(k + 1);
      for (uint32_t j = 0; j < next.Count(); ++j) {
        const uint32_t t = next.Transition(j);
        if (scratch.seen[t]) continue;
        scratch.seen[t] = 1;
        run.firstTransitions.push_back(t);
      }
    }
    for (uint32_t t : run.firstTransitions) scratch.seen[t] = 0;
  }

  FiringContext& firing_;
  GraphStore& store_;
  const ParallelExploration& explored_;
  const NumberedOrder& order_;
  const uint32_t states_;
  std::vector<Run> runs_;
  std::atomic<uint32_t> nextRun_{0};
  std::atomic<bool> failed_{false};
};

// The store emptied for the states to be added one by one.
void InitAgain(GraphStore& store) {
  const std::vector<uint16_t> places(store.PlaceNumbers().begin(), store.PlaceNumbers().end());
  store.InitGraphStore(places, false);
}

// Starts the bulk load of a whole exploration into the store, behind the
// numbering; empty when the store is left to be filled state by state.
std::unique_ptr<BulkLoad> EnterInBulk(FiringContext& firing, GraphStore& store,
                                      const ParallelExploration& explored,
                                      const NumberedOrder& order, unsigned threads) {
  const uint32_t states = explored.MarkingCount();
  const ParallelExploration::Totals totals = explored.TotalsOf();
  if (!store.BulkLoadFits(states, totals.arcs, totals.largest)) return nullptr;
  auto bulk = std::make_unique<BulkLoad>(firing, store, explored, order, states);
  if (store.BeginBulkLoad(states, totals.largest) &&
      store.SizeBulkTable(TallyOf(explored, store, threads)) && bulk->EnterStates(threads))
    return bulk;
  InitAgain(store);
  return nullptr;
}

// Fills and links the graph as the numbering goes on; the outcome as the
// sequential search gives it. Behind the numbering a whole exploration is
// loaded into the store in bulk on the other threads, and otherwise the store
// is filled state by state.
SearchOutcome LayOut(FiringContext& firing, GraphStore& store, ParallelExploration& explored,
                     const DepthFirstNumbering& numbering, const NumberedOrder& order,
                     NumberingThread& numberer, bool complete, unsigned threads) {
  SearchOutcome out;
  numberer.Ensure();
  const unsigned others = std::max(1u, threads - 1);
  std::unique_ptr<BulkLoad> bulk;
  StateNumber stored = 0;
  if (complete) bulk = EnterInBulk(firing, store, explored, order, others);
  if (!bulk) stored = StoreFilling(firing, store, explored, order).Run(out.deadCount);
  const bool whole = numberer.Join();
  const std::vector<StateNumber> number = NumbersByIdentity(explored, order, threads);
  if (bulk && bulk->Finish(number, threads, out.deadCount)) {
    stored = order.Count();
  } else if (bulk) {
    bulk.reset();
    InitAgain(store);
    stored = StoreFilling(firing, store, explored, order).Run(out.deadCount);
  }
  out.memoryExhausted = stored < order.Count() || (stored >= 1 && !LookUpAgain(store));
  out.interrupted = !whole;
  out.initialDead = stored >= 1 && order.SuccessorsOf(0).Empty();
  if (out.memoryExhausted) {
    CutTargets(store, order, number, stored + 1);
    return out;
  }
  if (!bulk) SetArcs(store, order, number, nullptr, threads);
  // where the numbering stopped, the arcs not yet followed have no target
  numbering.ForEachUnfollowed([&store](StateNumber s, uint32_t next) {
    for (uint32_t k = next; k < store.ArcCountOf(s); ++k)
      store.SetArcTarget(store.FirstArc(s) + k, 0);
  });
  return out;
}

unsigned ProcessorsAllowed() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof(set), &set) != 0) return 1;
  const int count = CPU_COUNT(&set);
  return count > 0 ? static_cast<unsigned>(count) : 1;
}

}  // namespace

unsigned GraphThreads() {
  if (const char* text = std::getenv("TIRM_THREADS")) {
    char* end = nullptr;
    const unsigned long n = std::strtoul(text, &end, 10);
    if (end != text && *end == '\0' && n >= 1)
      return n > MaxThreads ? MaxThreads : static_cast<unsigned>(n);
  }
  const unsigned n = ProcessorsAllowed();
  return n > MaxThreads ? MaxThreads : n;
}

bool ParallelGraphApplies(const FiringContext& firing, const SearchSettings& settings,
                          bool coveringTestNeeded) {
  return firing.PlainSingleRule() && !settings.timed &&
         settings.maxDepth == SearchSettings{}.maxDepth && !settings.isBad &&
         !settings.findSymmetric && !coveringTestNeeded;
}

bool ParallelGraphPays(const FiringContext& firing, unsigned threads) {
  const CompiledNet& net = firing.Compiled();
  return threads >= FewestThreads && net.TransitionCount() > ManyTransitions &&
         net.preArcs.size() < std::size_t{WideNet} * net.PlaceCount();
}

std::size_t ExplorationMemoryFor(const GraphStore& store) {
  return store.MemoryLimit() / 5 * 2;
}

std::optional<SearchOutcome> BuildGraphInParallel(FiringContext& firing, GraphStore& store,
                                                  const SearchSettings& settings,
                                                  const ParallelSettings& parallel) {
  ParallelExploration explored;
  ExplorationSettings es;
  es.threads = parallel.threads;
  es.memoryLimit = parallel.explorationMemory;
  es.pollMilliseconds = parallel.pollMilliseconds;
  es.progress = settings.progress;
  bool interrupted = false;
  if (settings.interrupt)
    es.interrupted = [&] {
      if (settings.interrupt() == SearchSettings::Poll::None) return false;
      interrupted = true;
      return true;
    };
  // the numbering follows the exploration on a thread of its own
  NumberedOrder order;
  DepthFirstNumbering numbering(explored, order);
  NumberingThread numberer(numbering, order);
  const ParallelExploration::Result result = explored.Run(firing, es);
  // an exploration stopped before the initial marking's successors were
  // known is left to the sequential search
  if (result == ParallelExploration::Result::TooLarge ||
      result == ParallelExploration::Result::OutOfMemory ||
      !explored.Explored(explored.Initial())) {
    numbering.Abandon();
    return std::nullopt;
  }
  explored.ReleaseTable();
  SearchOutcome out;
  try {
    out = LayOut(firing, store, explored, numbering, order, numberer,
                 result == ParallelExploration::Result::Complete, parallel.threads);
  } catch (const std::bad_alloc&) {
    numbering.Abandon();
    store.ReportMemoryExhausted();
    out.memoryExhausted = true;
  }
  if (interrupted) out.interrupted = true;
  if (store.MemoryExhausted()) out.memoryExhausted = true;
  if (settings.progress) settings.progress(store.StateCount());
  return out;
}

}  // namespace tirm
