// The graph the model checker walks, computed on demand.
#include "ctl/CheckGraph.h"

#include <new>

#include "firing/StepRule.h"

namespace tirm {

// State numbers start at 1 and target 0 means "not computed yet". On a store that is still empty
// nothing is counted here; AddState then adds the arcs of each state it creates.
CheckGraph::CheckGraph(GraphStore& store, FiringContext* firing) : store_(store), firing_(firing) {
  for (StateNumber s = 1; s <= store_.StateCount(); ++s) {
    const ArcIndex first = store_.FirstArc(s);
    for (uint32_t k = 0; k < store_.ArcCountOf(s); ++k)
      if (store_.ArcOf(first + k).target == 0) ++missingArcs_;
  }
}

// Works on marking_ and clocks_, so the caller must have put the state there, with m and c as its
// stored numbers.
bool CheckGraph::AddState(MarkingNumber m, ClockNumber c, StateNumber& s) {
  uint32_t delay = 0;
  steps_.clear();
  if (!firing_->ComputeEnabledSteps(marking_, clocks_, steps_, delay)) {
    exhausted_ = true;
    return false;
  }
  s = store_.AddState(m, c, steps_, firing_->Timed() ? delay : NoDelay);
  if (s == 0) {
    exhausted_ = true;
    return false;
  }
  // Each enabled step becomes an arc without target; Target takes it off the count again once the
  // target is set.
  missingArcs_ += steps_.size();
  if (steps_.empty()) store_.AddDeadState(s);
  if (newState_) newState_(s);
  return true;
}

bool CheckGraph::StoreInitialState() {
  try {
    const CompiledNet& net = firing_->Compiled();
    marking_.assign(net.marking.begin(), net.marking.end());
    clocks_.assign(net.clocks.begin(), net.clocks.end());
    bool isNew = false;
    const MarkingNumber m = store_.StoreMarking(marking_, isNew);
    if (m == 0) return false;
    ClockNumber c = 0;
    if (firing_->Timed()) {
      c = store_.StoreClocks(clocks_, isNew);
      if (c == 0) return false;
    }
    StateNumber s = 0;
    // The buffers were filled directly rather than by Load, so no state counts as loaded.
    loaded_ = 0;
    return AddState(m, c, s);
  } catch (const std::bad_alloc&) {
    exhausted_ = true;
    return false;
  }
}

StateNumber CheckGraph::Target(StateNumber s, ArcIndex a) {
  const StateNumber known = store_.ArcOf(a).target;
  // Without a firing context nothing can be computed, and whatever the arc holds is returned.
  if (known != 0 || firing_ == nullptr) return known;
  try {
    Load(s);
    // FireStep changes its arguments, so it works on copies and the marking of s stays intact.
    next_.assign(marking_.begin(), marking_.end());
    nextClocks_.assign(clocks_.begin(), clocks_.end());
    const uint32_t delay = firing_->Timed() ? store_.StateDelay(s) : 0;
    firing_->FireStep(store_.ArcOf(a).step, delay, next_, nextClocks_);
    bool newMarking = false, newClocks = false;
    const MarkingNumber m = store_.StoreMarking(next_, newMarking);
    if (m == 0) return 0;
    ClockNumber c = 0;
    if (firing_->Timed()) {
      c = store_.StoreClocks(nextClocks_, newClocks);
      if (c == 0) return 0;
    }
    // A marking or clock vector stored just now cannot belong to an older state, so the search is
    // needed only when both were known.
    StateNumber t = newMarking || newClocks ? 0 : store_.FindState(m, c);
    if (t == 0) {
      // Makes the new state current for AddState. loaded_ is 0 meanwhile, so that a failure does
      // not leave the buffers passing for s; afterwards they hold t, and a search going on from t
      // need not unpack it.
      marking_.swap(next_);
      clocks_.swap(nextClocks_);
      loaded_ = 0;
      if (!AddState(m, c, t)) return 0;
      loaded_ = t;
    }
    store_.SetArcTarget(a, t);
    --missingArcs_;
    return t;
  } catch (const std::bad_alloc&) {
    exhausted_ = true;
    return 0;
  }
}

bool CheckGraph::Complete(const std::function<bool()>& interrupted) {
  if (firing_ == nullptr || store_.StateCount() == 0) return true;
  struct Entry {
    StateNumber s;
    uint32_t k;
  };
  std::vector<Entry> stack{{1, 0}};
  std::vector<uint8_t> seen(store_.StateCount() + 1, 0);
  seen[1] = 1;
  uint32_t rounds = 0;
  while (!stack.empty() && missingArcs_ > 0) {
    if (++rounds % 1024 == 0 && interrupted && interrupted()) return false;
    // This reference is invalid after the push_back below. The arc index is therefore advanced
    // first, and the state resumes at its next arc when the stack returns to it.
    Entry& e = stack.back();
    if (e.k == store_.ArcCountOf(e.s)) {
      stack.pop_back();
      continue;
    }
    const ArcIndex a = store_.FirstArc(e.s) + e.k++;
    const StateNumber t = Target(e.s, a);
    if (t == 0) return false;
    if (t >= seen.size()) seen.resize(std::size_t{t} * 2, 0);
    // seen records this walk, not the store: states known beforehand must be walked too, as they
    // may have arcs without targets.
    if (seen[t]) continue;
    seen[t] = 1;
    stack.push_back({t, 0});
  }
  return missingArcs_ == 0;
}

// Since 0 is no state number, setting loaded_ to 0 forces the next call to unpack.
void CheckGraph::Load(StateNumber s) {
  if (loaded_ == s) return;
  const std::size_t places = store_.PlaceCount();
  marking_.resize(places);
  clocks_.resize(store_.Timed() ? places : 0);
  store_.LoadState(s, marking_, clocks_);
  loaded_ = s;
}

// The span views the shared buffer, so asking for another state or computing a target may
// overwrite what it shows.
std::span<const uint32_t> CheckGraph::Marking(StateNumber s) {
  Load(s);
  return marking_;
}

std::span<const uint32_t> CheckGraph::Clocks(StateNumber s) {
  Load(s);
  return clocks_;
}

}  // namespace tirm
