#pragma once
// The depth-first search that fills the graph store, over any source of
// steps (the firing context, or a small rule in the tests).
//
// The stack holds, per state whose successors are being explored, the state
// and a cursor into its arcs: the arcs from the cursor on are its remaining
// steps, so nothing is copied per state. Below the top they are kept as
// differences to the position above, a few bytes per position (see
// SearchStack.h), so that a return reads nothing from the store; the packed
// markings of the topmost positions are kept for the way back, those of
// deeper ones worked out from their child's or read from the store again. Each
// stored state costs one store of its marking and one step computation,
// each arc one firing and one lookup: the search is linear in states plus
// arcs at any depth.

#include <algorithm>
#include <bit>
#include <cstdint>
#include <functional>
#include <new>
#include <span>
#include <unordered_map>
#include <vector>

#include "statespace/SearchStack.h"
#include "statespace/StateStore.h"

namespace tirm {

// A source of steps. Steps writes the enabled steps of a state and its
// delay (false: they cannot be computed); Fire writes the successor.
//   bool Steps(std::span<const uint32_t> marking, std::span<const uint32_t> clocks,
//              std::vector<uint32_t>& steps, uint32_t& delay);
//   void Fire(uint32_t step, uint32_t delay, std::span<const uint32_t> marking,
//             std::span<const uint32_t> clocks, std::vector<uint32_t>& nextMarking,
//             std::vector<uint32_t>& nextClocks);
//   // Optional, without time: the net change of the step's firing (merged,
//   // see MergeChanges); false when the successor must be fired.
//   bool StepChanges(uint32_t step, std::vector<EntryChange>& changes);
//   // Optional: Steps of a state reached over step via from a state whose
//   // steps were parentSteps, when StepsFollowParent() says that they help.
//   bool StepsFollowParent();
//   bool StepsAfter(std::span<const uint32_t> parentSteps, uint32_t via,
//                   std::span<const uint32_t> marking, std::span<const uint32_t> clocks,
//                   std::vector<uint32_t>& steps, uint32_t& delay);
//   // A covering by these strictly greater places (dense indices) proves
//   // unboundedness (forced transitions may not take tokens from them).
//   bool AcceptCovering(const std::vector<std::size_t>& greater);
//   // Optional: per place 1 when a covering marking may be strictly larger
//   // there, 0 when it equals the covered one there (see GrowthBounds.h).
//   void IncreasablePlaces(std::vector<uint8_t>& increasable);

struct SearchSettings {
  uint32_t maxDepth = 4294770690u;  // no depth restriction
  bool timed = false;
  bool unboundednessTest = false;
  // Polled between steps: whether the user interrupted, and then whether
  // the search goes on (it is interrupted all the same). Empty: never.
  enum class Poll { None, Stop, GoOn };
  std::function<Poll()> interrupt;
  // The bad predicate on a new state; empty: no bad predicate.
  std::function<bool(std::span<const uint32_t>, std::span<const uint32_t>)> isBad;
  // With a symmetrical reduction: the stored state that is an image of the
  // successor under some symmetry, 0 if none. Empty: no reduction.
  std::function<StateNumber(std::span<const uint32_t>, std::span<const uint32_t>)> findSymmetric;
  // Told the number of stored states now and then, and at the end.
  std::function<void(uint32_t)> progress;
  // How many loop rounds pass between two polls of interrupt.
  uint32_t pollEvery = 1024;
  // The search ends (stateLimitReached) once it has stored this many states.
  uint32_t stateLimit = UINT32_MAX;
};

struct SearchOutcome {
  bool memoryExhausted = false;
  bool interrupted = false;
  bool cut = false;
  bool initialDead = false;
  bool unboundedFound = false;
  StateNumber coveringState = 0;
  StateNumber coveredState = 0;
  std::vector<std::size_t> greaterPlaces;  // dense indices, ascending
  uint32_t deadCount = 0;
  uint32_t badCount = 0;
  std::vector<StateNumber> badStates;
  bool stateLimitReached = false;
};

// The smallest token totals over the stack positions, to find the topmost
// position below a limit whose total is smaller than a given one.
class StackTotals {
 public:
  void Push(uint64_t total) {
    if (size_ == leaves_) Grow();
    Set(size_++, total);
  }
  void Pop() { Set(--size_, UINT64_MAX); }
  std::size_t Size() const { return size_; }
  uint64_t At(std::size_t i) const { return tree_[leaves_ + i]; }
  // The highest position below limit whose total is below bound, or npos.
  static constexpr std::size_t npos = SIZE_MAX;
  std::size_t FindBelow(std::size_t limit, uint64_t bound) const {
    if (limit == 0) return npos;
    // Walk up from the leaf left of limit, then down into the rightmost
    // subtree that has a total below bound.
    std::size_t node = leaves_ + limit - 1;
    if (tree_[node] < bound) return limit - 1;
    while (node > 1) {
      if ((node & 1) == 1 && tree_[node - 1] < bound) {
        node = node - 1;
        while (node < leaves_) node = tree_[2 * node + 1] < bound ? 2 * node + 1 : 2 * node;
        return node - leaves_;
      }
      node >>= 1;
    }
    return npos;
  }

