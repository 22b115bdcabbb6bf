// The uniform-cost search of the minimal paths.
#include "statespace/MinimalPaths.h"

#include <algorithm>
#include <new>

#include "firing/Predicates.h"
#include "firing/StepRule.h"
#include "firing/StubbornSetsExtensions.h"

namespace tirm {

// Searches the states reachable from the net's marking for one that meets the goal, cheapest
// first, and keeps the way back to the start. SearchPath runs a PathSearch: Run stores the start
// state, then takes queued states by cost; Expand tests each against the goal, fires its enabled
// steps and hands the successors on to be stored and queued. Predecessor, step, delay, cost and
// closed flag are arrays indexed by state number, with entry 0 unused, so the store must be empty
// at the start and number its states consecutively from 1.
bool PathGoal::Holds(std::span<const uint32_t> m, std::span<const uint32_t> clocks) const {
  if (predicate != nullptr) {
    uint32_t number = 0;
    return EvaluatePredicate(*predicate, m, clocks, number);
  }
  // Places not counted may hold anything: goal {1, 0} with counted {1, 0} accepts {1, 7}. An empty
  // goal marking holds everywhere.
  for (std::size_t i = 0; i < marking.size() && i < m.size(); ++i)
    if ((counted.empty() || counted[i]) && m[i] != marking[i]) return false;
  return true;
}

std::vector<StateNumber> PathSearchResult::Path() const {
  std::vector<StateNumber> path;
  // The start state has predecessor 0, which ends the walk: goal 5 with predecessors 3 and then 1
  // gives 5, 3, 1 and, reversed, 1, 3, 5. The length test ends it even if the predecessors formed
  // a ring.
  for (StateNumber s = goal; s != 0 && path.size() < predecessor.size(); s = predecessor[s])
    path.push_back(s);
  std::reverse(path.begin(), path.end());
  return path;
}

namespace {

constexpr uint32_t PollEvery = 256;

// The queue orders by cost and, among equal costs, by the order of
// queueing: a state queued again with a lower cost takes its new place
// and its older entry is skipped.
struct Entry {
  // One comparison settles both: cost 3 queued as number 8 comes after cost 3 queued as number 7
  // and before an entry of cost 4.
  uint64_t key;  // cost << 32 | order of queueing
  StateNumber state;
  bool operator>(const Entry& other) const { return key > other.key; }
};

class PathSearch {
 public:
  PathSearch(FiringContext& firing, GraphStore& store, const PathGoal& goal,
             const PathSearchSettings& settings)
      : firing_(firing), store_(store), goal_(goal), settings_(settings) {}

  PathSearchResult Run() {
    const CompiledNet& net = firing_.Compiled();
    r_.predecessor.push_back(0);  // entry 0 unused
    r_.step.push_back(0);
    r_.delay.push_back(NoDelay);
    cost_.push_back(0);
    if (!AddNew(StoreVectors(net.marking, net.clocks), 0, 0, 0)) return Finish();
    uint32_t untilPoll = PollEvery;
    while (!QueueEmpty()) {
      const Entry head = Pop();
      if (head.state == 0) continue;  // an older entry
      if (Expand(head.state)) return Finish();
      if (--untilPoll == 0) {
        untilPoll = PollEvery;
        if (Interrupted()) break;
      }
      if (r_.memoryExhausted) break;
    }
    // Runs after memory ran out as well; when the queue was worked off, there is nothing left to
    // test.
    if (!r_.found) LastChance();
    return Finish();
  }

 private:
  bool StubbornActive() { return firing_.StubbornRequest() && StubbornOf(firing_).InForce(); }

  // Counted in steps every arc weighs 1: states are queued once, when first
  // reached, and a FIFO queue takes them by cost in the order of queueing.
  bool Unit() const { return settings_.measure == 'L'; }
  bool QueueEmpty() const { return Unit() ? head_ == fifo_.size() : heap_.empty(); }

  Entry Pop() {
    if (Unit()) {
      const StateNumber s = fifo_[head_++];
      closed_[s] = 1;
      return {uint64_t{cost_[s]} << 32, s};
    }
    std::pop_heap(heap_.begin(), heap_.end(), std::greater<>());
    Entry head = heap_.back();
    heap_.pop_back();
    // A state queued at cost 9 and again at 6 is closed by the entry of 6, so the one of 9 is
    // skipped later; state 0 tells Run so.
    if (closed_[head.state] || head.key >> 32 != cost_[head.state]) return {0, 0};
    closed_[head.state] = 1;
    return head;
  }

