// The parallel graph construction and its numbering pass.

#include "statespace/ParallelGraph.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <system_error>
#include <thread>

#include "firing/StepRule.h"
#include "statespace/ParallelExploration.h"

namespace tirm {

namespace {

constexpr unsigned MaxThreads = 256;
// Nets of more transitions than this are explored in parallel; those of at
// least WideNet pre-arcs per place follow their enabled transitions by
// watches, which makes their sequential search about as fast.
constexpr uint32_t ManyTransitions = 64;
constexpr uint32_t WideNet = 16;
using Successor = ParallelExploration::Successor;

// The identities in the order of their StateNumbers, each with its
// successor list, written by the numbering while the store is filled from
// it: the entries Await tells of are valid.
class NumberedOrder {
 public:
  explicit NumberedOrder(uint32_t capacity) : entries_(capacity) {}
  void Append(uint32_t id, const Successor* list) {
    entries_[count_++] = {id, list};
    if ((count_ & (Batch - 1)) == 0) published_.store(count_, std::memory_order_release);
  }
  void Finish() {
    published_.store(count_, std::memory_order_release);
    finished_.store(true, std::memory_order_release);
  }
  uint32_t Count() const { return count_; }  // the numbering's own view
  // State n + 1: its identity, its list (head first) and its successors.
  uint32_t Id(uint32_t n) const { return entries_[n].id; }
  const Successor* List(uint32_t n) const { return entries_[n].list; }
  std::span<const Successor> Successors(uint32_t n) const {
    return {entries_[n].list + 1, entries_[n].list[0].transition};
  }
  // The entries published, once more than k are or the numbering ended.
  uint32_t Await(uint32_t k) const {
    for (;;) {
      const bool finished = finished_.load(std::memory_order_acquire);
      const uint32_t n = published_.load(std::memory_order_acquire);
      if (n > k || finished) return n;
      std::this_thread::yield();
    }
  }

 private:
  static constexpr uint32_t Batch = 64;
  struct Entry {
    uint32_t id;
    const Successor* list;
  };
  std::vector<Entry> entries_;
  uint32_t count_ = 0;
  std::atomic<uint32_t> published_{0};
  std::atomic<bool> finished_{false};
};

// The depth-first order of the sequential search over the explored
// successors: which marking becomes state 1, 2, 3, ... Every state reached
// is numbered, up to a marking that is not explored (after an interrupted
// exploration). The lists are only read: the filling of the store reads
// them at the same time.
class DepthFirstNumbering {
 public:
  DepthFirstNumbering(const ParallelExploration& explored, NumberedOrder& order)
      : explored_(explored), order_(order) {}