 private:
  void Set(std::size_t i, uint64_t v) {
    std::size_t node = leaves_ + i;
    tree_[node] = v;
    for (node >>= 1; node >= 1; node >>= 1)
      tree_[node] = std::min(tree_[2 * node], tree_[2 * node + 1]);
  }
  void Grow() {
    std::size_t leaves = leaves_ == 0 ? 64 : 2 * leaves_;
    std::vector<uint64_t> tree(2 * leaves, UINT64_MAX);
    for (std::size_t i = 0; i < size_; ++i) tree[leaves + i] = tree_[leaves_ + i];
    for (std::size_t node = leaves - 1; node >= 1; --node)
      tree[node] = std::min(tree[2 * node], tree[2 * node + 1]);
    tree_ = std::move(tree);
    leaves_ = leaves;
  }

  std::vector<uint64_t> tree_;
  std::size_t leaves_ = 0;
  std::size_t size_ = 0;
};

template <typename Source>
class GraphSearch {
 public:
  GraphSearch(Source& source, GraphStore& store, const SearchSettings& settings)
      : source_(source), store_(store), settings_(settings) {}

  // The initial state is given; the store has been initialised.
  SearchOutcome Run(std::span<const uint32_t> marking, std::span<const uint32_t> clocks) {
    try {
      if (settings_.unboundednessTest) PrepareCoveringTest(marking.size());
      if (StoreInitial(marking, clocks)) Explore();
    } catch (const std::bad_alloc&) {
      store_.ReportMemoryExhausted();
      out_.memoryExhausted = true;
    }
    if (store_.MemoryExhausted()) out_.memoryExhausted = true;
    if (settings_.progress) settings_.progress(store_.StateCount());
    return out_;
  }

  // The states on the search's path, from the initial state up, each with
  // the arc last followed from it: after a covering was found, the path to
  // the covering state.
  template <typename Visit>
  void ForEachOnPath(Visit visit) const {
    if (depth_ == 0) return;
    StateNumber state = initial_;
    below_.ForEach([&](uint32_t stateStep, uint32_t arcStep, uint32_t) {
      const StateNumber above = state + stateStep;
      visit(state, store_.FirstArc(above) + store_.ArcCountOf(above) - arcStep - 1);
      state = above;
    });
    visit(topState_, topNext_ - 1);
  }