  void Push(StateNumber s) {
    if (Unit()) {
      fifo_.push_back(s);
      return;
    }
    heap_.push_back({uint64_t{cost_[s]} << 32 | order_++, s});
    std::push_heap(heap_.begin(), heap_.end(), std::greater<>());
  }

  bool Interrupted() {
    if (!settings_.interrupted || !settings_.interrupted()) return false;
    r_.aborted = true;
    if (!StubbornActive()) return true;
    return !(settings_.continueWithoutStubborn && settings_.continueWithoutStubborn());
  }

  // Takes state s off the queue: true when it is the goal.
  bool Expand(StateNumber s) {
    marking_.assign(store_.PlaceCount(), 0);
    clocks_.assign(store_.Timed() ? store_.PlaceCount() : 0, 0);
    store_.LoadState(s, marking_, clocks_);
    // Tested here and not when the state is first reached, because its cost can still fall while
    // it is queued and is final only now.
    if (goal_.Holds(marking_, clocks_)) {
      r_.found = true;
      r_.goal = s;
      r_.cost = cost_[s];
      return true;
    }
    firing_.ComputeConditionBag(marking_);
    uint32_t delay = 0;
    if (!firing_.ComputeEnabledSteps(marking_, clocks_, steps_, delay)) {
      r_.memoryExhausted = true;
      return false;
    }
    if (firing_.Timed()) r_.delay[s] = delay;
    // Under stubborn sets an empty list of steps is not taken as a dead state.
    if (steps_.empty() && !StubbornActive()) r_.deadReached = true;
    // All successors first, their table slots fetched ahead of the lookups.
    if (successors_.size() < steps_.size()) successors_.resize(steps_.size());
    for (std::size_t k = 0; k < steps_.size(); ++k) {
      Fired& f = successors_[k];
      firing_.FireStep(steps_[k], delay, marking_, clocks_, f.marking, f.clocks);
      Prepare(f);
    }
    for (std::size_t k = 0; k < steps_.size(); ++k) Successor(s, steps_[k], delay, successors_[k]);
    return false;
  }

  // NoNode stands for an unbounded weight: one transition of that value, or a sum that reaches it,
  // makes the whole step unbounded. Under 'V' a step of transitions valued 3 and 4 weighs 7, and a
  // transition beyond the table counts 1.
  uint32_t Weight(StepNumber step, uint32_t delay) const {
    if (settings_.measure == 'T') return delay == InfiniteDelay ? NoNode : delay;
    if (settings_.measure != 'V') return 1;
    uint64_t sum = 0;
    for (uint32_t t : firing_.Steps().StepTransitions(step)) {
      const uint32_t v = t < settings_.transitionValues.size() ? settings_.transitionValues[t] : 1;
      if (v == NoNode) return NoNode;
      sum += v;
    }
    return sum >= NoNode ? NoNode : static_cast<uint32_t>(sum);
  }

  // A successor, and without time its packed form and hash, valid while
  // the store's layout stays the same.
  struct Fired {
    std::vector<uint32_t> marking, clocks;
    std::vector<uint64_t> words;
    uint64_t hash = 0;
    uint32_t layout = 0;
    bool packed = false;
  };

  void Prepare(Fired& f) {
    const VectorStore& markings = store_.Markings();
    f.packed = false;
    if (store_.Timed()) {
      store_.PrefetchMarking(f.marking);
      return;
    }
    f.words.resize(markings.PackedWords());
    f.layout = markings.Layout();
    f.packed = markings.PackAndPrefetch(f.marking, f.words.data(), f.hash);
  }

  void Successor(StateNumber s, StepNumber step, uint32_t delay, Fired& next) {
    // A bad successor is neither stored nor queued, only counted; the start state is not put to
    // this test.
    if (settings_.bad != nullptr) {
      uint32_t number = 0;
      if (EvaluatePredicate(*settings_.bad, next.marking, next.clocks, number)) {
        ++r_.excluded;
        return;
      }
    }
    const uint32_t w = Weight(step, delay);
    if (w == NoNode) return;  // an unbounded cost never leads to a minimum
    const uint64_t sum = uint64_t{cost_[s]} + w;
    // A sum too large is cut to the largest bounded cost, as wrapping round would make it look
    // cheap.
    const uint32_t cost = sum >= NoNode ? NoNode - 1 : static_cast<uint32_t>(sum);
    const StoredVectors v = StoreFired(next);
    if (v.marking == 0) return;
    // Without time every stored marking is a state of its own number.
    const StateNumber known = v.isNew          ? 0
                              : store_.Timed() ? store_.FindState(v.marking, v.clocks)
                                               : v.marking;
    // With time both vectors can be known and their pair still be new, so isNew alone does not
    // decide.
    if (known == 0) {
      AddNew(v, s, step, cost);
    } else if (!closed_[known] && cost < cost_[known]) {
      // The older heap entry stays and is skipped when popped. With arcs of weight 1 this branch
      // is not reached, so fifo_ holds each state once.
      cost_[known] = cost;
      r_.predecessor[known] = s;
      r_.step[known] = step;
      Push(known);
    }
  }

