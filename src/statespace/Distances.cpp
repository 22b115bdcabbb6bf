// Minimal distances (Dijkstra with a queue that keeps equal distances in the
// order they were queued) and the maximal loop-free distance (depth first
// over simple paths).
#include "statespace/Distances.h"

#include <algorithm>
#include <new>

namespace tirm {

namespace {

constexpr uint32_t PollEvery = 4096;

uint32_t AddWeight(uint32_t length, uint32_t weight) {
  const uint64_t sum = uint64_t{length} + weight;
  // A sum beyond 32 bits stays at the largest known length.
  return sum >= DistanceNotKnown ? DistanceNotKnown - 1 : static_cast<uint32_t>(sum);
}

class Poller {
 public:
  explicit Poller(const std::function<bool()>& interrupted) : interrupted_(interrupted) {}
  bool Interrupted() {
    if (--untilPoll_ != 0) return false;
    untilPoll_ = PollEvery;
    return interrupted_ && interrupted_();
  }

 private:
  const std::function<bool()>& interrupted_;
  uint32_t untilPoll_ = PollEvery;
};

// Every arc weighs 1: states are queued once, when first reached, so a FIFO
// queue takes them by ascending distance and in the order they were queued.
void UnitDistances(const GraphStore& store, StateNumber source, StateNumber target,
                   const std::function<bool()>& interrupted, DistanceRun& run) {
  std::vector<StateNumber> queue;
  queue.reserve(1024);
  queue.push_back(source);
  Poller poll(interrupted);
  for (std::size_t head = 0; head < queue.size(); ++head) {
    const StateNumber s = queue[head];
    if (s == target) return;
    if (poll.Interrupted()) {
      run.stopped = true;
      return;
    }
    const ArcIndex first = store.FirstArc(s);
    if (first == 0) continue;
    const uint32_t next = AddWeight(run.distance[s], 1);
    const ArcIndex end = first + store.ArcCountOf(s);
    for (ArcIndex a = first; a < end; ++a) {
      const StateNumber t = store.ArcOf(a).target;
      if (t == 0 || run.distance[t] != DistanceNotKnown) continue;
      run.distance[t] = next;
      queue.push_back(t);
    }
  }
}

// A binary heap of (distance, order of queueing, state); a state whose
// distance has fallen since it was queued is queued again and its older
// entry skipped when it comes up.
struct QueueEntry {
  uint64_t key;  // distance << 32 | order of queueing
  StateNumber state;
  bool operator>(const QueueEntry& other) const { return key > other.key; }
};

void WeightedDistances(const GraphStore& store, const ArcWeights& weights, StateNumber source,
                       StateNumber target, const std::function<bool()>& interrupted,
                       DistanceRun& run) {
  std::vector<QueueEntry> heap;
  uint32_t order = 0;
  const auto push = [&](StateNumber s) {
    heap.push_back({uint64_t{run.distance[s]} << 32 | order++, s});
    std::push_heap(heap.begin(), heap.end(), std::greater<>());
  };
  push(source);
  Poller poll(interrupted);
  while (!heap.empty()) {
    const QueueEntry head = heap.front();
    if (head.key >> 32 != run.distance[head.state]) {  // an older entry
      std::pop_heap(heap.begin(), heap.end(), std::greater<>());
      heap.pop_back();
      continue;
    }
    if (head.state == target) return;
    if (poll.Interrupted()) {
      run.stopped = true;
      return;
    }
    std::pop_heap(heap.begin(), heap.end(), std::greater<>());
    heap.pop_back();
    const StateNumber s = head.state;
    const ArcIndex first = store.FirstArc(s);
    if (first == 0) continue;
    const ArcIndex end = first + store.ArcCountOf(s);
    for (ArcIndex a = first; a < end; ++a) {
      const Arc& arc = store.ArcOf(a);
      const uint32_t w = weights.Weight(store, s, arc);
      if (arc.target == 0 || w == WeightInfinite) continue;
      const uint32_t candidate = AddWeight(run.distance[s], w);
      if (candidate >= run.distance[arc.target]) continue;
      run.distance[arc.target] = candidate;
      push(arc.target);
    }
  }
}

// Small weights: a ring of FIFO buckets, one per distance modulo the
// largest weight plus one (every queued distance lies within that span of
// the smallest). A bucket keeps the order of queueing among equal
// distances; an entry whose state has since got a smaller distance is
// skipped.
void BucketDistances(const GraphStore& store, const ArcWeights& weights, uint32_t largest,
                     StateNumber source, StateNumber target,
                     const std::function<bool()>& interrupted, DistanceRun& run) {
  std::vector<std::vector<StateNumber>> ring(std::size_t{largest} + 1);
  std::vector<std::size_t> heads(ring.size(), 0);
  ring[0].push_back(source);
  std::size_t queued = 1;
  Poller poll(interrupted);
  for (uint64_t d = 0; queued > 0; ++d) {
    const std::size_t b = static_cast<std::size_t>(d % ring.size());
    std::vector<StateNumber>& bucket = ring[b];
    for (; heads[b] < bucket.size(); ++heads[b]) {
      const StateNumber s = bucket[heads[b]];
      --queued;
      if (run.distance[s] != d) continue;  // an older entry
      if (s == target) return;
      if (poll.Interrupted()) {
        run.stopped = true;
        return;
      }
      const ArcIndex first = store.FirstArc(s);
      if (first == 0) continue;
      const ArcIndex end = first + store.ArcCountOf(s);
      for (ArcIndex a = first; a < end; ++a) {
        const Arc& arc = store.ArcOf(a);
        const uint32_t w = weights.Weight(store, s, arc);
        if (arc.target == 0 || w == WeightInfinite) continue;
        const uint32_t candidate = AddWeight(run.distance[s], w);
        if (candidate >= run.distance[arc.target]) continue;
        run.distance[arc.target] = candidate;
        ring[candidate % ring.size()].push_back(arc.target);
        ++queued;
      }
    }
    bucket.clear();
    heads[b] = 0;
  }
}

// The largest finite weight of an arc, or WeightInfinite when a ring of
// buckets that long would be too large.
uint32_t LargestWeight(const GraphStore& store, const ArcWeights& weights) {
  constexpr uint32_t RingLimit = 1u << 16;
  uint32_t largest = 0;
  if (weights.mode == 'V') {
    for (uint32_t v : weights.stepValues)
      if (v != WeightInfinite) largest = std::max(largest, v);
  } else {
    for (StateNumber s = 1; s <= store.StateCount(); ++s) {
      const uint32_t d = store.StateDelay(s);
      if (d != NoDelay) largest = std::max(largest, d);
    }
  }
  return largest < RingLimit ? largest : WeightInfinite;
}

// The depth-first enumeration of simple paths for the maximal distance.
class SimplePaths {
 public:
  SimplePaths(const GraphStore& store, const ArcWeights& weights,
              const MaximalDistanceSettings& settings, DistanceRun& run)
      : store_(store),
        weights_(weights),
        settings_(settings),
        run_(run),
        poll_(settings.interrupted),
        onPath_(std::size_t{store.StateCount()} + 1, 0) {}