 private:
  bool StoreInitial(std::span<const uint32_t> marking, std::span<const uint32_t> clocks) {
    current_.assign(marking.begin(), marking.end());
    next_.resize(marking.size());
    for (auto& v : ahead_) v.resize(marking.size());
    currentClocks_.assign(clocks.begin(), clocks.end());
    MarkingNumber m = 0;
    ClockNumber c = 0;
    if (!StoreVectors(current_, currentClocks_, m, c)) return false;
    uint32_t delay = 0;
    if (!source_.Steps(current_, currentClocks_, steps_, delay)) return Exhausted();
    StateNumber s = store_.AddState(m, c, steps_, settings_.timed ? delay : NoDelay);
    if (s == 0) return Exhausted();
    Progress();
    if (steps_.empty()) {
      out_.initialDead = true;
      AddDead(s);
      return false;
    }
    initial_ = s;
    Push(s);
    return true;
  }

  void Explore() {
    uint32_t rounds = 0;
    while (depth_ != 0) {
      if (++rounds >= settings_.pollEvery) {
        rounds = 0;
        const SearchSettings::Poll poll =
            settings_.interrupt ? settings_.interrupt() : SearchSettings::Poll::None;
        if (poll != SearchSettings::Poll::None) out_.interrupted = true;
        if (poll == SearchSettings::Poll::Stop) return;
      }
      if (topNext_ == topEnd_) {
        Pop();
        continue;
      }
      const ArcIndex arc = topNext_++;
      if (!FollowArc(topState_, arc, topEnd_)) return;
    }
  }

  // Fires the arc's step from the top state; false ends the search.
  bool FollowArc(StateNumber state, ArcIndex arc, ArcIndex end) {
    const std::size_t k = AheadIndex(state, arc);
    const std::size_t width = store_.Markings().PackedWords();
    uint64_t hash = 0;
    const bool packed =
        k != NoAhead && aheadPacked_[k] && aheadLayout_[k] == store_.Markings().Layout();
    // A successor prepared only in packed form under a layout that has
    // since changed (a field widened for a sibling) is fired again.
    const bool ready = k != NoAhead && (packed || aheadFired_[k]);
    if (k != NoAhead) {
      if (aheadFired_[k]) std::swap(next_, ahead_[k]);
      if (packed) {
        if (arcWords_.size() != width) arcWords_.resize(width);
        std::copy_n(&aheadWords_[k * width], width, arcWords_.data());
        hash = aheadHash_[k];
      }
      aheadArc_[k] = 0;
      if (arc + Window < end) Prepare(arc + Window);
    }
    if (!ready) {
      EnsureCurrent();
      const uint32_t delay = settings_.timed ? store_.StateDelay(state) : 0;
      source_.Fire(store_.ArcOf(arc).step, delay, current_, currentClocks_, next_, nextClocks_);
    }
    if (settings_.findSymmetric) {
      const StateNumber image = settings_.findSymmetric(next_, nextClocks_);
      if (image != 0) {
        store_.SetArcTarget(arc, image);
        return true;
      }
    }
    MarkingNumber m = 0;
    ClockNumber c = 0;
    bool isNew = false;
    if (packed) {
      m = StorePackedSuccessor(arc, hash, isNew);
      if (m == 0) return Exhausted();
    } else if (!StoreVectors(next_, nextClocks_, m, c, &isNew)) {
      return false;
    }
    if (!isNew) {
      StateNumber target = store_.FindState(m, c);
      if (target != 0) {
        store_.SetArcTarget(arc, target);
        return true;
      }
    }
    return NewState(arc, m, c, packed ? arcWords_.data() : nullptr);
  }

  // Stores the packed successor over arc of the top state (arcWords_, of
  // the given hash); a new one is unpacked into next_, or worked out from
  // the top state's marking when that is at hand.
  MarkingNumber StorePackedSuccessor(ArcIndex arc, uint64_t hash, bool& isNew) {
    if constexpr (requires(uint32_t step, std::vector<EntryChange> c) {
                    source_.StepChanges(step, c);
                  }) {
      std::span<const VectorStore::FieldChange> changes;
      if (currentValid_ && FieldChanges(store_.ArcOf(arc).step, changes))
        return store_.StorePackedSuccessor(arcWords_.data(), hash, current_, changes, next_, isNew);
    }
    return store_.StorePackedMarking(arcWords_.data(), hash, next_, isNew);
  }