  struct StoredVectors {
    MarkingNumber marking = 0;  // 0 when memory ran out
    ClockNumber clocks = 0;
    bool isNew = false;  // a state with these vectors cannot exist yet
  };
  StoredVectors StoreVectors(std::span<const uint32_t> m, std::span<const uint32_t> c) {
    bool isNew = false;
    StoredVectors v{store_.StoreMarking(m, isNew), 0, false};
    v.isNew = isNew;
    if (v.marking != 0 && store_.Timed()) {
      bool clocksNew = false;
      v.clocks = store_.StoreClocks(c, clocksNew);
      v.isNew = isNew || clocksNew;
      if (v.clocks == 0) v.marking = 0;
    }
    if (v.marking == 0) r_.memoryExhausted = true;
    return v;
  }

  StoredVectors StoreFired(Fired& f) {
    // Storing an earlier successor of the same state may have changed the layout; the words packed
    // before are then stale, and the plain vectors are stored instead.
    if (!f.packed || f.layout != store_.Markings().Layout())
      return StoreVectors(f.marking, f.clocks);
    StoredVectors v;
    v.marking = store_.StorePackedMarking(f.words.data(), f.hash, f.marking, v.isNew);
    if (v.marking == 0) r_.memoryExhausted = true;
    return v;
  }

  bool AddNew(const StoredVectors& v, StateNumber from, StepNumber step, uint32_t cost) {
    const StateNumber s = v.marking == 0 ? 0 : store_.AddState(v.marking, v.clocks, {}, NoDelay);
    if (s == 0) {
      r_.memoryExhausted = true;
      return false;
    }
    r_.predecessor.push_back(from);
    r_.step.push_back(step);
    r_.delay.push_back(NoDelay);
    cost_.resize(std::size_t{s} + 1, cost);
    cost_[s] = cost;
    closed_.resize(std::size_t{s} + 1, 0);
    Push(s);
    ++r_.generated;
    if (settings_.progress && (r_.generated & 1023) == 0) settings_.progress(r_.generated);
    return true;
  }

  // After an abort: the first state still queued (in queue order) that
  // satisfies the goal, with its cost so far.
  void LastChance() {
    // The rest of the FIFO queue becomes heap entries keyed by cost and position, so that one loop
    // serves both queues.
    if (Unit())
      for (std::size_t k = head_; k < fifo_.size(); ++k)
        heap_.push_back({uint64_t{cost_[fifo_[k]]} << 32 | k, fifo_[k]});
    std::sort(heap_.begin(), heap_.end(),
              [](const Entry& a, const Entry& b) { return a.key < b.key; });
    for (const Entry& e : heap_) {
      if (closed_[e.state] || e.key >> 32 != cost_[e.state]) continue;
      store_.LoadState(e.state, marking_, clocks_);
      if (!goal_.Holds(marking_, clocks_)) continue;
      // The first hit is the cheapest among the queued states, but a cheaper way to it may still
      // be undiscovered.
      r_.found = true;
      r_.goal = e.state;
      r_.cost = cost_[e.state];
      return;
    }
  }

  PathSearchResult Finish() {
    if (settings_.progress) settings_.progress(r_.generated);
    // Moves the result out, so a PathSearch serves one run.
    return std::move(r_);
  }

  FiringContext& firing_;
  GraphStore& store_;
  const PathGoal& goal_;
  const PathSearchSettings& settings_;
  PathSearchResult r_;
  std::vector<uint32_t> cost_;
  std::vector<uint8_t> closed_;
  std::vector<Entry> heap_;
  std::vector<StateNumber> fifo_;
  std::size_t head_ = 0;
  uint32_t order_ = 0;
  std::vector<uint32_t> marking_, clocks_;
  std::vector<Fired> successors_;
  std::vector<StepNumber> steps_;
};

}  // namespace

PathSearchResult SearchPath(FiringContext& firing, GraphStore& store, const PathGoal& goal,
                            const PathSearchSettings& settings) {
  PathSearch search(firing, store, goal, settings);
  try {
    return search.Run();
  } catch (const std::bad_alloc&) {
    // What was found so far is dropped when an allocation throws; a store that reports failure by
    // number 0 instead leaves the partial result, with the flag set.
    PathSearchResult r;
    r.memoryExhausted = true;
    return r;
  }
}

}  // namespace tirm
