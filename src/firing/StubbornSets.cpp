// Stubborn sets: the tables built once per preparation and the search for
// the stubborn steps of a state.
#include "firing/StubbornSets.h"

#include <algorithm>
#include <new>
#include <string>

#include "firing/Diamonds.h"
#include "firing/Predicates.h"
#include "firing/StepWork.h"
#include "netio/Options.h"
#include "shell/Dialogue.h"

namespace tirm {

using namespace steps;

namespace {

// Picks, for one marking, a subset of the enabled steps by following dependencies between steps.
// Init builds per-place lists of transitions that raise or lower the load, and conflict lists per
// transition; Steps then lets Run grow a graph whose vertices are steps, with Process adding the
// successors of a vertex. Without a goal, Search stops at the first strongly connected component
// that holds an enabled step; with a goal, Walk gathers the enabled steps reachable from the empty
// step. Vertices, succ_ and work_ serve one marking, the tables last until Release.
void Flatten(const std::vector<std::vector<uint32_t>>& lists, Spans& spans,
             std::vector<uint32_t>& words) {
  spans.begin.assign(1, 0);
  words.clear();
  for (const auto& l : lists) {
    words.insert(words.end(), l.begin(), l.end());
    spans.begin.push_back(static_cast<uint32_t>(words.size()));
  }
}

std::span<const uint32_t> SpanOf(const Spans& spans, const std::vector<uint32_t>& words,
                                 uint32_t i) {
  return {words.data() + spans.begin[i], spans.Size(i)};
}

// Both lists must be ascending; common entries are kept once. The swap hands the old buffer to
// spare, so repeated calls reuse its capacity. add must not view spare, which is cleared first.
void UniteInto(std::vector<uint32_t>& into, std::span<const uint32_t> add,
               std::vector<uint32_t>& spare) {
  spare.clear();
  std::set_union(into.begin(), into.end(), add.begin(), add.end(), std::back_inserter(spare));
  into.swap(spare);
}

// The multiplicity of the place among the arcs (ascending by place).
uint32_t ArcMultOf(const CompiledNet&, uint32_t, uint32_t place,
                   std::span<const PlaceWeight> arcs) {
  uint32_t sum = 0;
  for (const auto& a : arcs)
    if (a.place == place) sum += a.weight;
  return sum;
}

// The order of the transitions enters the hash, so equal steps must arrive in the same order to
// meet in slots_.
uint64_t HashOf(std::span<const uint32_t> step) {
  uint64_t h = 1469598103934665603ull;
  for (uint32_t t : step) h = (h ^ (t + 1)) * 1099511628211ull;
  return h ^ (h >> 29);
}

}  // namespace

bool StubbornSets::Applicable(const NetOptions& o) {
  return !o.arcTimed && !o.priorities && !o.greediness && !o.UseSynchros();
}

// The place lists and the conflicts are built differently for each setting, so the tables must go;
// the next Steps builds them again. The goal is lost too, and Init turns approximation back on
// unless the rule is 'S'.
void StubbornSets::ToggleApproximation() {
  approximation_ = !approximation_;
  Release();
}

void StubbornSets::Release() {
  inForce_ = false;
  // Makes the next Steps call run Init instead of giving up at once.
  requested_ = true;
  goal_ = Goal::None;
  goalPredicate_ = nullptr;
  rootWords_.clear();
  signalledWords_.clear();
  conflictWords_.clear();
  upWords_.clear();
  downWords_.clear();
  vertices_.clear();
}

void StubbornSets::SetGoalMarking(std::vector<uint32_t> target, std::vector<uint8_t> counted) {
  goal_ = Goal::Marking;
  goalMarking_ = std::move(target);
  goalCounted_ = std::move(counted);
}

// Keeps the pointer, so the predicate must outlive its use here, until ClearGoal, Release or
// another predicate replaces it.
void StubbornSets::SetGoalPredicate(const Predicate* target) {
  goal_ = Goal::Predicate;
  goalPredicate_ = target;
}

void StubbornSets::ClearGoal() {
  goal_ = Goal::None;
  goalPredicate_ = nullptr;
}

// Switches the reduction off and writes the reason if it was in force until then. requested_ is
// left alone: after a successful Init it is false, so Steps keeps returning false until Release or
// a direct Init.
void StubbornSets::Breakdown(FiringContext& ctx, const char* reason) {
  if (inForce_) {
    ctx.Dlg().TermText("Stubborn reduction inconsistent: ", false);
    ctx.Dlg().TermText(reason, true);
  }
  inForce_ = false;
}

void StubbornSets::Init(FiringContext& ctx, Diamonds& diamonds) {
  if (inForce_) return;
  if (!ctx.FiringInitialised()) {
    Breakdown(ctx, "firing not initialized");
    return;
  }
  const char rule = ctx.Rule();
  if (rule == 'N' && !ctx.DiamondRequest() && !diamonds.Built() && Applicable(ctx.Options()))
    diamonds.Build(ctx);
  // Must precede BuildTables, whose lists depend on the setting; exact treatment is possible with
  // rule 'S' alone.
  if (rule != 'S') approximation_ = true;
  if (!Applicable(ctx.Options())) {
    Breakdown(ctx, "no stubborn sets defined for this net");
    return;
  }
  // Set before the tables are built, because the handler below writes its message on this
  // condition. A failure goes through Release, which takes both flags back.
  inForce_ = true;
  requested_ = false;
  try {
    if (!BuildTables(ctx)) Release();
  } catch (const std::bad_alloc&) {
    if (inForce_)
      ctx.Dlg().TermText("Stubborn-Module out of memory: no place for net extensions", true);
    Release();
  }
  useDiamonds_ = rule != 'S' && ctx.SensitiveToSimultaneity() && diamonds.Built() &&
                 diamonds.DependencyHasCycle();
}

// The order of the parts matters: the place lists are made of roots, BuildConflicts reads the
// flattened place lists, and OrderByBucket needs both the conflicts and singleBucket_.
bool StubbornSets::BuildTables(FiringContext& ctx) {
  const CompiledNet& net = ctx.Compiled();
  const uint32_t n = net.TransitionCount();
  const uint32_t places = net.PlaceCount();
  ComputeSignalRoots(ctx, roots_, rootWords_);
  spontaneous_ = ctx.SpontaneousList();
  std::vector<std::vector<uint32_t>> signalled(n);
  for (uint32_t s : spontaneous_)
    for (uint32_t f : ctx.SignalClosure(s))
      if (ctx.IsForced(f)) signalled[s].push_back(f);
  Flatten(signalled, signalled_, signalledWords_);
  // markup: the roots of the transitions filling a place; markdown: of
  // those emptying it (with approximation every post- and pre-arc counts)
  std::vector<std::vector<uint32_t>> up(places), down(places);
  std::vector<uint32_t> spare;
  for (uint32_t t = 0; t < n; ++t) {
    auto roots = SpanOf(roots_, rootWords_, t);
    // In exact mode a transition counts for a place when its arc outweighs what it takes back:
    // adding 3 and removing 2 enters the list, adding 2 and removing 2 does not. The roots are
    // entered rather than t itself.
    for (const auto& a : net.Post(t))
      if (approximation_ || ArcMultOf(net, t, a.place, net.Pre(t)) < a.weight)
        UniteInto(up[a.place], roots, spare);
    for (const auto& a : net.Pre(t))
      if (approximation_ || ArcMultOf(net, t, a.place, net.Post(t)) < a.weight)
        UniteInto(down[a.place], roots, spare);
  }
  Flatten(up, up_, upWords_);
  Flatten(down, down_, downWords_);
  BuildConflicts(ctx);
  // Two cache entries per place: place * 2 for markup, the next one for markdown. Stamps start at
  // 0 and the state at 1, so no entry is valid yet.
  const std::size_t dir = std::size_t{places} * 2;
  cacheStamp_.assign(dir, 0);
  cacheSteps_.assign(dir, {});
  cacheState_ = 1;
  enabledFlag_.assign(n, 0);
  work_.assign(places, 0);
  preSum_.assign(places, 0);
  postSum_.assign(places, 0);
  condMax_.assign(places, 0);
  sumPlaces_.clear();
  singleVertex_.assign(n, 0);
  singleStamp_.assign(n, 0);
  // ResetVertices raises this to 1 before the first search, which makes the zero stamps stale.
  vertexState_ = 0;
  singleBucket_.resize(n);
  // Agrees with BucketOf for a step of one transition: number 40 falls into bucket 6 either way.
  for (uint32_t t = 0; t < n; ++t)
    singleBucket_[t] = static_cast<uint8_t>(net.transitionNumbers[t] % 17);
  memo_.clear();
  dfsOf_.assign(n, 0);
  lowOf_.assign(n, 0);
  seenStamp_.assign(n, 0);
  onStackOf_.assign(n, 0);
  OrderByBucket(conflicts_, conflictWords_, conflictOrdered_);
  OrderByBucket(up_, upWords_, upOrdered_);
  OrderByBucket(down_, downWords_, downOrdered_);
  return true;
}

// Sorts each list by itself and keeps the order within a bucket. Successors taken from such a list
// need no further sorting in Search.
void StubbornSets::OrderByBucket(const Spans& spans, const std::vector<uint32_t>& words,
                                 std::vector<uint32_t>& ordered) const {
  ordered = words;
  for (uint32_t i = 0; i + 1 < spans.begin.size(); ++i)
    std::stable_sort(ordered.begin() + spans.begin[i], ordered.begin() + spans.begin[i + 1],
                     [&](uint32_t a, uint32_t b) { return singleBucket_[a] < singleBucket_[b]; });
}

// Two transitions conflict when one may lower the load of a place the other reads; for a forced
// transition raising it counts as well. Each pair is entered from both sides, so the relation is
// symmetric. A transition can appear in its own list, which does no harm since the searches pass
// over visited vertices.
void StubbornSets::BuildConflicts(const FiringContext& ctx) {
  const CompiledNet& net = ctx.Compiled();
  const uint32_t n = net.TransitionCount();
  std::vector<std::vector<uint32_t>> conflicts(n);
  std::vector<uint32_t> s, spare;
  for (uint32_t t = 0; t < n; ++t) {
    s.clear();
    const bool forced = ctx.IsForced(t);
    auto read = [&](uint32_t q) {
      UniteInto(s, SpanOf(down_, downWords_, q), spare);
      if (forced) UniteInto(s, SpanOf(up_, upWords_, q), spare);
    };
    for (const auto& a : net.Pre(t)) read(a.place);
    for (const auto& a : net.Conditions(t)) read(a.place);
    auto roots = SpanOf(roots_, rootWords_, t);
    // Several roots of one forced transition conflict with each other, even when they share no
    // place.
    if (forced && roots.size() > 1) UniteInto(s, roots, spare);
    for (uint32_t x : roots) UniteInto(conflicts[x], s, spare);
    for (uint32_t y : s) UniteInto(conflicts[y], roots, spare);
  }
  Flatten(conflicts, conflicts_, conflictWords_);
}

// ---------------------------------------------------------------- per state

void StubbornSets::ResetVertices() {
  // Clears the hash slots of the listed vertices instead of the whole table. Wiping from a home
  // slot to the next free one is enough: a step further along the same run is either wiped with it
  // or still reachable from its own home slot. This has to happen before stepWords_ is cleared, as
  // the hashes are computed from it.
  for (const Vertex& v : vertices_) {
    if (v.stepEnd - v.stepBegin == 1) continue;
    auto step = std::span<const uint32_t>(stepWords_.data() + v.stepBegin, v.stepEnd - v.stepBegin);
    std::size_t s = HashOf(step) & (slots_.size() - 1);
    while (slots_[s] != NoIndex) {
      slots_[s] = NoIndex;
      s = (s + 1) & (slots_.size() - 1);
    }
  }
  vertices_.clear();
  stepWords_.clear();
  succ_.clear();
  succMark_.clear();
  stack_.clear();
  dfsCounter_ = 0;
  // Raising the state makes the stamps of single steps stale at no cost. On wrapping to 0 the old
  // stamps are wiped, or they could match a later state.
  if (++vertexState_ == 0) {
    std::fill(singleStamp_.begin(), singleStamp_.end(), 0);
    vertexState_ = 1;
  }
}

// Returns the vertex of the step, creating it if needed. The step must not view stepWords_, which
// can move while it grows. References into vertices_ held by a caller become invalid as well.
uint32_t StubbornSets::VertexOf(std::span<const uint32_t> step) {
  const bool single = step.size() == 1;
  if (single && singleStamp_[step[0]] == vertexState_) return singleVertex_[step[0]];
  if (single) {
    // single steps are found by their transition, not through the table
    const uint32_t id = static_cast<uint32_t>(vertices_.size());
    Vertex v;
    v.stepBegin = static_cast<uint32_t>(stepWords_.size());
    stepWords_.push_back(step[0]);
    v.stepEnd = v.stepBegin + 1;
    vertices_.push_back(v);
    succMark_.push_back(0);
    singleStamp_[step[0]] = vertexState_;
    singleVertex_[step[0]] = id;
    return id;
  }
  // Single steps count here too, though they take no slot, so the table stays at most half full
  // and probing ends. With 32 vertices and 64 slots, 2 * 33 = 66 > 64 asks for more, and 4 * 33 =
  // 132 leads to 256. The remaining steps are placed anew, since the mask has changed.
  if (slots_.size() < 2 * (vertices_.size() + 1) || slots_.size() < 64) {
    std::size_t size = 64;
    while (size < 4 * (vertices_.size() + 1)) size *= 2;
    slots_.assign(size, NoIndex);
    for (uint32_t i = 0; i < vertices_.size(); ++i) {
      const Vertex& v = vertices_[i];
      if (v.stepEnd - v.stepBegin == 1) continue;
      auto s = std::span<const uint32_t>(stepWords_.data() + v.stepBegin, v.stepEnd - v.stepBegin);
      std::size_t k = HashOf(s) & (size - 1);
      while (slots_[k] != NoIndex) k = (k + 1) & (size - 1);
      slots_[k] = i;
    }
  }
  const std::size_t mask = slots_.size() - 1;
  std::size_t k = HashOf(step) & mask;
  for (; slots_[k] != NoIndex; k = (k + 1) & mask) {
    const Vertex& v = vertices_[slots_[k]];
    if (std::equal(step.begin(), step.end(), stepWords_.begin() + v.stepBegin,
                   stepWords_.begin() + v.stepEnd))
      return slots_[k];
  }
  const uint32_t id = static_cast<uint32_t>(vertices_.size());
  Vertex v;
  v.stepBegin = static_cast<uint32_t>(stepWords_.size());
  stepWords_.insert(stepWords_.end(), step.begin(), step.end());
  v.stepEnd = static_cast<uint32_t>(stepWords_.size());
  vertices_.push_back(v);
  succMark_.push_back(0);
  // k is the free slot at which the probing ended, so a later search for the same step meets it
  // there.
  slots_[k] = id;
  return id;
}

uint32_t StubbornSets::BucketOf(std::span<const uint32_t> step) const {
  // the successor set's buckets: h := (h * 256 + transition number) mod 17
  if (step.size() == 1) return singleBucket_[step[0]];
  const auto& numbers = ctx_->Compiled().transitionNumbers;
  uint32_t h = 0;
  // Reducing after each transition keeps h below 17. Numbers 3 and 5 give 3, then (768 + 5) mod 17
  // = 8.
  for (uint32_t t : step) h = (h * 256 + numbers[t]) % 17;
  return h;
}

// Adds a step once per processed vertex. The mark is the vertex index plus 1, so 0 stays free for
// steps not marked yet, and marks of earlier vertices need no clearing.
void StubbornSets::AddSuccessor(std::span<const uint32_t> step) {
  const uint32_t w = VertexOf(step);
  if (succMark_[w] == processing_ + 1) return;
  succMark_[w] = processing_ + 1;
  succ_.push_back(w);
  if (explaining_) ExplainStep("  --->", step);
}

// Computes diamond steps over the enabled transitions together with extra, and keeps those that
// touch extra. Both lists must be ascending.
void StubbornSets::AddDiamondSuccessors(std::span<const uint32_t> extra, bool) {
  scratchSet_.clear();
  std::set_union(enabledSet_.begin(), enabledSet_.end(), extra.begin(), extra.end(),
                 std::back_inserter(scratchSet_));
  diamondOut_.Clear();
  diamonds_->DiamondSteps(*ctx_, scratchSet_, {}, diamondOut_, 0);
  for (uint32_t i = 0; i < diamondOut_.Size(); ++i) {
    auto step = diamondOut_[i];
    if (!Meets(step, extra)) continue;
    // A single transition may be a successor although it is not enabled; a larger step has to lie
    // within the enabled set.
    if (step.size() == 1 || Subset(step, enabledSet_)) AddSuccessor(step);
  }
}

// Makes the transitions that can raise (up) or lower the load of the place successors of the
// vertex being processed.
void StubbornSets::Markup(uint32_t place, bool up) {
  if (explaining_) {
    const uint32_t p = place;
    ExplainNodes(up ? "    computing markup for place" : "    computing markdown for place",
                 std::span<const uint32_t>(&p, 1), true);
  }
  auto list = up ? SpanOf(up_, upWords_, place) : SpanOf(down_, downWords_, place);
  // Counts the lists feeding this vertex: two lists, each in bucket order, are not in bucket order
  // when joined.
  ++sourceLists_;
  if (!approximation_) {
    MarkupExact(place, up, list);
    return;
  }
  if (!useDiamonds_ && !explaining_) {
    for (uint32_t t : up ? SpanOf(up_, upOrdered_, place) : SpanOf(down_, downOrdered_, place))
      AddSuccessor(std::span<const uint32_t>(&t, 1));
    return;
  }
  if (!useDiamonds_) {
    for (uint32_t t : list) AddSuccessor(std::span<const uint32_t>(&t, 1));
    return;
  }
  // the diamond-reduced steps depend on the enabled set: kept for this state
  const std::size_t entry = std::size_t{place} * 2 + (up ? 0 : 1);
  std::vector<uint32_t>& cached = cacheSteps_[entry];
  // Cached steps lie one after another, each led by its length: 2, 5, 8, 1, 3 stands for the steps
  // {5, 8} and {3}.
  if (cacheStamp_[entry] == cacheState_) {
    for (std::size_t i = 0; i < cached.size(); i += cached[i] + 1)
      AddSuccessor(std::span<const uint32_t>(cached.data() + i + 1, cached[i]));
    return;
  }
  cacheStamp_[entry] = cacheState_;
  cached.clear();
  const std::size_t before = succ_.size();
  AddDiamondSuccessors(list, true);
  // the steps just made successors (and those already there) are the cache
  scratchSet_.clear();
  std::set_union(enabledSet_.begin(), enabledSet_.end(), list.begin(), list.end(),
                 std::back_inserter(scratchSet_));
  // Read from diamondOut_ and not from succ_, because AddSuccessor leaves out steps this vertex
  // already has, while another vertex using the cache may still need them. The filter must match
  // the one in AddDiamondSuccessors.
  for (uint32_t i = 0; i < diamondOut_.Size(); ++i) {
    auto step = diamondOut_[i];
    if (!Meets(step, list)) continue;
    if (step.size() != 1 && !Subset(step, enabledSet_)) continue;
    cached.push_back(static_cast<uint32_t>(step.size()));
    cached.insert(cached.end(), step.begin(), step.end());
  }
  (void)before;
}

// Determines the successors of v. The empty step stands for the goal; a disabled step depends on
// what could fill one disabling place; an enabled one depends on its conflicts. Both searches
// finish this call before processing another vertex, so the successors of v lie together in succ_.
void StubbornSets::Process(uint32_t v) {
  processing_ = v;
  sourceLists_ = 0;
  vertices_[v].succBegin = static_cast<uint32_t>(succ_.size());
  const CompiledNet& net = ctx_->Compiled();
  const Vertex vx = vertices_[v];
  // Copied because new successors append to stepWords_ and may move it.
  scratchStep_.assign(stepWords_.begin() + vx.stepBegin, stepWords_.begin() + vx.stepEnd);
  const std::vector<uint32_t>& step = scratchStep_;
  if (step.empty()) {
    ProcessGoal();
    vertices_[v].succEnd = static_cast<uint32_t>(succ_.size());
    return;
  }
  if (explaining_) ExplainStep("Step", step);
  // trial subtraction, transition after transition; condition arcs are read
  // on the state's own loads
  uint32_t disabling = NoIndex;
  std::size_t done = 0;
  // The transitions of a step share the load: with 3 on a place and two transitions taking 2 each,
  // the first leaves 1 and the second finds the place disabling. A transition is subtracted after
  // all its arcs have passed.
  for (; done < step.size() && disabling == NoIndex; ++done) {
    const uint32_t t = step[done];
    for (const auto& a : net.Pre(t)) {
      if (work_[a.place] < a.weight) {
        disabling = a.place;
        break;
      }
    }
    if (disabling == NoIndex)
      for (const auto& a : net.Conditions(t))
        if (marking_[a.place] < a.weight) {
          disabling = a.place;
          break;
        }
    if (disabling == NoIndex)
      for (const auto& a : net.Pre(t)) work_[a.place] -= a.weight;
  }
  // The loop still advances done after a failure, and the failing transition took nothing. If the
  // second of three fails, done is 2 and one transition is given back. work_ must equal the
  // marking again for the next vertex.
  const std::size_t subtracted = disabling == NoIndex ? done : done - 1;
  for (std::size_t i = 0; i < subtracted; ++i)
    for (const auto& a : net.Pre(step[i])) work_[a.place] += a.weight;
  if (disabling != NoIndex) {
    if (explaining_)
      ExplainNodes("  has no concession, because disabeling place",
                   std::span<const uint32_t>(&disabling, 1), true);
    // One place suffices: as long as its load does not rise, the step stays disabled.
    Markup(disabling, true);
  } else {
    if (!approximation_) {
      ProcessExact(v, step);
      vertices_[v].succEnd = static_cast<uint32_t>(succ_.size());
      return;
    }
    if (explaining_) Explain("  is enabled");
    vertices_[v].enabled = true;
    std::span<const uint32_t> c = SpanOf(conflicts_, conflictWords_, step[0]);
    if (step.size() > 1) {
      conflictSet_.clear();
      for (uint32_t t : step)
        UniteInto(conflictSet_, SpanOf(conflicts_, conflictWords_, t), uniteSpare_);
      c = conflictSet_;
    }
    ++sourceLists_;
    if (useDiamonds_) {
      if (step.size() == 1) conflictSet_.assign(c.begin(), c.end());
      AddDiamondSuccessors(conflictSet_, false);
    } else if (step.size() == 1 && !explaining_) {
      for (uint32_t t : SpanOf(conflicts_, conflictOrdered_, step[0]))
        AddSuccessor(std::span<const uint32_t>(&t, 1));
    } else {
      for (uint32_t t : c) AddSuccessor(std::span<const uint32_t>(&t, 1));
    }
  }
  vertices_[v].succEnd = static_cast<uint32_t>(succ_.size());
  // Tells Search that it may skip the sorting, the successors having come from one list already in
  // bucket order.
  vertices_[v].ordered = approximation_ && !useDiamonds_ && !explaining_ && sourceLists_ <= 1;
}

// Adds what could bring the marking closer to the goal. For a goal marking the first differing
// place decides: load 1 against target 3 calls for the transitions filling it. An empty
// goalCounted_ compares all places, and a place beyond goalMarking_ has target 0. A marking that
// equals the target gets no successors.
void StubbornSets::ProcessGoal() {
  const CompiledNet& net = ctx_->Compiled();
  if (goal_ == Goal::Marking) {
    for (uint32_t p = 0; p < net.PlaceCount(); ++p) {
      if (!goalCounted_.empty() && (p >= goalCounted_.size() || !goalCounted_[p])) continue;
      const uint32_t target = p < goalMarking_.size() ? goalMarking_[p] : 0;
      if (marking_[p] < target) {
        Markup(p, true);
        return;
      }
      if (marking_[p] > target) {
        Markup(p, false);
        return;
      }
    }
    return;
  }
  if (goal_ != Goal::Predicate || goalPredicate_ == nullptr) return;
  std::vector<uint32_t> ups, downs;
  // One violated atom per conjunction is enough, as the conjunction cannot hold before that atom
  // does. Places are collected first and marked after the loop, so a later conjunction that holds
  // leaves the goal without successors.
  for (const PredicateConjunction& c : goalPredicate_->Conjunctions()) {
    const PredicateAtom* violated = nullptr;
    for (const PredicateAtom& a : c.atoms) {
      if (a.timeAtom || a.placeIndex >= net.PlaceCount()) continue;
      if (!a.Holds(marking_[a.placeIndex], 0)) {
        violated = &a;
        break;
      }
    }
    if (violated == nullptr) return;  // this conjunction holds: nothing to reach
    const uint32_t p = violated->placeIndex;
    const uint32_t load = marking_[p];
    // A violated negated atom asks for both directions. Otherwise the side missed decides: with
    // bounds 2 to 5, load 0 goes to ups and load 7 to downs.
    if (violated->negated || load < violated->lower) ups.push_back(p);
    if (violated->negated || (violated->upper != Infinite32 && load > violated->upper))
      downs.push_back(p);
  }
  auto unique = [](std::vector<uint32_t>& v) {
    std::sort(v.begin(), v.end());
    v.erase(std::unique(v.begin(), v.end()), v.end());
  };
  unique(ups);
  unique(downs);
  for (uint32_t p : ups) Markup(p, true);
  for (uint32_t p : downs) Markup(p, false);
}

void StubbornSets::OrderSuccessors(uint32_t begin, uint32_t end) {
  if (end - begin < 2) return;
  // a counting sort over the 17 buckets keeps the order within a bucket
  bucketCount_.assign(18, 0);
  for (uint32_t i = begin; i < end; ++i) {
    const Vertex& w = vertices_[succ_[i]];
    ++bucketCount_[1 + BucketOf(std::span<const uint32_t>(stepWords_.data() + w.stepBegin,
                                                          w.stepEnd - w.stepBegin))];
  }
  // Counts were entered one place higher, so after summing bucketCount_[b] is where bucket b
  // begins. Successors in buckets 4, 2, 4 get positions 1, 0, 2.
  for (uint32_t b = 1; b < 18; ++b) bucketCount_[b] += bucketCount_[b - 1];
  sorted_.resize(end - begin);
  for (uint32_t i = begin; i < end; ++i) {
    const Vertex& w = vertices_[succ_[i]];
    const uint32_t b = BucketOf(
        std::span<const uint32_t>(stepWords_.data() + w.stepBegin, w.stepEnd - w.stepBegin));
    sorted_[bucketCount_[b]++] = succ_[i];
  }
  std::copy(sorted_.begin(), sorted_.end(), succ_.begin() + begin);
}

// Depth-first search for strongly connected components. True means that a component with enabled
// steps was delivered, or that Breakdown ended the search, so callers check inForce_ as well. The
// recursion goes as deep as the path of unvisited successors.
bool StubbornSets::Search(uint32_t v) {
  vertices_[v].visited = true;
  Process(v);
  Vertex& vx = vertices_[v];
  vx.dfs = vx.low = ++dfsCounter_;
  vx.onStack = true;
  stack_.push_back(v);
  // successors in bucket order, each bucket in the order of adding
  const uint32_t begin = vx.succBegin, end = vx.succEnd;
  if (!vx.ordered) OrderSuccessors(begin, end);
  for (uint32_t i = begin; i < end; ++i) {
    const uint32_t w = succ_[i];
    if (vertices_[w].visited) {
      // A vertex off the stack belongs to a finished component and must not lower the value.
      if (vertices_[w].dfs < vertices_[v].dfs && vertices_[w].onStack)
        vertices_[v].low = std::min(vertices_[v].low, vertices_[w].dfs);
      continue;
    }
    // The first hit ends the whole search. Vertices left on stack_ are dropped by ResetVertices at
    // the next marking.
    if (Search(w)) return true;
    vertices_[v].low = std::min(vertices_[v].low, vertices_[w].low);
  }
  // v heads its component when nothing below it reached further back. If v has number 1 and its
  // successor 2 leads back to it, 2 gets low 1 and stays on the stack until v takes both off.
  if (vertices_[v].low != vertices_[v].dfs) return false;
  bool found = false;
  for (;;) {
    if (stack_.empty()) {
      Breakdown(*ctx_, "ClearStackTill");
      return true;
    }
    const uint32_t w = stack_.back();
    stack_.pop_back();
    Vertex& wx = vertices_[w];
    wx.onStack = false;
    if (wx.enabled) {
      result_->Add(
          std::span<const uint32_t>(stepWords_.data() + wx.stepBegin, wx.stepEnd - wx.stepBegin));
      found = true;
    }
    if (w == v) break;
  }
  return found;
}

void StubbornSets::Walk(uint32_t start) {
  std::vector<uint32_t> todo{start};
  vertices_[start].visited = true;
  while (!todo.empty()) {
    const uint32_t v = todo.back();
    todo.pop_back();
    Process(v);
    const Vertex& vx = vertices_[v];
    if (vx.enabled)
      result_->Add(
          std::span<const uint32_t>(stepWords_.data() + vx.stepBegin, vx.stepEnd - vx.stepBegin));
    // the successors are visited in bucket order: pushed in reverse
    const uint32_t begin = vx.succBegin, end = vx.succEnd;
    OrderSuccessors(begin, end);
    // Testing before decrementing lets the unsigned index stop properly when begin is 0.
    for (uint32_t i = end; i-- > begin;) {
      const uint32_t w = succ_[i];
      if (vertices_[w].visited) continue;
      vertices_[w].visited = true;
      todo.push_back(w);
    }
  }
}

// False tells the caller that no reduced set was obtained. The pointers and the marking view
// stored here are borrowed for this call.
bool StubbornSets::Steps(FiringContext& ctx, Diamonds& diamonds, std::span<const uint32_t> marking,
                         StepList& result) {
  if (!inForce_) {
    if (requested_) Init(ctx, diamonds);
    if (!inForce_) return false;
  }
  ctx_ = &ctx;
  diamonds_ = &diamonds;
  marking_ = marking;
  result_ = &result;
  try {
    if (!Run(ctx, diamonds, marking, result)) return false;
  } catch (const std::bad_alloc&) {
    if (inForce_) ctx.Dlg().TermText("Stubborn-Module out of memory: no place for vertex", true);
    Release();
    inForce_ = false;
    return false;
  }
  // Read again because the search may have switched the reduction off.
  return inForce_;
}

bool StubbornSets::Run(FiringContext& ctx, Diamonds&, std::span<const uint32_t> marking,
                       StepList& result) {
  const CompiledNet& net = ctx.Compiled();
  if (explaining_ && approximation_)
    ExplainNodes("Use approximation with spontaneous transitions", spontaneous_, false);
  ResetVertices();
  ++cacheState_;
  // State 0 would match the initial stamps and present unfilled cache entries as valid.
  if (cacheState_ == 0) {
    std::fill(cacheStamp_.begin(), cacheStamp_.end(), 0);
    cacheState_ = 1;
  }
  // Process tests loads against this copy and restores it after each vertex.
  std::copy(marking.begin(), marking.end(), work_.begin());
  // the enabled spontaneous transitions
  for (uint32_t t : enabledSet_) enabledFlag_[t] = 0;
  enabledSet_.clear();
  for (uint32_t t : spontaneous_) {
    bool ok = true;
    for (const auto& a : net.Pre(t))
      if (marking[a.place] < a.weight) ok = false;
    for (const auto& a : net.Conditions(t))
      if (ok && marking[a.place] < a.weight) ok = false;
    if (!ok) continue;
    enabledSet_.push_back(t);
    enabledFlag_[t] = 1;
  }
  const std::size_t before = result.Size();
  // Exact mode without a goal takes its own path and returns before the signal extension below.
  if (goal_ == Goal::None && !approximation_) return RunExact(result);
  if (goal_ != Goal::None) {
    Walk(VertexOf({}));
  } else if (enabledSet_.size() == 1) {
    // A single enabled transition leaves nothing to reduce.
    result.Add(enabledSet_[0]);
  } else if (!enabledSet_.empty()) {
    const uint32_t start = enabledSet_[0];
    if (explaining_) ExplainStep("Starting with the enabled step", std::span(&start, 1));
    const bool found = approximation_ && !useDiamonds_ && !explaining_
                           ? SearchSinglesMemo(start, result)
                           : Search(VertexOf(std::span<const uint32_t>(&start, 1)));
    // The start step is enabled, so its own component would deliver it if no other came first;
    // finding nothing is therefore treated as an inconsistency.
    if (!found || !inForce_) {
      if (inForce_) Breakdown(ctx, "no steps found");
      return false;
    }
  }
  // Needed when this call added steps and some transitions are not spontaneous.
  if (result.Size() > before && ctx.SpontaneousList().size() != net.TransitionCount())
    ctx.ExtendBySignals(result, 0, marking, {});
  return true;
}

// Tries the enabled transitions until StartExact succeeds. If no further one follows and second
// was not set, the step found is the whole result and the search is spared. No start at all still
// counts as success, with nothing added.
bool StubbornSets::RunExact(StepList& result) {
  std::vector<uint32_t> start;
  bool second = false;
  bool found = false;
  for (uint32_t t : enabledSet_) {
    if (found) {
      second = true;
      break;
    }
    found = StartExact(t, start, second);
  }
  if (!found) return true;
  if (!second) {
    result.Add(start);
    return true;
  }
  if (explaining_) ExplainStep("Starting with the enabled step", start);
  if (!Search(VertexOf(start)) || !inForce_) {
    if (inForce_) Breakdown(*ctx_, "no steps found");
    return false;
  }
  return true;
}

// Runs the normal computation with text output. While explaining_ is set, the presorted lists and
// SearchSinglesMemo are bypassed, so that the search passes through the explaining code.
bool StubbornSets::ExplainSteps(FiringContext& ctx, Diamonds& diamonds,
                                std::span<const uint32_t> marking, StepList& result,
                                bool nodeNames) {
  explaining_ = true;
  nodeNames_ = nodeNames;
  const bool ok = Steps(ctx, diamonds, marking, result);
  explaining_ = false;
  return ok;
}

// ---------------------------------------------------------------- explanation

void StubbornSets::Explain(const char* text) {
  Dialogue& dlg = ctx_->Dlg();
  dlg.OutText(text);
  dlg.OutLn();
  // An interrupt ends the text alone; the computation goes on silently and still delivers its
  // result.
  if (dlg.UserInterrupt()) {
    dlg.OutText("  aborted");
    dlg.OutLn();
    explaining_ = false;
  }
}

// Nodes are dense indices and are written by their net numbers, places with p and transitions with
// t, as in "Step t4, t7". An empty list leaves the text alone.
void StubbornSets::ExplainNodes(const char* text, std::span<const uint32_t> nodes, bool places) {
  const CompiledNet& net = ctx_->Compiled();
  std::string line = text;
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    if (i > 0) line += ",";
    line += places ? " p" : " t";
    const uint32_t n = nodes[i];
    line += std::to_string(places ? net.placeNumbers[n] : net.transitionNumbers[n]);
    if (nodeNames_) {
      const std::string& name = places ? net.placeNames[n] : net.transitionLabels[n].name;
      if (!name.empty()) line += "." + name;
    }
  }
  Explain(line.c_str());
}

void StubbornSets::ExplainStep(const char* text, std::span<const uint32_t> step) {
  ExplainNodes(text, step, false);
}

}  // namespace tirm