  // The successor over arc, marking next_ (packed: its packed form, or
  // nullptr), is a new state.
  bool NewState(ArcIndex arc, MarkingNumber m, ClockNumber c, const uint64_t* packed) {
    const std::size_t depth = depth_ + 1;
    const bool cut = depth > settings_.maxDepth;
    const bool bad = settings_.isBad && settings_.isBad(next_, nextClocks_);
    uint32_t delay = settings_.timed ? 0 : NoDelay;
    steps_.clear();
    if (!bad && !cut && !SuccessorSteps(arc, delay)) return Exhausted();
    if (settings_.timed && (bad || cut)) delay = NoDelay;
    StateNumber s = store_.AddState(m, c, steps_, settings_.timed ? delay : NoDelay);
    if (s == 0) return Exhausted();
    Progress();
    store_.SetArcTarget(arc, s);
    if (s >= settings_.stateLimit) {
      out_.stateLimitReached = true;
      return false;
    }
    if (cut) {
      out_.cut = true;
      return true;
    }
    if (coveringTest_ && Covers(s)) return false;
    if (!steps_.empty()) {
      std::swap(current_, next_);
      std::swap(currentClocks_, nextClocks_);
      Push(s, packed);
      return true;
    }
    if (bad) {
      out_.badStates.push_back(s);
      ++out_.badCount;
      out_.interrupted = true;
    } else {
      AddDead(s);
    }
    return true;
  }

  // The steps of the successor next_ over arc of the top state.
  bool SuccessorSteps(ArcIndex arc, uint32_t& delay) {
    if constexpr (requires(std::span<const uint32_t> p) {
                    source_.StepsAfter(p, 1u, next_, nextClocks_, steps_, delay);
                  }) {
      if (source_.StepsFollowParent()) {
        parentSteps_.clear();
        for (ArcIndex a = store_.FirstArc(topState_); a < topEnd_; ++a)
          parentSteps_.push_back(store_.ArcOf(a).step);
        return source_.StepsAfter(parentSteps_, store_.ArcOf(arc).step, next_, nextClocks_, steps_,
                                  delay);
      }
    }
    return source_.Steps(next_, nextClocks_, steps_, delay);
  }

  bool StoreVectors(std::span<const uint32_t> marking, std::span<const uint32_t> clocks,
                    MarkingNumber& m, ClockNumber& c, bool* isNew = nullptr) {
    bool newMarking = false, newClocks = false;
    m = store_.StoreMarking(marking, newMarking);
    if (m == 0) return Exhausted();
    if (settings_.timed) {
      c = store_.StoreClocks(clocks, newClocks);
      if (c == 0) return Exhausted();
    }
    if (isNew) *isNew = newMarking || newClocks;
    return true;
  }

  // The weak unboundedness test looks only at the places where a covering
  // marking may be larger than the covered one; it is left out when there
  // are none.
  void PrepareCoveringTest(std::size_t places) {
    if constexpr (requires(std::vector<uint8_t> & m) { source_.IncreasablePlaces(m); }) {
      source_.IncreasablePlaces(increasable_);
      if (increasable_.size() != places) increasable_.assign(places, 1);
      if (std::find(increasable_.begin(), increasable_.end(), 1) == increasable_.end()) return;
      if (std::find(increasable_.begin(), increasable_.end(), 0) == increasable_.end())
        increasable_.clear();
      for (uint32_t i = 0; i < increasable_.size(); ++i)
        if (!increasable_[i]) fixedPlaces_.push_back(i);
    }
    coveringTest_ = true;
  }