  void Run() {
    run_.distance[settings_.source] = 0;
    Push(settings_.source, 0);
    while (!frames_.empty()) {
      if (poll_.Interrupted()) {
        run_.stopped = true;
        return;
      }
      Frame& top = frames_.back();
      if (top.next == top.end) {
        onPath_[top.state] = 0;
        frames_.pop_back();
        continue;
      }
      const ArcIndex a = top.next++;
      if (Skipped(top, a)) continue;
      Follow(top, store_.ArcOf(a));
    }
  }

 private:
  struct Frame {
    StateNumber state;
    ArcIndex first;
    ArcIndex next;
    ArcIndex end;
    uint32_t length;
  };

  void Push(StateNumber s, uint32_t length) {
    const ArcIndex first = store_.FirstArc(s);
    const ArcIndex end = first == 0 ? 0 : first + store_.ArcCountOf(s);
    frames_.push_back({s, first, first, end, length});
    onPath_[s] = 1;
  }

  // Without the circuit-free assumption a later arc of a state is skipped
  // when an earlier one has the same target and weight: it gives the same
  // paths again.
  bool Skipped(const Frame& f, ArcIndex a) const {
    const Arc& arc = store_.ArcOf(a);
    if (arc.target == 0) return true;
    if (settings_.assumeCircuitFree || f.end - f.first < 2) return false;
    const uint32_t w = weights_.Weight(store_, f.state, arc);
    for (ArcIndex e = f.first; e < a; ++e) {
      const Arc& earlier = store_.ArcOf(e);
      if (earlier.target == arc.target && weights_.Weight(store_, f.state, earlier) == w)
        return true;
    }
    return false;
  }

  bool CannotLead(StateNumber t) const {
    return t < settings_.cannotLead.size() && settings_.cannotLead[t] != 0;
  }

  void Follow(const Frame& top, const Arc& arc) {
    const StateNumber t = arc.target;
    if (onPath_[t]) {
      run_.circuitMet = true;
      return;
    }
    if (CannotLead(t)) return;
    const uint32_t w = weights_.Weight(store_, top.state, arc);
    if (w == WeightInfinite) return;
    const uint32_t candidate = AddWeight(top.length, w);
    uint32_t& known = run_.distance[t];
    if (known == DistanceNotKnown || known < candidate) {
      known = candidate;
      if (t == settings_.target && settings_.keepPath) RecordPath();
    } else if (settings_.assumeCircuitFree) {
      return;
    }
    if (t == settings_.target) {
      if (settings_.pathFound) settings_.pathFound();
      return;
    }
    Push(t, candidate);
  }

  void RecordPath() {
    run_.bestPath.clear();
    for (const Frame& f : frames_) run_.bestPath.push_back(f.state);
    run_.bestPath.push_back(settings_.target);
  }

  const GraphStore& store_;
  const ArcWeights& weights_;
  const MaximalDistanceSettings& settings_;
  DistanceRun& run_;
  Poller poll_;
  std::vector<uint8_t> onPath_;
  std::vector<Frame> frames_;
};

}  // namespace

void MinimalDistances(const GraphStore& store, const ArcWeights& weights, StateNumber source,
                      StateNumber target, const std::function<bool()>& interrupted,
                      DistanceRun& run) {
  run.distance[source] = 0;
  try {
    const uint32_t largest = weights.mode == 'S' ? 1 : LargestWeight(store, weights);
    if (weights.mode == 'S')
      UnitDistances(store, source, target, interrupted, run);
    else if (largest != WeightInfinite)
      BucketDistances(store, weights, largest, source, target, interrupted, run);
    else
      WeightedDistances(store, weights, source, target, interrupted, run);
  } catch (const std::bad_alloc&) {
    run.shortOfMemory = true;
  }
}

void MaximalDistance(const GraphStore& store, const ArcWeights& weights,
                     const MaximalDistanceSettings& settings, DistanceRun& run) {
  try {
    SimplePaths(store, weights, settings, run).Run();
  } catch (const std::bad_alloc&) {
    run.shortOfMemory = true;
  }
}

}  // namespace tirm
