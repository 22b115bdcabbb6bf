// The firing rule: concession, maximal enabled subsets, the enabled steps of
// a state and the firing of a step. The context's preparation, the signal
// extension and the clocks have files of their own.
#include "firing/StepRule.h"

#include <algorithm>
#include <memory>
#include <new>

#include "firing/StepWork.h"
#include "netio/Options.h"
#include "shell/Dialogue.h"

namespace tirm {

using namespace steps;

namespace {

// Compared with Words() of a list plus the length of the next step before that step is added, so
// it bounds the stored transitions and not the number of steps.
constexpr std::size_t DefaultListLimit = std::size_t{1} << 24;

}  // namespace

// The steps lie end to end in words_, and step i covers begin_[i] up to begin_[i + 1]. The steps
// {1,2},{5} with begin 0,2,3 become {5},{1,2} with begin 0,1,3. The order inside a step is kept,
// and swapping lets both buffers be reused.
void StepList::Reverse() {
  spareWords_.clear();
  spareBegin_.assign(1, 0);
  for (uint32_t i = Size(); i-- > 0;) {
    auto step = (*this)[i];
    spareWords_.insert(spareWords_.end(), step.begin(), step.end());
    spareBegin_.push_back(static_cast<uint32_t>(spareWords_.size()));
  }
  words_.swap(spareWords_);
  begin_.swap(spareBegin_);
}

// Completes a net whose numbers and arcs have been filled in. The number lists must ascend,
// because the last entry sets the size of the index table, and the begin vector of each span must
// already hold an entry.
void CompiledNet::Finish() {
  const uint32_t places = PlaceCount();
  const uint32_t transitions = TransitionCount();
  auto indexOf = [](const std::vector<uint32_t>& numbers, std::vector<uint32_t>& index) {
    const uint32_t highest = numbers.empty() ? 0 : numbers.back();
    // Gaps in the numbering stay NoIndex: the numbers 2 and 5 give a table of six entries with
    // index[2] = 0 and index[5] = 1.
    index.assign(highest + 1, NoIndex);
    for (uint32_t i = 0; i < numbers.size(); ++i) index[numbers[i]] = i;
  };
  indexOf(placeNumbers, placeIndex);
  indexOf(transitionNumbers, transitionIndex);
  auto complete = [](Spans& spans, uint32_t count) {
    // Repeating the last offset gives the trailing transitions empty arc ranges, so reading
    // begin[t + 1] is valid for the last transition too.
    if (spans.begin.size() < count + 1) spans.begin.resize(count + 1, spans.begin.back());
  };
  complete(pre, transitions);
  complete(post, transitions);
  complete(cond, transitions);
  complete(sources, transitions);
  // Without matching time data an arc gets the interval from 0 to InfiniteDelay, which does not
  // restrict firing.
  if (preEft.size() != preArcs.size()) preEft.assign(preArcs.size(), 0);
  if (preLft.size() != preArcs.size()) preLft.assign(preArcs.size(), InfiniteDelay);
  conjunction.resize(transitions, 0);
  greedy.resize(transitions, 0);
  priority.resize(transitions, 0);
  marking.resize(places, 0);
  clocks.resize(places, 0);
  // consumers per place, ascending by transition
  consumersOf.begin.assign(places + 1, 0);
  // A counting sort: counts go one slot to the right, so that the running sum turns them into
  // start offsets. If t0 takes from p0 and p1, and t1 from p1, the offsets are 0,1,3 and the
  // consumers t0,t0,t1.
  for (const auto& arc : preArcs) ++consumersOf.begin[arc.place + 1];
  for (uint32_t p = 0; p < places; ++p) consumersOf.begin[p + 1] += consumersOf.begin[p];
  consumers.assign(preArcs.size(), 0);
  // The fill positions are a copy because they advance while consumers are placed, whereas
  // consumersOf.begin must keep the starts.
  std::vector<uint32_t> fill(consumersOf.begin.begin(), consumersOf.begin.end() - 1);
  for (uint32_t t = 0; t < transitions; ++t)
    for (const auto& arc : Pre(t)) consumers[fill[arc.place]++] = t;
  if (transitionLabels.size() != transitions) {
    transitionLabels.resize(transitions);
    for (uint32_t t = 0; t < transitions; ++t) transitionLabels[t].number = transitionNumbers[t];
  }
  placeNames.resize(places);
}

// ---------------------------------------------------------------- context

FiringContext::FiringContext(Dialogue& dlg, const NetOptions& options)
    : dlg_(dlg),
      options_(options),
      defaultExtensions_(MakeFiringReductions()),
      extensions_(defaultExtensions_.get()),
      listLimit_(DefaultListLimit),
      scratchBuffers_(std::make_unique<Scratch>()) {}

FiringContext::~FiringContext() {
  if (initialised_) ReleaseFiring();
}

// ---------------------------------------------------------------- concession

bool FiringContext::HasConcession(uint32_t t, bool timeTest, uint32_t delay,
                                  std::span<const uint32_t> tokens,
                                  std::span<const uint32_t> conditionMarking,
                                  std::span<const uint32_t> clocks) const {
  // Arcs are tested against tokens, which may already be reduced by other transitions of a step.
  // Conditions take nothing and are tested against conditionMarking. Clocks are read only if
  // timeTest and timed_ both hold, so a caller without a time test may pass an empty span.
  const uint32_t first = net_.pre.begin[t];
  const uint32_t last = net_.pre.begin[t + 1];
  for (uint32_t i = first; i < last; ++i) {
    const PlaceWeight arc = net_.preArcs[i];
    if (tokens[arc.place] < arc.weight) return false;
    if (timeTest && timed_) {
      // an unbounded lft has no upper bound, however long the token waited
      const uint64_t age = uint64_t{clocks[arc.place]} + delay;
      // The sum is formed in 64 bits so that a long delay cannot wrap. With eft 2, lft 5 and clock
      // 1, a delay of 1 gives age 2 and passes, and a delay of 5 gives age 6 and fails.
      const uint32_t lft = net_.preLft[i];
      if (age < net_.preEft[i] || (lft != InfiniteDelay && age > lft)) return false;
    }
  }
  for (const auto& arc : net_.Conditions(t))
    if (conditionMarking[arc.place] < arc.weight) return false;
  return true;
}

namespace {

// Trial subtraction on a working copy of the token loads; the copy is the same
// before and after.
bool TrySubtract(const CompiledNet& net, const FiringContext& ctx,
                 std::span<const uint32_t> transitions, std::vector<uint32_t>& work,
                 std::span<const uint32_t> conditionMarking) {
  // Tokens are taken without adding any output, so the order of the transitions does not affect
  // the outcome. With 3 tokens and two arcs of weight 2, the first leaves 1 and the second fails.
  std::size_t done = 0;
  bool ok = true;
  for (; done < transitions.size(); ++done) {
    const uint32_t t = transitions[done];
    if (!ctx.HasConcession(t, false, 0, work, conditionMarking, {})) {
      ok = false;
      break;
    }
    for (const auto& arc : net.Pre(t)) work[arc.place] -= arc.weight;
  }
  // Only the first done transitions have taken tokens. The one that failed took none and must not
  // be given any back.
  for (std::size_t i = 0; i < done; ++i)
    for (const auto& arc : net.Pre(transitions[i])) work[arc.place] += arc.weight;
  return ok;
}

}  // namespace

// Tests on a private copy, so the caller's tokens may be read-only. Neither time nor priority is
// considered.
bool FiringContext::JointlyEnabled(std::span<const uint32_t> transitions,
                                   std::span<const uint32_t> tokens,
                                   std::span<const uint32_t> conditionMarking) {
  scratch_.assign(tokens.begin(), tokens.end());
  return TrySubtract(net_, *this, transitions, scratch_, conditionMarking);
}

// ---------------------------------------------------------------- maximal subsets

void steps::KeepMaximal(const StepList& list, std::vector<uint8_t>& alive, StepList& out) {
  // Entries whose alive flag is already 0 need no comparison as long as a superset of them is in
  // the list: whatever they contain, that superset contains too. The flags are changed in place,
  // empty sets are dropped, and out is appended to without being cleared.
  const uint32_t n = list.Size();
  for (uint32_t e = 0; e < n; ++e) {
    if (!alive[e]) continue;
    for (uint32_t f = e + 1; f < n; ++f) {
      if (!alive[f]) continue;
      if (Subset(list[e], list[f])) {
        alive[e] = 0;
        break;
      }
      if (Subset(list[f], list[e])) alive[f] = 0;
    }
  }
  for (uint32_t e = 0; e < n; ++e)
    if (alive[e] && !list[e].empty()) out.Add(list[e]);
}

// Enumerates the jointly enabled subsets of one group by growing smaller ones, then keeps the
// maximal ones. The singles enter untested, so each transition in the group must already have
// concession on its own.
void FiringContext::GroupSubsets(std::span<const uint32_t> group, std::vector<uint32_t>& work,
                                 std::span<const uint32_t> conditionMarking, StepList& result) {
  Scratch& scratch = *scratchBuffers_;
  StepList& entries = scratch.workList;
  std::vector<uint8_t>& alive = scratch.workAlive;
  entries.Clear();
  alive.clear();
  for (std::size_t i = group.size(); i-- > 0;) {
    const uint32_t single = group[i];
    entries.Add(std::span<const uint32_t>(&single, 1));
    alive.push_back(1);
  }
  std::vector<uint32_t>& grown = scratch.grown;
  for (uint32_t e = 0; e < entries.Size(); ++e) {
    // the work list of a large group grows exponentially: the keyboard can
    // stop it
    if ((e & 0xFFFF) == 0xFFFF && dlg_.UserInterrupt()) throw ListExploded{};
    // Adding only transitions above the highest member builds a set along a single path and keeps
    // it ascending. From {1,2}, transition 3 leads to {1,2,3}, while {1,3} is never extended by 2.
    const uint32_t highest = entries[e].back();
    bool extended = false;
    for (uint32_t u : group) {
      if (u <= highest) continue;
      grown.assign(entries[e].begin(), entries[e].end());
      grown.push_back(u);
      if (!TrySubtract(net_, *this, grown, work, conditionMarking)) continue;
      if (entries.Words() + grown.size() > listLimit_) throw ListExploded{};
      entries.Add(grown);
      alive.push_back(1);
      extended = true;
    }
    // An extended set is certainly not maximal. One that was not extended may still be covered:
    // {1,3} has no higher extension but lies in {1,2,3}, which is why KeepMaximal follows.
    if (extended) alive[e] = 0;
  }
  KeepMaximal(entries, alive, result);
}

// Work must hold the tokens on entry and holds them again on a normal return. If the transitions
// all fit together, that one set is the answer. Otherwise the problem is split by cluster and the
// partial answers are combined, which relies on different clusters not competing for tokens.
void FiringContext::MaximalSubsetsOn(std::span<const uint32_t> transitions,
                                     std::vector<uint32_t>& work,
                                     std::span<const uint32_t> conditionMarking, StepList& result) {
  Scratch& scratch = *scratchBuffers_;
  result.Clear();
  if (transitions.empty()) return;
  if (TrySubtract(net_, *this, transitions, work, conditionMarking)) {
    result.Add(transitions);
    return;
  }
  // groups along the conflict clusters, in cluster order
  auto& byCluster = scratch.byCluster;
  byCluster.clear();
  for (uint32_t t : transitions) byCluster.push_back({clusterOf_[t], t});
  // The stable sort keeps the incoming order inside a cluster, so ascending input yields ascending
  // groups.
  std::stable_sort(byCluster.begin(), byCluster.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  StepList& groups = scratch.groups;
  std::vector<uint32_t>& group = scratch.group;
  std::vector<uint32_t>& rest = scratch.rest;
  groups.Clear();
  std::size_t i = 0;
  while (i < byCluster.size()) {
    group.clear();
    const uint32_t cluster = byCluster[i].first;
    for (; i < byCluster.size() && byCluster[i].first == cluster; ++i)
      group.push_back(byCluster[i].second);
    groups.Add(group);
    if (i == byCluster.size()) break;
    rest.clear();
    for (std::size_t j = i; j < byCluster.size(); ++j) rest.push_back(byCluster[j].second);
    // The remainder is ordered by cluster first, so it has to be brought back into transition
    // order before it can serve as a step.
    std::sort(rest.begin(), rest.end());
    // As soon as the remaining clusters fit together they need no split and form the last group,
    // which saves useless combination rounds.
    if (TrySubtract(net_, *this, rest, work, conditionMarking)) {
      groups.Add(rest);
      break;
    }
  }
  // the subsets of every group, combined group after group
  StepList& subsets = scratch.groupSubsets;
  StepList& combined = scratch.combined;
  std::vector<uint32_t>& merged = scratch.merged;
  for (uint32_t g = 0; g < groups.Size(); ++g) {
    subsets.Clear();
    if (TrySubtract(net_, *this, groups[g], work, conditionMarking))
      subsets.Add(groups[g]);
    else
      GroupSubsets(groups[g], work, conditionMarking, subsets);
    if (g == 0) {
      // The first group supplies the starting list. Crossing it with an empty result would leave
      // nothing.
      result = subsets;
      continue;
    }
    combined.Clear();
    // Each partial set is united with each subset of the new group. If {1} and {2} exclude each
    // other and {3,4} fits, the result is {1,3,4} and {2,3,4}. The sizes multiply, hence the limit
    // test before each Add.
    for (uint32_t r = 0; r < result.Size(); ++r) {
      for (uint32_t s = 0; s < subsets.Size(); ++s) {
        Union(result[r], subsets[s], merged);
        if (combined.Words() + merged.size() > listLimit_) throw ListExploded{};
        combined.Add(merged);
      }
    }
    std::swap(result, combined);
  }
}

void FiringContext::MaximalEnabledSubsets(std::span<const uint32_t> transitions,
                                          std::span<const uint32_t> tokens,
                                          std::span<const uint32_t> conditionMarking,
                                          StepList& result) {
  std::vector<uint32_t> work(tokens.begin(), tokens.end());
  MaximalSubsetsOn(transitions, work, conditionMarking, result);
}

// ---------------------------------------------------------------- enabled steps

// The spontaneous transitions worth testing, ascending: all of them, or,
// when few places are marked, only those consuming from a marked place and
// those without pre-places.
void FiringContext::NextStamp() {
  // Raising the stamp makes the old marks in seen_ stale without clearing the vector. Candidates
  // and ExtendStep share it, so a new stamp ends the validity of the marks set before.
  if (++stamp_ != 0) return;
  std::fill(seen_.begin(), seen_.end(), 0);  // the stamps went round
  stamp_ = 1;
}

// The result may contain transitions without concession, and callers have to test them. It refers
// to a member that a later call can overwrite.
const std::vector<uint32_t>& FiringContext::Candidates(std::span<const uint32_t> marking) {
  const std::size_t enough = spontaneous_.size() / 4;
  // Transitions without pre-places appear in no consumer list, so the scan over marked places
  // would miss them.
  candidates_.assign(withoutPre_.begin(), withoutPre_.end());
  NextStamp();
  const uint32_t* load = marking.data();
  const uint32_t places = static_cast<uint32_t>(marking.size());
  for (uint32_t p = 0; p < places; ++p) {
    if (load[p] == 0) continue;
    for (uint32_t t : net_.Consumers(p)) {
      if (seen_[t] == stamp_ || IsForced(t)) continue;
      seen_[t] = stamp_;
      candidates_.push_back(t);
    }
    // Beyond a quarter of the spontaneous transitions the full list is used instead. With 40 of
    // them, the eleventh candidate causes the switch at the end of its place.
    if (candidates_.size() > enough) return spontaneous_;
  }
  std::sort(candidates_.begin(), candidates_.end());
  return candidates_;
}

bool FiringContext::CollectSpontaneous(uint32_t delay, std::span<const uint32_t> marking,
                                       std::span<const uint32_t> clocks) {
  collected_.clear();
  enabledGreedy_.clear();
  uint32_t highest = 0;
  for (uint32_t t : Candidates(marking)) {
    if (!HasConcession(t, timed_, delay, marking, marking, clocks)) continue;
    // A higher priority discards what was collected so far. For priorities 1, 3, 2 in scan order,
    // the first transition is dropped, the second stays and the third is skipped.
    if (prioritiesMatter_ && net_.priority[t] > highest) {
      highest = net_.priority[t];
      collected_.clear();
    }
    if (!prioritiesMatter_ || net_.priority[t] >= highest) collected_.push_back(t);
    if (greedyInUse_ && isGreedy_[t]) enabledGreedy_.push_back(t);
  }
  return !collected_.empty();
}

void FiringContext::SingleSteps(StepList& result) {
  // Once a greedy transition is enabled, only greedy ones become steps. Collected transitions 2,
  // 5, 7 come out as {7}, {5}, {2}.
  const auto& source = enabledGreedy_.empty() ? collected_ : enabledGreedy_;
  // pushed to the front one by one: descending order
  for (std::size_t i = source.size(); i-- > 0;) result.Add(source[i]);
}

namespace {

// The value depends on the order of the members, so equal steps hash alike only if they list their
// transitions in the same order.
uint64_t HashSteps(std::span<const uint32_t> step) {
  uint64_t h = 1469598103934665603ull;
  for (uint32_t t : step) h = (h ^ t) * 1099511628211ull;
  return h;
}

// Open addressing over entries of a list: adds entries from .. to - 1,
// growing the table to keep it at most half full.
void IndexSteps(const StepList& list, uint32_t from, uint32_t to, std::vector<uint32_t>& slots) {
  // Slots hold list positions. Growing invalidates the old slots, so indexing restarts at entry 0.
  // For to = 10 the new table has 64 slots, the first power of two not below 40, and it lasts
  // until to exceeds 32.
  if (slots.size() < 2 * std::size_t{to} || slots.size() < 16) {
    std::size_t size = 16;
    while (size < 4 * std::size_t{to}) size *= 2;
    slots.assign(size, NoIndex);
    from = 0;
  }
  // The size is a power of two, so the mask replaces a division. Since the table is at most half
  // full, probing meets a free slot and ends.
  const std::size_t mask = slots.size() - 1;
  for (uint32_t i = from; i < to; ++i) {
    std::size_t s = HashSteps(list[i]) & mask;
    while (slots[s] != NoIndex) s = (s + 1) & mask;
    slots[s] = i;
  }
}

// A hash match alone is not enough, so the members are compared until a free slot ends the chain.
// The table must not be empty, or the mask would be meaningless; the caller asks only after
// IndexSteps has run.
bool IndexHas(const StepList& list, const std::vector<uint32_t>& slots,
              std::span<const uint32_t> step) {
  const std::size_t mask = slots.size() - 1;
  for (std::size_t s = HashSteps(step) & mask; slots[s] != NoIndex; s = (s + 1) & mask) {
    auto other = list[slots[s]];
    if (std::equal(other.begin(), other.end(), step.begin(), step.end())) return true;
  }
  return false;
}

}  // namespace

void FiringContext::AllSubsetSteps(std::span<const uint32_t> marking, StepList& result) {
  (void)marking;
  // Steps are pushed to the front of the result; they are appended here in
  // push order and the list is reversed at the end. A subset equal to a step
  // taken before its maximal set is skipped; the subsets of one maximal set
  // differ from each other by construction.
  earlierSlots_.clear();
  uint32_t indexed = 0;
  for (uint32_t m = 0; m < maximal_.Size(); ++m) {
    auto members = maximal_[m];
    // A subset of a set without greedy members has none either, so the whole set can be skipped.
    if (!enabledGreedy_.empty() && !Meets(members, enabledGreedy_)) continue;
    if ((rule_ == 'D' || diamondRequest_) &&
        extensions_->DiamondSteps(*this, members, result, result.Size()))
      continue;
    // Marks where the steps of earlier maximal sets end. The index covers only those, and just the
    // part added since the last round is inserted.
    const uint32_t before = result.Size();
    if (before > 0) {
      IndexSteps(result, indexed, before, earlierSlots_);
      indexed = before;
    }
    uint32_t sincePoll = 0;
    auto take = [&] {
      // a net whose steps explode can be stopped at the keyboard
      if (++sincePoll == 1u << 16) {
        sincePoll = 0;
        if (dlg_.UserInterrupt()) throw ListExploded{};
      }
      if (!enabledGreedy_.empty() && !Meets(subset_, enabledGreedy_)) return;
      if (before > 0 && IndexHas(result, earlierSlots_, subset_)) return;
      if (result.Words() + subset_.size() > listLimit_) throw ListExploded{};
      result.Add(subset_);
    };
    if (members.size() < 64) {
      // Bit i of the counter selects members[i]. For members {2,5,9} the counter 5, binary 101,
      // gives {2,9}. Counting starts at 1 because 0 would be the empty step, and fewer than 64
      // members keep the shift defined.
      const uint64_t end = uint64_t{1} << members.size();
      for (uint64_t c = 1; c < end; ++c) {
        subset_.clear();
        for (uint64_t bits = c; bits != 0; bits &= bits - 1)
          subset_.push_back(members[static_cast<std::size_t>(__builtin_ctzll(bits))]);
        take();
      }
      continue;
    }
    // a longer counter in a bit vector: the ones below the lowest zero were
    // the first members of the subset, and the zero becomes its first member
    bits_.assign(members.size(), 0);
    subset_.clear();
    // After {a,b} the two low bits are reset and the third is set, so both members are erased and
    // c is inserted, leaving {c}. The sequence is the one a short counter gives. It ends when the
    // bits are all ones, which k == members.size() shows.
    for (;;) {
      std::size_t k = 0;
      while (k < members.size() && bits_[k]) bits_[k++] = 0;
      if (k == members.size()) break;
      bits_[k] = 1;
      subset_.erase(subset_.begin(), subset_.begin() + static_cast<std::ptrdiff_t>(k));
      subset_.insert(subset_.begin(), members[k]);
      take();
    }
  }
  result.Reverse();
}

// Clearing initialised_ makes later calls of ComputeEnabledSteps return false at once, so the
// search does not go on with an incomplete list.
void FiringContext::Exploded() {
  dlg_.TermText(" steplist exploded ", false);
  outOfMemory_ = true;
  initialised_ = false;
}

// Turns transition sets into step numbers. Zero plays two parts here: in singleNumber_ it means
// not stored yet, and from StoreStep it means that storing failed. After a failure steps holds
// only a part, which ComputeEnabledSteps clears.
bool FiringContext::StoreResult(const StepList& list, std::vector<StepNumber>& steps) {
  steps.clear();
  for (uint32_t i = 0; i < list.Size(); ++i) {
    auto step = list[i];
    // single transitions, the steps of rule S, skip the hash
    StepNumber n = step.size() == 1 ? singleNumber_[step[0]] : 0;
    if (n == 0) n = steps_.StoreStep(step);
    if (n != 0 && step.size() == 1) singleNumber_[step[0]] = n;
    if (n == 0) {
      dlg_.TermText(" End of Memory", true);
      dlg_.OutText("$");
      outOfMemory_ = true;
      return false;
    }
    steps.push_back(n);
  }
  if (sortForDisplay_) std::stable_sort(steps.begin(), steps.end());
  return true;
}

// Precomputes the net effect of each transition for untimed firing. The losses of t run from
// takeBegin_[t] to giveBegin_[t], and its gains from there to takeBegin_[t + 1].
void FiringContext::BuildChanges() {
  takeBegin_.assign(1, 0);
  giveBegin_.clear();
  changes_.clear();
  std::vector<PlaceWeight> gains;
  for (uint32_t t = 0; t < net_.TransitionCount(); ++t) {
    auto pre = net_.Pre(t);
    auto post = net_.Post(t);
    gains.clear();
    // both lists ascend by place: merge them
    std::size_t i = 0, j = 0;
    // Arcs to the same place are summed. Taking 2 from p1 and 1 from p3 while giving 2 to p1 and 1
    // to p4 leaves p3 minus 1 and p4 plus 1. As p1 has no entry, its consumers are not retested on
    // its account.
    while (i < pre.size() || j < post.size()) {
      const uint32_t p = j == post.size() || (i < pre.size() && pre[i].place < post[j].place)
                             ? pre[i].place
                             : post[j].place;
      int64_t delta = 0;
      while (i < pre.size() && pre[i].place == p) delta -= pre[i++].weight;
      while (j < post.size() && post[j].place == p) delta += post[j++].weight;
      if (delta < 0) changes_.push_back({p, static_cast<uint32_t>(-delta)});
      if (delta > 0)
        gains.push_back({p, static_cast<uint32_t>(std::min<int64_t>(delta, 0xFFFFFFFFll))});
    }
    giveBegin_.push_back(static_cast<uint32_t>(changes_.size()));
    // Gains are held back until the losses of the transition are complete, since both share one
    // vector and must form two adjoining ranges.
    changes_.insert(changes_.end(), gains.begin(), gains.end());
    takeBegin_.push_back(static_cast<uint32_t>(changes_.size()));
  }
}

// Stores a step of one transition at its first use and remembers the number, so that later states
// find it without a search. Returns 0 when storing fails.
StepNumber FiringContext::StoreSingle(uint32_t t) {
  const StepNumber n = steps_.StoreStep(std::span<const uint32_t>(&t, 1));
  if (n == 0) {
    dlg_.TermText(" End of Memory", true);
    dlg_.OutText("$");
    outOfMemory_ = true;
    return 0;
  }
  singleNumber_[t] = n;
  return n;
}

bool FiringContext::PlainSingleSteps(std::span<const uint32_t> marking,
                                     std::vector<StepNumber>& steps) {
  // Looks at token loads only, not at conditions, clocks or priorities, so it may be used only
  // where plainSingle_ holds. Steps must arrive empty, as two of the branches append to it.
  const uint32_t* load = marking.data();
  const PlaceWeight* arcs = net_.preArcs.data();
  const uint32_t* begin = net_.pre.begin.data();
  // The steps are listed descending, as they are pushed to the front one by
  // one. A small net tests all its transitions, each on all its pre-places,
  // and writes every one of them, keeping only the enabled: no branch on
  // the outcome of a test.
  if (net_.TransitionCount() <= SmallNet) {
    steps.resize(spontaneous_.size());
    StepNumber* out = steps.data();
    std::size_t kept = 0;
    for (std::size_t k = spontaneous_.size(); k-- > 0;) {
      const uint32_t t = spontaneous_[k];
      uint32_t enabled = 1;
      for (uint32_t i = begin[t]; i < begin[t + 1]; ++i)
        enabled &= static_cast<uint32_t>(load[arcs[i].place] >= arcs[i].weight);
      StepNumber n = singleNumber_[t];
      // A number is requested only for an enabled transition that has none yet, so disabled ones
      // do not use up step storage.
      if ((enabled & static_cast<uint32_t>(n == 0)) != 0 && (n = StoreSingle(t)) == 0) return false;
      out[kept] = n;
      // A disabled entry is overwritten by the next one because kept does not advance. With
      // numbers 7, 4, 9 and only the 4 disabled, the slots end as 7, 9 and kept is 2.
      kept += enabled;
    }
    steps.resize(kept);
  } else if (useWatches_) {
    for (uint32_t t : watches_.Enabled(net_, marking)) {
      const StepNumber n = singleNumber_[t] != 0 ? singleNumber_[t] : StoreSingle(t);
      if (n == 0) return false;
      steps.push_back(n);
    }
  } else {
    // a large net looks at the consumers of the marked places first, and
    // most candidates fail: each test stops at the first short place
    const std::vector<uint32_t>& candidates = Candidates(marking);
    // The candidates ascend, so walking them backwards gives the same descending order as the
    // small-net branch.
    for (std::size_t k = candidates.size(); k-- > 0;) {
      const uint32_t t = candidates[k];
      bool enabled = true;
      for (uint32_t i = begin[t]; i < begin[t + 1] && enabled; ++i)
        enabled = load[arcs[i].place] >= arcs[i].weight;
      if (!enabled) continue;
      const StepNumber n = singleNumber_[t] != 0 ? singleNumber_[t] : StoreSingle(t);
      if (n == 0) return false;
      steps.push_back(n);
    }
  }
  if (sortForDisplay_) std::stable_sort(steps.begin(), steps.end());
  return true;
}

// Derives the steps of a successor from those of its parent. The parent list must be complete, via
// must be the step that was fired, and marking the state after it. Where these shortcuts do not
// apply, the full computation runs.
bool FiringContext::ComputeEnabledStepsAfter(std::span<const StepNumber> parentSteps,
                                             StepNumber via, std::span<const uint32_t> marking,
                                             std::span<const uint32_t> clocks,
                                             std::vector<StepNumber>& steps, uint32_t& delay) {
  // the parent's list must be in its fixed descending order
  if (!initialised_ || !StepsFollowParent() || sortForDisplay_ ||
      steps_.StepTransitions(via).size() != 1)
    return ComputeEnabledSteps(marking, clocks, steps, delay);
  steps.clear();
  delay = 0;
  try {
    // The consumers of the places that the step changed are tested again;
    // the parent's other transitions keep their outcome. Both lists descend
    // by transition and are merged, so that new steps are numbered in the
    // order in which a whole scan meets them.
    retest_.clear();
    const uint32_t fired = steps_.StepTransitions(via)[0];
    // The range spans both losses and gains, because lost tokens can disable a consumer and gained
    // ones can enable it. The marks keep a transition that consumes from several changed places
    // from being listed twice.
    for (uint32_t i = takeBegin_[fired]; i < takeBegin_[fired + 1]; ++i)
      for (uint32_t t : net_.Consumers(changes_[i].place))
        if (!mark_[t]) {
          mark_[t] = 1;
          retest_.push_back(t);
        }
    std::sort(retest_.begin(), retest_.end(), std::greater<>());
    const uint32_t* load = marking.data();
    const PlaceWeight* arcs = net_.preArcs.data();
    const uint32_t* begin = net_.pre.begin.data();
    std::size_t i = 0, j = 0;
    bool exhausted = false;
    while (i < parentSteps.size() || j < retest_.size()) {
      const uint32_t inherited =
          i < parentSteps.size() ? steps_.StepTransitions(parentSteps[i])[0] : 0;
      // With parent transitions 9, 6, 4 and retests 6, 5, the 9 is copied, 6 and 5 are tested, and
      // 4 is copied. The bounds are checked besides the value because 0 is also a valid transition
      // index.
      if (j == retest_.size() || (i < parentSteps.size() && inherited > retest_[j])) {
        steps.push_back(parentSteps[i++]);
        continue;
      }
      if (i < parentSteps.size() && inherited == retest_[j]) ++i;  // tested again
      const uint32_t t = retest_[j++];
      mark_[t] = 0;
      bool enabled = true;
      for (uint32_t k = begin[t]; k < begin[t + 1] && enabled; ++k)
        enabled = load[arcs[k].place] >= arcs[k].weight;
      // After a storage failure the merge still runs to its end, since each pass through here
      // clears a mark that the next call needs to find at zero.
      if (!enabled || exhausted) continue;
      const StepNumber n = singleNumber_[t] != 0 ? singleNumber_[t] : StoreSingle(t);
      exhausted = n == 0;
      steps.push_back(n);
    }
    if (exhausted) {
      initialised_ = false;
      steps.clear();
      return false;
    }
  } catch (const std::bad_alloc&) {
    Exploded();
    initialised_ = false;
    steps.clear();
    return false;
  }
  return true;
}

// True with no steps means that nothing can fire in this state; false means that the computation
// failed or the context is not initialised, and steps is then empty.
bool FiringContext::ComputeEnabledSteps(std::span<const uint32_t> marking,
                                        std::span<const uint32_t> clocks,
                                        std::vector<StepNumber>& steps, uint32_t& delay) {
  steps.clear();
  delay = 0;
  if (!initialised_) return false;
  if (plainSingle_ && !stubbornRequest_ && !diamondRequest_) {
    try {
      if (PlainSingleSteps(marking, steps)) return true;
    } catch (const std::bad_alloc&) {
      Exploded();
    }
    initialised_ = false;
    steps.clear();
    return false;
  }
  result_.Clear();
  try {
    if (timed_) {
      delay = EarliestDelayOf(Candidates(marking), marking, clocks);
      // No delay lets a transition fire, so the state has no steps. The caller sees InfiniteDelay
      // in delay.
      if (delay == InfiniteDelay) return true;
    }
    if (stubbornRequest_ && extensions_->StubbornSteps(*this, marking, result_)) {
      if (!initialised_) return false;
    } else {
      // The extension call can clear initialised_ even when it leaves the work to the normal path,
      // so the flag is checked again before going on.
      if (!initialised_) return false;
      if (!CollectSpontaneous(delay, marking, clocks)) return true;
      const bool single = rule_ == 'S' || ((rule_ == 'D' || diamondRequest_) && !sensitive_);
      if (single) {
        SingleSteps(result_);
      } else {
        maximal_.Clear();
        reduced_.assign(marking.begin(), marking.end());
        MaximalSubsetsOn(collected_, reduced_, marking, maximal_);
        if (allSynchronised_)
          result_ = maximal_;
        else
          AllSubsetSteps(marking, result_);
        if (options_.UseSynchros()) extensions_->SynchronisationFilter(*this, result_);
      }
      // The counts differ only if some transitions are not spontaneous. Signals are added after
      // the synchronisation filter, so that filter sees steps without forced transitions, while
      // the later one for rule D sees them extended.
      if (spontaneous_.size() != net_.TransitionCount())
        ExtendBySignals(result_, delay, marking, clocks);
      if (rule_ == 'D') extensions_->DiamondPostFilter(*this, result_);
    }
    StoreResult(result_, steps);
  } catch (const ListExploded&) {
    Exploded();
  } catch (const std::bad_alloc&) {
    result_.Clear();
    Exploded();
  }
  // StoreResult reports a full store through outOfMemory_, and its return value is not used. This
  // line turns that into the failure result.
  if (outOfMemory_) initialised_ = false;
  if (!initialised_) steps.clear();
  return initialised_;
}

// ---------------------------------------------------------------- firing

void FiringContext::FireStep(StepNumber step, uint32_t delay, std::span<const uint32_t> marking,
                             std::span<const uint32_t> clocks, std::vector<uint32_t>& nextMarking,
                             std::vector<uint32_t>& nextClocks) const {
  // The output vectors must not be the storage behind the input spans, because assigning a vector
  // from its own elements is undefined.
  nextMarking.assign(marking.begin(), marking.end());
  if (timed_)
    nextClocks.assign(clocks.begin(), clocks.end());
  else
    nextClocks.clear();
  FireStep(step, delay, nextMarking, nextClocks);
}

// Fires in place and tests nothing: the step must be enabled in this marking after this delay, or
// the unsigned subtractions would wrap around.
void FiringContext::FireStep(StepNumber step, uint32_t delay, std::vector<uint32_t>& marking,
                             std::vector<uint32_t>& clocks) const {
  auto transitions = steps_.StepTransitions(step);
  if (!timed_) {
    // an enabled transition holds every token it takes: its net change is
    // the same as taking and then adding
    uint32_t* load = marking.data();
    const PlaceWeight* changes = changes_.data();
    for (uint32_t t : transitions) {
      const uint32_t give = giveBegin_[t];
      for (uint32_t i = takeBegin_[t]; i < give; ++i) load[changes[i].place] -= changes[i].weight;
      for (uint32_t i = give; i < takeBegin_[t + 1]; ++i)
        load[changes[i].place] = ClampedSum(load[changes[i].place], changes[i].weight);
    }
    return;
  }
  // Timed firing walks the original arcs instead of the net changes, since a place whose tokens
  // are taken and replaced has no net change but must still restart its clock below.
  for (uint32_t t : transitions) {
    for (const auto& arc : net_.Pre(t)) marking[arc.place] -= arc.weight;
    for (const auto& arc : net_.Post(t))
      marking[arc.place] = ClampedSum(marking[arc.place], arc.weight);
  }
  // a place the step touches, or that is empty, starts its clock again;
  // the others age by the delay, up to their clock stop time
  const uint32_t places = net_.PlaceCount();
  // Uses the marking after firing. A clock of 3 with delay 2 and stop time 4 becomes 4, not 5.
  for (uint32_t p = 0; p < places; ++p)
    clocks[p] = marking[p] == 0 ? 0 : std::min(ClampedSum(clocks[p], delay), clockStop_[p]);
  // This has to follow the ageing loop. In the other order a touched place that still holds tokens
  // would age from 0 by the delay instead of starting at 0.
  for (uint32_t t : transitions) {
    for (const auto& arc : net_.Pre(t)) clocks[arc.place] = 0;
    for (const auto& arc : net_.Post(t)) clocks[arc.place] = 0;
  }
}

}  // namespace tirm