  // The weak unboundedness test for the new state s (marking next_): the
  // topmost stacked state that s covers. A covering marking has more tokens
  // on the places where it may be larger, so only stacked states with fewer
  // there are looked at; and it equals the covered one on the places that
  // cannot grow, so when there are such places only the stacked states that
  // agree with it there are looked at.
  bool Covers(StateNumber s) {
    const uint64_t total = Total(next_);
    if (!fixedPlaces_.empty()) {
      const auto same = samePlaces_.find(Projection(next_));
      if (same == samePlaces_.end()) return false;
      for (std::size_t k = same->second.size(); k-- > 0;) {
        const std::size_t pos = same->second[k];
        if (totals_.At(pos) >= total) continue;
        const Covering found = CoveringAt(s, pos);
        if (found != Covering::None) return found == Covering::Proof;
      }
      return false;
    }
    for (std::size_t pos = totals_.FindBelow(totals_.Size(), total); pos != StackTotals::npos;
         pos = totals_.FindBelow(pos, total)) {
      const Covering found = CoveringAt(s, pos);
      if (found != Covering::None) return found == Covering::Proof;
    }
    return false;
  }

  // Whether s covers the state at stack position pos, and whether the
  // covering proves unboundedness (the search then ends).
  enum class Covering { None, Rejected, Proof };
  Covering CoveringAt(StateNumber s, std::size_t pos) {
    const StateNumber a = stackStates_[pos];
    if (!store_.VectorCoversStored(next_, store_.MarkingOf(a), &greater_)) return Covering::None;
    if (!source_.AcceptCovering(greater_)) return Covering::Rejected;
    out_.unboundedFound = true;
    out_.coveringState = s;
    out_.coveredState = a;
    out_.greaterPlaces = greater_;
    return Covering::Proof;
  }

  // A hash of the entries of the places that cannot grow.
  uint64_t Projection(std::span<const uint32_t> v) const {
    uint64_t h = 0xcbf29ce484222325u;
    for (uint32_t i : fixedPlaces_) h = (h ^ v[i]) * 0x100000001b3u;
    return h;
  }
  // The stack positions by that hash, kept along with the stack.
  void PushProjection(std::span<const uint32_t> v) {
    const uint64_t h = Projection(v);
    stackProjections_.push_back(h);
    samePlaces_[h].push_back(static_cast<uint32_t>(depth_ - 1));
  }
  void PopProjection() {
    const auto same = samePlaces_.find(stackProjections_.back());
    stackProjections_.pop_back();
    same->second.pop_back();
    if (same->second.empty()) samePlaces_.erase(same);
  }

  // The tokens on the places where a covering marking may be larger (all
  // places when increasable_ is empty).
  uint64_t Total(std::span<const uint32_t> v) const {
    uint64_t sum = 0;
    if (increasable_.empty()) {
      for (uint32_t x : v) sum += x;
    } else {
      for (std::size_t i = 0; i < v.size(); ++i) sum += increasable_[i] ? v[i] : 0;
    }
    return sum;
  }

  // The state whose marking current_ holds (packed: its packed form under
  // the present layout, or nullptr) becomes the top of the stack.
  void Push(StateNumber s, const uint64_t* packed = nullptr) {
    const ArcIndex first = store_.FirstArc(s);
    const ArcIndex end = first + store_.ArcCountOf(s);
    if (depth_ != 0) below_.Push(s - topState_, end - topNext_, topEnd_ - topNext_);
    ++depth_;
    topState_ = s;
    topNext_ = first;
    topEnd_ = end;
    if (coveringTest_) {
      stackStates_.push_back(s);
      totals_.Push(Total(current_));
    }
    if (coveringTest_ && !fixedPlaces_.empty()) PushProjection(current_);
    KeepPacked(packed);
    currentValid_ = true;
    PrepareFirst();
  }