  // False when the numbering stopped at a marking that is not explored.
  bool Run() {
    number_.assign(explored_.IdentityBound(), 0);
    const uint32_t initial = explored_.Initial();
    Push(Number(initial, explored_.ListOf(initial)));
    bool whole = true;
    while (!stack_.empty()) {
      Entry& top = stack_.back();
      if (top.next == top.count) {
        stack_.pop_back();
        continue;
      }
      const uint32_t target = top.list[top.next++].target;
      Prefetch(top);
      if (number_[target] != 0) continue;
      const Successor* list = explored_.ListOf(target);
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
  // StateNumbers by identity, 0 for a marking not numbered.
  const std::vector<StateNumber>& Numbers() const { return number_; }
  // After a numbering that stopped: each state whose arcs were not all
  // followed, with the first arc not followed (as a position in its list).
  template <typename Visit>
  void ForEachUnfollowed(Visit visit) const {
    for (const Entry& e : stack_) visit(e.state, e.next);
  }

 private:
  struct Entry {
    const Successor* list;
    uint32_t count;
    uint32_t next;
    StateNumber state;
  };
  // How many arcs ahead the numbers and lists of targets are fetched.
  static constexpr uint32_t Ahead = 16;

  StateNumber Number(uint32_t id, const Successor* list) {
    order_.Append(id, list);
    number_[id] = order_.Count();
    return number_[id];
  }
  void Push(StateNumber s) {
    const Successor* list = order_.List(s - 1);
    const uint32_t count = list[0].transition;
    stack_.push_back({list + 1, count, 0, s});
    for (uint32_t k = 0; k < count && k < Ahead; ++k) {
      __builtin_prefetch(&number_[list[1 + k].target]);
      explored_.PrefetchList(list[1 + k].target);
    }
  }
  // The targets Ahead arcs on: their numbers; half as far on, where the
  // lists of those not numbered yet are noted.
  void Prefetch(const Entry& e) const {
    if (e.next + Ahead < e.count) __builtin_prefetch(&number_[e.list[e.next + Ahead].target]);
    if (e.next + Ahead / 2 < e.count) {
      const uint32_t t = e.list[e.next + Ahead / 2].target;
      if (number_[t] == 0) explored_.PrefetchList(t);
    }
  }

  const ParallelExploration& explored_;
  NumberedOrder& order_;
  std::vector<StateNumber> number_;  // by identity; 0 while not numbered
  std::vector<Entry> stack_;
};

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
    const std::span<const Successor> arcs = order.Successors(top.state - 1);
    if (top.next == arcs.size()) {
      stack.pop_back();
      continue;
    }
    const uint32_t k = top.next++;
    const StateNumber t = number[arcs[k].target];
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
    for (const Successor& next : order_.Successors(k)) {
      const StepNumber step = firing_.SingleStep(next.transition);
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
// gave the identities.
void SetTargets(GraphStore& store, const NumberedOrder& order,
                const std::vector<StateNumber>& number, StateNumber first, StateNumber last) {
  constexpr uint32_t Ahead = 8;
  for (uint32_t k = first - 1; k < last && k < first - 1 + Ahead; ++k)
    __builtin_prefetch(order.List(k));
  ArcIndex arc = store.FirstArc(first);
  for (uint32_t k = first - 1; k < last; ++k) {
    if (k + Ahead < last) __builtin_prefetch(order.List(k + Ahead));
    for (const Successor& next : order.Successors(k))
      store.SetArcTarget(arc++, number[next.target]);
  }
}

// The same on a few threads, each on a run of states whose arcs follow one
// another.
void SetTargets(GraphStore& store, const NumberedOrder& order,
                const std::vector<StateNumber>& number, unsigned threads) {
  const StateNumber n = store.StateCount();
  const unsigned parts = std::max(1u, std::min(threads, n / 16384 + 1));
  std::vector<std::thread> pool;
  auto part = [&](unsigned i) {
    const StateNumber first = static_cast<StateNumber>(uint64_t{n} * i / parts) + 1;
    const StateNumber last = static_cast<StateNumber>(uint64_t{n} * (i + 1) / parts);
    if (first <= last) SetTargets(store, order, number, first, last);
  };
  try {
    for (unsigned i = 1; i < parts; ++i) pool.emplace_back(part, i);
  } catch (const std::system_error&) {
    for (unsigned i = static_cast<unsigned>(pool.size()) + 1; i < parts; ++i) part(i);
  }
  part(0);
  for (std::thread& t : pool) t.join();
}

// Numbers, fills and links the graph; the outcome as the sequential search
// gives it. The numbering runs on a thread of its own, and the store is
// filled behind it.
SearchOutcome LayOut(FiringContext& firing, GraphStore& store, ParallelExploration& explored,
                     unsigned threads) {
  SearchOutcome out;
  NumberedOrder order(explored.MarkingCount());
  DepthFirstNumbering numbering(explored, order);
  bool whole = false;
  bool numbered = true;
  std::thread numberer([&] {
    try {
      whole = numbering.Run();
    } catch (const std::bad_alloc&) {
      numbered = false;
      order.Finish();
    }
  });
  StateNumber stored = 0;
  try {
    stored = StoreFilling(firing, store, explored, order).Run(out.deadCount);
  } catch (...) {
    numberer.join();
    throw;
  }
  numberer.join();
  if (!numbered) throw std::bad_alloc();
  // The search looks up the marking of each arc it follows after the last
  // state too, and the look-up may have to grow the table.
  out.memoryExhausted = stored < order.Count() || (stored >= 1 && !LookUpAgain(store));
  out.interrupted = !whole;
  out.initialDead = stored >= 1 && order.Successors(0).empty();
  if (out.memoryExhausted) {
    CutTargets(store, order, numbering.Numbers(), stored + 1);
    return out;
  }
  SetTargets(store, order, numbering.Numbers(), threads);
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

bool ParallelGraphPays(const FiringContext& firing) {
  const CompiledNet& net = firing.Compiled();
  return net.TransitionCount() > ManyTransitions &&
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
  const ParallelExploration::Result result = explored.Run(firing, es);
  // an exploration stopped before the initial marking's successors were
  // known is left to the sequential search
  if (result == ParallelExploration::Result::TooLarge ||
      result == ParallelExploration::Result::OutOfMemory || !explored.Explored(explored.Initial()))
    return std::nullopt;
  explored.ReleaseTable();
  SearchOutcome out;
  try {
    out = LayOut(firing, store, explored, parallel.threads);
  } catch (const std::bad_alloc&) {
    store.ReportMemoryExhausted();
    out.memoryExhausted = true;
  }
  if (interrupted) out.interrupted = true;
  if (store.MemoryExhausted()) out.memoryExhausted = true;
  if (settings.progress) settings.progress(store.StateCount());
  return out;
}

}  // namespace tirm
