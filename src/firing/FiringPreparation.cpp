// Preparing the firing context from the compiled net: the signal closure,
// the transitions' roles, priorities, conflict clusters, and the initial
// marking saved and restored.
#include "firing/StepRule.h"

#include <algorithm>

#include "netio/Options.h"
#include "shell/Dialogue.h"

namespace tirm {

std::span<const uint32_t> FiringContext::SignalClosure(uint32_t t) const {
  return {closureWords_.data() + closure_.begin[t], closure_.Size(t)};
}

// A context that is already prepared keeps its net, and the one passed in is dropped;
// ReleaseFiring has to run before another net can be taken. The result of Prepare is not passed
// on, so a failure shows only in the state it leaves.
void FiringContext::PrepareFiring(CompiledNet net) {
  if (initialised_) return;
  source_ = nullptr;
  net_ = std::move(net);
  Prepare();
}

// Collects for each transition the ones reached over one or more signal arcs, by a depth-first
// walk from its direct successors. The start is not marked as seen, so a transition is in its own
// closure exactly when it lies on a circuit. With signals 0 to 1 and 1 to 2 the closures are {1,
// 2}, {2} and empty, and the begin offsets are 0, 2, 3, 3.
void FiringContext::BuildSignalClosure() {
  const uint32_t count = net_.TransitionCount();
  // direct successors: s signals t when s is a source of t
  std::vector<std::vector<uint32_t>> reach(count);
  for (uint32_t t = 0; t < count; ++t)
    for (uint32_t s : net_.Sources(t)) reach[s].push_back(t);
  closure_.begin.assign(1, 0);
  closureWords_.clear();
  std::vector<uint8_t> seen(count, 0);
  std::vector<uint32_t> stack;
  for (uint32_t j = 0; j < count; ++j) {
    std::fill(seen.begin(), seen.end(), 0);
    std::vector<uint32_t> found;
    stack.assign(reach[j].begin(), reach[j].end());
    while (!stack.empty()) {
      const uint32_t t = stack.back();
      stack.pop_back();
      if (seen[t]) continue;
      seen[t] = 1;
      found.push_back(t);
      stack.insert(stack.end(), reach[t].begin(), reach[t].end());
    }
    // The walk finds transitions in stack order; PrepareTransitions searches the closure by
    // bisection and needs it ascending.
    std::sort(found.begin(), found.end());
    closureWords_.insert(closureWords_.end(), found.begin(), found.end());
    closure_.begin.push_back(static_cast<uint32_t>(closureWords_.size()));
  }
}

// Needs the signal closure for the circuit warning, which is given at most once. Fails only when
// no transition is spontaneous; later steps rely on the spontaneous list having a first entry.
bool FiringContext::PrepareTransitions() {
  bool warned = false;
  hasConditionPlaces_ = !net_.condArcs.empty();
  spontaneous_.clear();
  isGreedy_.assign(net_.TransitionCount(), 0);
  std::vector<uint32_t> greedyList;
  for (uint32_t t = 0; t < net_.TransitionCount(); ++t) {
    if (IsForced(t)) {
      auto closure = SignalClosure(t);
      if (!warned && std::binary_search(closure.begin(), closure.end(), t)) {
        dlg_.BothText("Warning: There is a signal circuit!", true);
        warned = true;
      }
      continue;
    }
    spontaneous_.push_back(t);
    if (options_.greediness && net_.greedy[t]) {
      greedyList.push_back(t);
      isGreedy_[t] = 1;
    }
  }
  greedyInUse_ = !greedyList.empty();
  if (spontaneous_.empty()) {
    dlg_.TermText(" No spontaneous transition found!", true);
    return false;
  }
  // Both lists are filled in ascending order, so comparing them tells whether all spontaneous
  // transitions are greedy. Greediness separates nothing when none or all have it, and the flags
  // are cleared so that later steps see a net without it.
  if (options_.greediness && (greedyList.empty() || greedyList == spontaneous_)) {
    dlg_.BothText("Greediness of transitions can be ignored.", true);
    greedyInUse_ = false;
    std::fill(isGreedy_.begin(), isGreedy_.end(), 0);
  }
  return true;
}

// Compares priorities among spontaneous transitions only: 2, 2, 2 can be ignored, while 2, 5, 2
// matter. Forced transitions are set to 0 only once priorities are known to matter.
void FiringContext::PreparePriorities() {
  prioritiesMatter_ = false;
  if (!options_.priorities || options_.greediness) return;
  const uint32_t first = net_.priority[spontaneous_.front()];
  const bool differ = std::any_of(spontaneous_.begin(), spontaneous_.end(),
                                  [&](uint32_t t) { return net_.priority[t] != first; });
  if (!differ) {
    dlg_.BothText("Priorities of transitions can be ignored.", true);
    return;
  }
  prioritiesMatter_ = true;
  std::vector<uint32_t> reset;
  for (uint32_t t = 0; t < net_.TransitionCount(); ++t) {
    if (IsForced(t) && net_.priority[t] != 0) {
      net_.priority[t] = 0;
      reset.push_back(t);
    }
  }
  if (reset.empty()) return;
  ResetForcedPriorities(reset);
  dlg_.TermText("Priorities of forced transitions will be ignored (set to 0):", false);
  WriteTransitionSet(reset);
}

void FiringContext::BuildConflictClusters() {
  // Clusters are the transitions joined by shared pre-places; merging later
  // clusters into earlier ones keeps each at the place of its lowest member.
  const uint32_t count = net_.TransitionCount();
  std::vector<uint32_t> parent(count);
  for (uint32_t t = 0; t < count; ++t) parent[t] = t;
  // Finds the representative and shortens the path on the way by pointing visited entries at their
  // grandparents.
  auto root = [&](uint32_t t) {
    while (parent[t] != t) t = parent[t] = parent[parent[t]];
    return t;
  };
  for (uint32_t p = 0; p < net_.PlaceCount(); ++p) {
    auto users = net_.Consumers(p);
    for (std::size_t i = 1; i < users.size(); ++i) {
      const uint32_t a = root(users[0]);
      const uint32_t b = root(users[i]);
      // The smaller root stays on top, so a root is the lowest member of its cluster. The
      // numbering below depends on this.
      if (a != b) parent[std::max(a, b)] = std::min(a, b);
    }
  }
  clusterOf_.assign(count, 0);
  std::vector<uint32_t> order(count, NoIndex);
  uint32_t clusters = 0;
  for (uint32_t t = 0; t < count; ++t) {
    const uint32_t r = root(t);
    // Going upwards, a cluster is first met at its root and gets the next number there. If one
    // place is shared by transitions 1 and 3 and another by 3 and 4, transitions 0 to 4 fall into
    // the clusters {0}, {1, 3, 4} and {2}.
    if (order[r] == NoIndex) order[r] = clusters++;
    clusterOf_[t] = order[r];
  }
  std::vector<std::vector<uint32_t>> members(clusters);
  for (uint32_t t = 0; t < count; ++t) members[clusterOf_[t]].push_back(t);
  clusters_.Clear();
  for (const auto& m : members) clusters_.Add(m);
}

// Decides whether simultaneous firing can differ from firing one after the other. The cautious
// answer, sensitive, is set first and stays when the reduction does not apply or no tables are
// built.
void FiringContext::PrepareDiamonds() {
  sensitive_ = true;
  if (rule_ == 'S' || options_.synchros || timed_ || options_.priorities) {
    diamondRequest_ = false;
    return;
  }
  const bool forced = spontaneous_.size() != net_.TransitionCount();
  if (!greedyInUse_ && !forced && !hasConditionPlaces_) {
    dlg_.BothText("The net is not sensitive to simultaneous execution of steps.", true);
    sensitive_ = false;
    return;
  }
  if ((rule_ == 'D' || diamondRequest_) && extensions_->HasDiamondTables()) {
    dlg_.TermText("Initializing diamond reduction...", false);
    const bool sensitive = extensions_->PrepareDiamonds(*this);
    dlg_.TermText("done.", true);
    // Greediness keeps the net sensitive whatever the dependency tables report.
    sensitive_ = greedyInUse_ || sensitive;
    if (!sensitive_)
      dlg_.BothText("The net is not sensitive to simultaneous execution of steps.", true);
  }
}

// The order matters: roles need the closure, priorities need the roles, and the diamond step reads
// the flags set before it. Each failing return sets outOfMemory_, also for a net without
// transitions or without a spontaneous one.
bool FiringContext::Prepare() {
  outOfMemory_ = false;
  timed_ = options_.arcTimed;
  rule_ = options_.EffectiveRule();
  try {
    if (net_.TransitionCount() == 0) {
      dlg_.TermText("No space for firing.", true);
      outOfMemory_ = true;
      return false;
    }
    BuildSignalClosure();
    if (!PrepareTransitions()) {
      outOfMemory_ = true;
      ReleaseFiring();
      return false;
    }
    if (hasConditionPlaces_) ComputeConditionBag(net_.marking);
    PreparePriorities();
    BuildConflictClusters();
    if (timed_) PrepareTimes();
    SaveInitialMarking();
    steps_.SetLabels(net_.transitionLabels);
    singleNumber_.assign(net_.TransitionCount(), 0);
    seen_.assign(net_.TransitionCount(), 0);
    mark_.assign(net_.TransitionCount(), 0);
    stamp_ = 0;
    withoutPre_.clear();
    for (uint32_t t : spontaneous_)
      if (net_.pre.Size(t) == 0) withoutPre_.push_back(t);
    steps_.SetColoured(options_.Coloured());
    BuildChanges();
    plainSingle_ = rule_ == 'S' && !timed_ && !greedyInUse_ && !prioritiesMatter_ &&
                   net_.condArcs.empty() && spontaneous_.size() == net_.TransitionCount() &&
                   !options_.UseSynchros();
    watches_.Reset();
    // Watches are used only for larger plain nets whose average number of pre-arcs per place
    // reaches WideNet. The product is formed in size_t, so it is not cut to 32 bits.
    useWatches_ = plainSingle_ && net_.TransitionCount() > SmallNet &&
                  net_.preArcs.size() >= std::size_t{WideNet} * net_.PlaceCount();
    initialised_ = true;
    allSynchronised_ = false;
    if (options_.UseSynchros()) allSynchronised_ = extensions_->PrepareSynchronisation(*this);
    PrepareDiamonds();
  } catch (const std::bad_alloc&) {
    dlg_.TermText("No space for firing.", true);
    outOfMemory_ = true;
    ReleaseFiring();
    return false;
  }
  return true;
}

void FiringContext::ReleaseFiring() {
  // The marking has to go back before the saved copies and source_ are cleared below.
  if (!savedMarking_.empty() || initialised_) RestoreInitialMarking();
  extensions_->ReleaseTables(*this);
  steps_.ResetStepStore();
  singleNumber_.clear();
  initialised_ = false;
  greedyInUse_ = false;
  prioritiesMatter_ = false;
  allSynchronised_ = false;
  sensitive_ = true;
  spontaneous_.clear();
  clusters_.Clear();
  conditionBag_.clear();
  savedMarking_.clear();
  savedClocks_.clear();
  enteredClocks_.clear();
  source_ = nullptr;
  placeNodes_.clear();
  transitionNodes_.clear();
}

// ---------------------------------------------------------------- state

void FiringContext::SaveInitialMarking() {
  // The clock positions the net came with are given back as they were; an
  // empty place plays with clock 0.
  enteredClocks_ = timed_ ? net_.clocks : std::vector<uint32_t>{};
  if (timed_) {
    for (uint32_t p = 0; p < net_.PlaceCount(); ++p)
      if (net_.marking[p] == 0) net_.clocks[p] = 0;
    WriteStateToNet(net_.marking, net_.clocks);
  }
  // Taken after the clocks of empty places were zeroed, so the two clock copies can differ: an
  // empty place that came with clock 4 has 4 in enteredClocks_ and 0 in savedClocks_.
  savedMarking_ = net_.marking;
  savedClocks_ = timed_ ? net_.clocks : std::vector<uint32_t>{};
}

void FiringContext::RestoreInitialMarking() {
  // Without a saved marking of the net's size nothing is written back.
  if (savedMarking_.size() != net_.PlaceCount()) return;
  net_.marking = savedMarking_;
  if (timed_ && enteredClocks_.size() == net_.PlaceCount()) net_.clocks = enteredClocks_;
  WriteStateToNet(net_.marking,
                  timed_ ? std::span<const uint32_t>(net_.clocks) : std::span<const uint32_t>());
}

void FiringContext::ComputeConditionBag(std::span<const uint32_t> marking) {
  conditionBag_.clear();
  if (!hasConditionPlaces_) return;
  // The flags make a place with several condition arcs enter the bag once, and the walk over the
  // places keeps the bag ascending. Places without tokens are left out.
  std::vector<uint8_t> isCondition(net_.PlaceCount(), 0);
  for (const auto& arc : net_.condArcs) isCondition[arc.place] = 1;
  for (uint32_t p = 0; p < net_.PlaceCount(); ++p)
    if (isCondition[p] && marking[p] != 0) conditionBag_.push_back({p, marking[p]});
}

}  // namespace tirm