  // Back to the parent. Without time its packed marking is unpacked only
  // when a step must be fired.
  void Pop() {
    const std::size_t child = depth_ - 1;
    if (coveringTest_) {
      stackStates_.pop_back();
      totals_.Pop();
    }
    if (coveringTest_ && !fixedPlaces_.empty()) PopProjection();
    currentValid_ = false;
    aheadState_ = 0;
    if (--depth_ == 0) return;
    uint32_t stateStep = 0, arcStep = 0, arcsLeft = 0;
    below_.Pop(stateStep, arcStep, arcsLeft);
    topState_ -= stateStep;
    topNext_ = topEnd_ - arcStep;
    topEnd_ = topNext_ + arcsLeft;
    if (settings_.timed) {
      store_.LoadState(topState_, current_, currentClocks_);
      currentValid_ = true;
    } else {
      ReturnPacked(child);
    }
    PrepareFirst();
  }

  // A parent below the kept positions gets its packed marking from its
  // child's, kept, with the change of the step between them taken back
  // (the child is the fired successor), so that the way back through a deep
  // stack reads nothing from the store.
  void ReturnPacked(std::size_t child) {
    const VectorStore& markings = store_.Markings();
    const std::size_t top = child - 1;
    if (keptLayout_ != markings.Layout() || child < keptFrom_ || top >= keptFrom_) return;
    if constexpr (requires(uint32_t step, std::vector<EntryChange> c) {
                    source_.StepChanges(step, c);
                  }) {
      std::span<const VectorStore::FieldChange> changes;
      if (!FieldChanges(store_.ArcOf(topNext_ - 1).step, changes)) return;
      uint64_t* words = KeptSlot(top);
      std::copy_n(KeptSlot(child), keptWidth_, words);
      // a count that stays in its field borrows from no other
      for (const VectorStore::FieldChange& c : changes) {
        uint64_t& w = words[c.word];
        const int64_t v = static_cast<int64_t>((w >> c.shift) & c.mask) - c.delta;
        if (v < 0 || static_cast<uint64_t>(v) > c.mask) return;
        w -= c.addend;
      }
      keptFrom_ = top;
    }
  }

  // current_ holds the top state's marking.
  void EnsureCurrent() {
    if (currentValid_) return;
    if (const uint64_t* top = TopPacked())
      store_.Markings().Unpack(top, current_);
    else
      store_.LoadState(topState_, current_, currentClocks_);
    currentValid_ = true;
  }

  // Without time the packed markings of the stack positions from keptFrom_
  // on, under layout keptLayout_ (keptWidth_ words each), are kept in a ring
  // of keptPositions_ positions, a power of two (position p at p modulo
  // their number): a return to one of them unpacks it, a return below them
  // works it out from the child's or reads it from the store.
  uint64_t* KeptSlot(std::size_t pos) {
    return &keptWords_[(pos & (keptPositions_ - 1)) * keptWidth_];
  }
  void NewKeptLayout() {
    const VectorStore& markings = store_.Markings();
    keptLayout_ = markings.Layout();
    keptWidth_ = markings.PackedWords();
    keptPositions_ = std::bit_floor(std::max<std::size_t>(16, KeptWords / keptWidth_));
    keptWords_.resize(keptPositions_ * keptWidth_);
  }
  void KeepPacked(const uint64_t* packed) {
    if (settings_.timed) return;
    const VectorStore& markings = store_.Markings();
    const std::size_t top = depth_ - 1;
    if (keptLayout_ != markings.Layout() || top < keptFrom_) {
      if (keptLayout_ != markings.Layout()) NewKeptLayout();
      keptFrom_ = top;
    } else if (top >= keptFrom_ + keptPositions_) {
      keptFrom_ = top + 1 - keptPositions_;
    }
    uint64_t* slot = KeptSlot(top);
    if (packed)
      std::copy_n(packed, keptWidth_, slot);
    else if (!markings.Pack(current_, slot))
      markings.LoadPacked(store_.MarkingOf(topState_), slot);
  }

