// The stubborn search when every step of it is a single spontaneous
// transition: the transitions are the vertices, their successors the
// precomputed lists, and the result is kept per pattern of enabled and
// disabling places.
#include <algorithm>

#include "firing/StubbornSets.h"

namespace tirm {

namespace {

// Finds a stubborn set by a depth-first search for strongly connected components (Tarjan's
// algorithm) over single transitions, and remembers the outcome. SearchSinglesMemo first looks up
// the pattern of enabled transitions and lacking places; only on a miss does SearchSingles walk
// the graph whose edges SingleSuccessors gives. The enabled flags and the marking must already be
// those of the state, since both the key and the edges are read from them.
std::span<const uint32_t> SpanOf(const Spans& spans, const std::vector<uint32_t>& words,
                                 uint32_t i) {
  return {words.data() + spans.begin[i], spans.Size(i)};
}

}  // namespace

// An enabled transition leads to its conflicts, a disabled one to the list of the first place that
// lacks tokens, pre-places before conditions. With no lacking place it has no successors.
std::span<const uint32_t> StubbornSets::SingleSuccessors(uint32_t t) const {
  if (enabledFlag_[t]) return SpanOf(conflicts_, conflictOrdered_, t);
  const CompiledNet& net = ctx_->Compiled();
  for (const auto& a : net.Pre(t))
    if (marking_[a.place] < a.weight) return SpanOf(up_, upOrdered_, a.place);
  for (const auto& a : net.Conditions(t))
    if (marking_[a.place] < a.weight) return SpanOf(up_, upOrdered_, a.place);
  return {};
}

bool StubbornSets::SearchSingles(uint32_t start, StepList& result) {
  const uint32_t state = vertexState_;
  uint32_t counter = 0;
  frames_.clear();
  stack_.clear();
  auto open = [&](uint32_t t) {
    // A stamp equal to vertexState_ means visited, so no stamps are cleared between searches, but
    // each search needs a vertexState_ value of its own.
    seenStamp_[t] = state;
    dfsOf_[t] = lowOf_[t] = ++counter;
    onStackOf_[t] = 1;
    stack_.push_back(t);
    frames_.push_back({t, 0, SingleSuccessors(t)});
  };
  open(start);
  while (!frames_.empty()) {
    Frame& f = frames_.back();
    if (f.next < f.succ.size()) {
      const uint32_t w = f.succ[f.next++];
      if (seenStamp_[w] != state) {
        // open may reallocate frames_, so f must not be used after it; f.next has already moved
        // on.
        open(w);
      } else if (dfsOf_[w] < dfsOf_[f.t] && onStackOf_[w]) {
        lowOf_[f.t] = std::min(lowOf_[f.t], dfsOf_[w]);
      }
      continue;
    }
    const uint32_t v = f.t;
    frames_.pop_back();
    if (!frames_.empty()) lowOf_[frames_.back().t] = std::min(lowOf_[frames_.back().t], lowOf_[v]);
    // Only the root of a component has equal numbers. With edges from A to B and back, B has
    // number 2 and low 1 and stays on the stack; A has 1 and 1 and pops both.
    if (lowOf_[v] != dfsOf_[v]) continue;
    bool found = false;
    for (;;) {
      const uint32_t w = stack_.back();
      stack_.pop_back();
      onStackOf_[w] = 0;
      if (enabledFlag_[w]) {
        result.Add(w);
        found = true;
      }
      if (w == v) break;
    }
    // The first closed component with an enabled transition is the answer; one without is dropped
    // and the search goes on.
    if (found) {
      for (uint32_t w : stack_) onStackOf_[w] = 0;
      return true;
    }
  }
  return false;
}

bool StubbornSets::SearchSinglesMemo(uint32_t start, StepList& result) {
  const CompiledNet& net = ctx_->Compiled();
  key_.clear();
  uint64_t h = 1469598103934665603ull;
  for (uint32_t t : spontaneous_) {
    // The key must name the place that SingleSuccessors would pick, or patterns with different
    // edges would share a result. start is not part of the key, so it must follow from the
    // pattern.
    uint32_t k = NoIndex;  // enabled
    if (!enabledFlag_[t]) {
      k = NoIndex - 1;
      for (const auto& a : net.Pre(t))
        if (marking_[a.place] < a.weight) {
          k = a.place;
          break;
        }
      if (k == NoIndex - 1)
        for (const auto& a : net.Conditions(t))
          if (marking_[a.place] < a.weight) {
            k = a.place;
            break;
          }
    }
    key_.push_back(k);
    h = (h ^ k) * 1099511628211ull;
  }
  // Past 4194304 key words everything is forgotten at once, which bounds the memory. Table sizes
  // stay powers of two because the mask stands in for a modulo.
  if (memo_.empty() || keyWords_.size() > (std::size_t{1} << 22)) {
    memo_.assign(1 << 12, Memo{});
    keyWords_.clear();
    resultWords_.clear();
    memoCount_ = 0;
  }
  std::size_t mask = memo_.size() - 1;
  std::size_t slot = h & mask;
  for (; memo_[slot].used; slot = (slot + 1) & mask) {
    const Memo& m = memo_[slot];
    if (m.hash != h || !std::equal(key_.begin(), key_.end(), keyWords_.begin() + m.keyBegin))
      continue;
    for (uint32_t i = m.resultBegin; i < m.resultEnd; ++i) result.Add(resultWords_[i]);
    return true;
  }
  const uint32_t before = result.Size();
  if (!SearchSingles(start, result)) return false;
  // At most half the slots are filled, so each probe ends at a free one: 4096 slots take 2048
  // entries, and the next entry doubles the table.
  if (2 * (memoCount_ + 1) > memo_.size()) {
    // a larger table, the entries placed again
    std::vector<Memo> old(memo_.size() * 2);
    old.swap(memo_);
    mask = memo_.size() - 1;
    for (const Memo& m : old) {
      if (!m.used) continue;
      std::size_t k = m.hash & mask;
      while (memo_[k].used) k = (k + 1) & mask;
      memo_[k] = m;
    }
    slot = h & mask;
    while (memo_[slot].used) slot = (slot + 1) & mask;
  }
  Memo& m = memo_[slot];
  m.used = true;
  m.hash = h;
  m.keyBegin = static_cast<uint32_t>(keyWords_.size());
  keyWords_.insert(keyWords_.end(), key_.begin(), key_.end());
  m.resultBegin = static_cast<uint32_t>(resultWords_.size());
  for (uint32_t i = before; i < result.Size(); ++i) resultWords_.push_back(result[i][0]);
  m.resultEnd = static_cast<uint32_t>(resultWords_.size());
  ++memoCount_;
  return true;
}

}  // namespace tirm