  // The successors over the next Window arcs of the top state are fired and
  // packed ahead of time, each further one as soon as one is taken: their
  // table slots are in the cache when they are looked up, nothing is fired
  // or packed twice, and little is prepared in vain when a new state is
  // pushed.
  void PrepareFirst() {
    aheadState_ = 0;
    if (settings_.timed) return;
    aheadState_ = topState_;
    for (std::size_t k = 0; k < Window; ++k) aheadArc_[k] = 0;
    for (ArcIndex a = topNext_; a < topEnd_ && a < topNext_ + Window; ++a) Prepare(a);
  }
  void Prepare(ArcIndex a) {
    const std::size_t k = a % Window;
    const VectorStore& markings = store_.Markings();
    const std::size_t width = markings.PackedWords();
    if (aheadWords_.size() < Window * width) aheadWords_.resize(Window * width);
    const uint32_t step = store_.ArcOf(a).step;
    aheadLayout_[k] = markings.Layout();
    aheadArc_[k] = a;
    // A source that tells a step's net change lets the successor be worked
    // out on its parent's packed marking; it is unpacked only when it is new.
    // A symmetrical reduction looks at every successor, so it is fired.
    if constexpr (requires(std::vector<EntryChange> c) { source_.StepChanges(step, c); }) {
      const uint64_t* top = settings_.findSymmetric ? nullptr : TopPacked();
      std::span<const VectorStore::FieldChange> changes;
      if (top && FieldChanges(step, changes) &&
          markings.ChangeAndPrefetch(top, changes, &aheadWords_[k * width], aheadHash_[k])) {
        aheadPacked_[k] = true;
        aheadFired_[k] = false;
        return;
      }
    }
    EnsureCurrent();
    source_.Fire(step, 0, current_, currentClocks_, ahead_[k], aheadClocks_);
    aheadFired_[k] = true;
    aheadPacked_[k] = markings.PackAndPrefetch(ahead_[k], &aheadWords_[k * width], aheadHash_[k]);
  }

  // The step's changes of the packed words under the present layout, worked
  // out once per step and layout; false when the step must be fired.
  bool FieldChanges(uint32_t step, std::span<const VectorStore::FieldChange>& changes) {
    if (fieldsLayout_ == store_.Markings().Layout() && step < stepFields_.size() &&
        stepFields_[step].known) {
      const StepFields& f = stepFields_[step];
      changes = {fieldChanges_.data() + f.first, f.count};
      return f.packed;
    }
    return NewFieldChanges(step, changes);
  }
  [[gnu::noinline]] bool NewFieldChanges(uint32_t step,
                                         std::span<const VectorStore::FieldChange>& changes) {
    const VectorStore& markings = store_.Markings();
    if (fieldsLayout_ != markings.Layout()) {
      stepFields_.clear();
      fieldChanges_.clear();
      fieldsLayout_ = markings.Layout();
    }
    if (step >= stepFields_.size()) stepFields_.resize(std::size_t{step} + 1);
    StepFields& f = stepFields_[step];
    if (!f.known) {
      const std::size_t first = fieldChanges_.size();
      f.known = true;
      f.packed = source_.StepChanges(step, entryChanges_) &&
                 markings.CompileChanges(entryChanges_, fieldChanges_);
      // more changes than a step list's fields hold: the step is fired
      if (first > UINT32_MAX || fieldChanges_.size() - first > UINT16_MAX) {
        fieldChanges_.resize(first);
        f.packed = false;
      }
      f.first = static_cast<uint32_t>(first);
      f.count = static_cast<uint16_t>(fieldChanges_.size() - first);
    }
    changes = {fieldChanges_.data() + f.first, f.count};
    return f.packed;
  }

  // The packed marking of the top state under the present layout (read
  // from the store after a return below the kept positions or a widened
  // field), nullptr with time.
  const uint64_t* TopPacked() {
    if (settings_.timed || depth_ == 0) return nullptr;
    const VectorStore& markings = store_.Markings();
    const std::size_t top = depth_ - 1;
    if (keptLayout_ != markings.Layout() || top < keptFrom_) {
      if (keptLayout_ != markings.Layout()) NewKeptLayout();
      keptFrom_ = top;
      markings.LoadPacked(store_.MarkingOf(topState_), KeptSlot(top));
    }
    return KeptSlot(top);
  }

  // Where the successor over arc lies among the prepared ones, or NoAhead.
  static constexpr std::size_t NoAhead = SIZE_MAX;
  std::size_t AheadIndex(StateNumber state, ArcIndex arc) const {
    const std::size_t k = arc % Window;
    return aheadState_ == state && aheadArc_[k] == arc ? k : NoAhead;
  }

  void AddDead(StateNumber s) {
    store_.AddDeadState(s);
    ++out_.deadCount;
  }

  bool Exhausted() {
    store_.ReportMemoryExhausted();
    out_.memoryExhausted = true;
    return false;
  }

  void Progress() {
    if (settings_.progress && (store_.StateCount() & 4095) == 0)
      settings_.progress(store_.StateCount());
  }

  Source& source_;
  GraphStore& store_;
  const SearchSettings& settings_;
  SearchOutcome out_;
  // Per stack position the next arc to follow; the top state, one past its
  // last arc, and its packed marking.
  // The stack has depth_ positions: the top state, its next arc and one
  // past its last arc, and the positions below it; the initial state is at
  // the bottom. With the covering test every position's state.
  std::size_t depth_ = 0;
  StateNumber initial_ = 0;
  StateNumber topState_ = 0;
  ArcIndex topNext_ = 0;
  ArcIndex topEnd_ = 0;
  SearchStack below_;
  std::vector<StateNumber> stackStates_;
  static constexpr std::size_t KeptWords = 8192;
  std::vector<uint64_t> keptWords_;
  std::size_t keptFrom_ = 0;
  std::size_t keptWidth_ = 1;
  std::size_t keptPositions_ = 16;
  uint32_t keptLayout_ = UINT32_MAX;
  StackTotals totals_;
  std::vector<uint32_t> current_, currentClocks_, next_, nextClocks_, aheadClocks_;
  // The successor over arc aheadArc_[k] (0: none) of state aheadState_ (0:
  // none), fired and packed under layout aheadLayout_[k]; arc a goes to
  // a % Window, its packed words at k times the words of that layout. Six
  // arcs ahead, the table slots of a few look-ups are on their way at once,
  // which hides most of a slot's fetch; more are mostly prepared in vain.
  static constexpr std::size_t Window = 6;
  std::vector<std::vector<uint32_t>> ahead_ = std::vector<std::vector<uint32_t>>(Window);
  std::vector<uint64_t> aheadWords_;
  std::vector<uint64_t> arcWords_;  // the packed successor being followed
  uint64_t aheadHash_[Window] = {};
  bool aheadPacked_[Window] = {};
  bool aheadFired_[Window] = {};  // ahead_[k] holds the successor
  ArcIndex aheadArc_[Window] = {};
  uint32_t aheadLayout_[Window] = {};
  StateNumber aheadState_ = 0;
  // Per step its changes of the packed words (fieldChanges_ from first on,
  // count of them) under layout fieldsLayout_, once known.
  struct StepFields {
    uint32_t first = 0;
    uint16_t count = 0;
    bool known = false;
    bool packed = false;  // false: fired
  };
  std::vector<StepFields> stepFields_;
  std::vector<VectorStore::FieldChange> fieldChanges_;
  std::vector<EntryChange> entryChanges_;
  uint32_t fieldsLayout_ = UINT32_MAX;
  std::vector<uint32_t> steps_, parentSteps_;
  std::vector<std::size_t> greater_;
  bool currentValid_ = false;
  bool coveringTest_ = false;
  std::vector<uint8_t> increasable_;   // per place; empty: every place
  std::vector<uint32_t> fixedPlaces_;  // the places that cannot grow
  std::vector<uint64_t> stackProjections_;
  std::unordered_map<uint64_t, std::vector<uint32_t>> samePlaces_;
};

}  // namespace tirm
