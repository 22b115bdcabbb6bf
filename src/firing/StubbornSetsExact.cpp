// Stubborn sets without approximation (rule S only): the steps of the
// search are whole steps, a spontaneous transition with the forced ones it
// triggers, and their successors follow from the multiplicities per place.
#include <algorithm>

#include "firing/StepWork.h"
#include "firing/StubbornSets.h"

namespace tirm {

using namespace steps;

namespace {

// The returned span views words without copying, so it is valid only while that vector is not
// reallocated.
std::span<const uint32_t> SpanOf(const Spans& spans, const std::vector<uint32_t>& words,
                                 uint32_t i) {
  return {words.data() + spans.begin[i], spans.Size(i)};
}

}  // namespace

// Adds up the arcs of the chosen kind between t and place, and gives 0 when there are none. The
// binary search relies on each arc list being sorted by place, which also puts repeated arcs to
// one place side by side for the loop to sum.
uint32_t StubbornSets::ArcMult(uint32_t t, uint32_t place, int kind) const {
  const CompiledNet& net = ctx_->Compiled();
  std::span<const PlaceWeight> arcs = kind == 0   ? net.Pre(t)
                                      : kind == 1 ? net.Post(t)
                                                  : net.Conditions(t);
  auto it = std::lower_bound(arcs.begin(), arcs.end(), place,
                             [](const PlaceWeight& a, uint32_t p) { return a.place < p; });
  uint32_t sum = 0;
  for (; it != arcs.end() && it->place == place; ++it) sum += it->weight;
  return sum;
}

// The step must be ascending, since membership is tested by binary search. A transition already in
// the step does not count as triggered, so callers never add it twice.
bool StubbornSets::Triggered(uint32_t f, std::span<const uint32_t> step) const {
  if (std::binary_search(step.begin(), step.end(), f)) return false;
  auto sources = ctx_->Compiled().Sources(f);
  // Without this test a conjunction with no sources would count as triggered, because all_of over
  // an empty range is true.
  if (sources.empty()) return false;
  auto in = [&](uint32_t s) { return std::binary_search(step.begin(), step.end(), s); };
  return ctx_->Compiled().conjunction[f] ? std::all_of(sources.begin(), sources.end(), in)
                                         : std::any_of(sources.begin(), sources.end(), in);
}

// The signal extensions of {t}: at each level the first signalled
// transition not yet decided that the extension triggers is taken in one
// branch and left out in the other.
void StubbornSets::Extensions(uint32_t t, StepList& out) {
  const CompiledNet& net = ctx_->Compiled();
  out.Clear();
  auto signalled = SpanOf(signalled_, signalledWords_, t);
  std::vector<uint32_t> step{t}, excluded;
  std::size_t leaves = 0;
  auto walk = [&](auto&& self) -> void {
    if (++leaves > (1u << 12)) return;  // a bound on the enumeration
    // The scan restarts from the beginning at each level because adding s can trigger a transition
    // earlier in the list. With a and b both triggered by t and both having pre-places, the
    // results are {t,a,b}, {t,a}, {t,b} and {t}, in that order. The return after the two branches
    // prevents duplicates.
    for (uint32_t s : signalled) {
      if (std::binary_search(excluded.begin(), excluded.end(), s) || !Triggered(s, step)) continue;
      step.insert(std::lower_bound(step.begin(), step.end(), s), s);
      self(self);
      step.erase(std::lower_bound(step.begin(), step.end(), s));
      excluded.insert(std::lower_bound(excluded.begin(), excluded.end(), s), s);
      self(self);
      excluded.erase(std::lower_bound(excluded.begin(), excluded.end(), s));
      return;
    }
    // A triggered transition without pre-places or conditions cannot be held back by the marking,
    // so a branch that left one out yields no step.
    for (uint32_t x : excluded)
      if (Triggered(x, step) && net.pre.Size(x) == 0 && net.cond.Size(x) == 0) return;
    out.Add(step);
  };
  walk(walk);
}

// Fills the per-place arrays with the step's totals. Pre and post weights add up, while conditions
// take the maximum because reading consumes nothing: conditions of 1 and 2 on one place give 2,
// pre weights of 1 and 2 give 3.
void StubbornSets::Sums(std::span<const uint32_t> step) {
  const CompiledNet& net = ctx_->Compiled();
  // Only the places of the previous call are cleared, which keeps the cost proportional to the
  // step. This works as long as sumPlaces_ lists every place with a nonzero entry.
  for (uint32_t p : sumPlaces_) preSum_[p] = postSum_[p] = condMax_[p] = 0;
  sumPlaces_.clear();
  auto touch = [&](uint32_t p) {
    if (preSum_[p] == 0 && postSum_[p] == 0 && condMax_[p] == 0) sumPlaces_.push_back(p);
  };
  for (uint32_t t : step) {
    for (const auto& a : net.Pre(t)) touch(a.place), preSum_[a.place] += a.weight;
    for (const auto& a : net.Post(t)) touch(a.place), postSum_[a.place] += a.weight;
    for (const auto& a : net.Conditions(t))
      touch(a.place), condMax_[a.place] = std::max(condMax_[a.place], a.weight);
  }
  std::sort(sumPlaces_.begin(), sumPlaces_.end());
  // An arc of weight 0 leaves its place looking untouched, so the place can be pushed more than
  // once.
  sumPlaces_.erase(std::unique(sumPlaces_.begin(), sumPlaces_.end()), sumPlaces_.end());
}

// Computes the total for one place without using the arrays of Sums, so a second step can be
// compared while those arrays still hold the first one's totals.
uint32_t StubbornSets::StepSum(std::span<const uint32_t> step, uint32_t place, int kind) const {
  uint32_t sum = 0;
  for (uint32_t t : step) {
    const uint32_t m = ArcMult(t, place, kind);
    sum = kind == 2 ? std::max(sum, m) : sum + m;
  }
  return sum;
}

// Adds the extensions whose net effect on the place goes in the wanted direction. The whole
// extension is weighed, not t alone: if t puts one token and its signalled transition takes one,
// pre and post are both 1 and the step is added in neither direction.
void StubbornSets::MarkupExact(uint32_t place, bool up, std::span<const uint32_t> list) {
  StepList extensions;
  for (uint32_t t : list) {
    Extensions(t, extensions);
    for (uint32_t i = 0; i < extensions.Size(); ++i) {
      auto x = extensions[i];
      const uint32_t pre = StepSum(x, place, 0), post = StepSum(x, place, 1);
      if (up ? pre < post : post < pre) AddSuccessor(x);
    }
  }
}

// P is enabled (work_ holds the loads reduced by it): maximal unless a
// forced transition it triggers can fire with it.
void StubbornSets::ProcessExact(uint32_t v, std::span<const uint32_t> step) {
  const CompiledNet& net = ctx_->Compiled();
  Sums(step);
  // The step's own tokens are set aside while forced transitions are tested. The step must be
  // enabled, or the unsigned loads would wrap; the same amounts are added back before any
  // successor is computed.
  for (uint32_t t : step)
    for (const auto& a : net.Pre(t)) work_[a.place] -= a.weight;
  std::vector<uint32_t> noted, disabling, candidates;
  for (uint32_t t : step)
    if (!ctx_->IsForced(t))
      for (uint32_t f : SpanOf(signalled_, signalledWords_, t)) candidates.push_back(f);
  std::sort(candidates.begin(), candidates.end());
  candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
  bool maximal = true;
  for (uint32_t f : candidates) {
    if (!Triggered(f, step)) continue;
    std::vector<uint32_t> mine;
    bool enabled = true;
    auto check = [&](uint32_t p) {
      const uint32_t pre = ArcMult(f, p, 0), cond = ArcMult(f, p, 2);
      // Tokens to be taken must remain after the step has taken its own, but conditions are
      // checked against the full marking. A condition is noted only if the step itself does not
      // already guarantee it: if the step takes 2 from p, a condition of 2 on p adds nothing.
      if (work_[p] < pre || marking_[p] < cond) {
        enabled = false;
        disabling.push_back(p);
        mine.clear();
      } else if (condMax_[p] < pre || (condMax_[p] < cond && preSum_[p] < cond)) {
        mine.push_back(p);
      }
    };
    for (const auto& a : net.Pre(f)) check(a.place);
    for (const auto& a : net.Conditions(f)) check(a.place);
    if (!enabled) continue;
    maximal = false;
    noted.insert(noted.end(), mine.begin(), mine.end());
  }
  for (uint32_t t : step)
    for (const auto& a : net.Pre(t)) work_[a.place] += a.weight;
  auto unique = [](std::vector<uint32_t>& l) {
    std::sort(l.begin(), l.end());
    l.erase(std::unique(l.begin(), l.end()), l.end());
  };
  unique(noted);
  unique(disabling);
  if (!maximal) {
    if (explaining_) {
      Explain("  is not maximal, because a forced transition is enabled");
      if (!noted.empty()) ExplainNodes("  and their marked places are", noted, true);
    }
    // Losing tokens on these places could disable the forced transition, so the steps that lower
    // them become the successors. The vertex stays unmarked as enabled.
    for (uint32_t p : noted) Markup(p, false);
    return;
  }
  if (explaining_) Explain("  is enabled and maximal");
  vertices_[v].enabled = true;
  if (!disabling.empty()) {
    if (explaining_)
      ExplainNodes("  disabeling places for forced transitions are", disabling, true);
    // More tokens on a disabling place could enable a forced transition, and the step would then
    // no longer be maximal.
    for (uint32_t p : disabling) Markup(p, true);
  }
  ConflictSuccessors(step);
}

// Works in two passes: a coarse test per transition collects the roots of those that may
// interfere, then each extension of these roots is compared with the step as a whole.
void StubbornSets::ConflictSuccessors(std::span<const uint32_t> step) {
  const CompiledNet& net = ctx_->Compiled();
  Sums(step);
  const std::vector<uint32_t> touched = sumPlaces_;
  std::vector<uint32_t> q;
  std::vector<uint8_t> inQ(net.TransitionCount(), 0);
  for (uint32_t t = net.TransitionCount(); t-- > 0;) {
    auto roots = SpanOf(roots_, rootWords_, t);
    // A transition whose roots are all collected can add nothing new; one without roots is skipped
    // here as well.
    if (std::all_of(roots.begin(), roots.end(), [&](uint32_t r) { return inQ[r] != 0; })) continue;
    bool hit = false;
    for (uint32_t p : touched) {
      const uint32_t qp = preSum_[p], rp = postSum_[p], sp = condMax_[p];
      if (qp == 0 && qp == rp && sp == 0) continue;
      const uint32_t pre = ArcMult(t, p, 0), post = ArcMult(t, p, 1), cond = ArcMult(t, p, 2);
      // A hit means that the step lowers or reads a place t takes from, that the step takes where
      // t reads or lowers, or that the step raises a place a forced t needs. If both take 1 and
      // put back 1, none applies; if t takes 2 and puts back 1, the second does.
      if (((rp < qp || sp != 0) && pre != 0) || (qp != 0 && (cond != 0 || post < pre)) ||
          (qp < rp && (pre != 0 || cond != 0) && ctx_->IsForced(t))) {
        hit = true;
        break;
      }
    }
    if (!hit) continue;
    for (uint32_t r : roots)
      if (!inQ[r]) inQ[r] = 1, q.push_back(r);
  }
  StepList extensions;
  for (uint32_t r : q) {
    Extensions(r, extensions);
    for (uint32_t i = 0; i < extensions.Size(); ++i) {
      auto x = extensions[i];
      // The comparison reads the step's totals from the arrays, so Sums must not run for another
      // step during this loop.
      if (!Disagrees(step, x, touched)) continue;
      AddSuccessor(x);
    }
  }
}

// X is not according with P at some place (P's sums are in the arrays).
// A forced transition signalled from the roots of the step's first
// transition, triggered by the step, that needs more at the place than the
// level m: its condition multiplicity, or its pre-multiplicity on top of the
// step's own pre-sum a, above m.
uint32_t StubbornSets::ForcedNeedingMore(std::span<const uint32_t> x, uint32_t place, uint32_t m,
                                         uint32_t a) const {
  if (x.empty()) return NoIndex;
  for (uint32_t root : SpanOf(roots_, rootWords_, x[0]))
    for (uint32_t f : SpanOf(signalled_, signalledWords_, root)) {
      if (!Triggered(f, x)) continue;
      // The sum is formed in 64 bits so that it cannot wrap. With a = 2 and m = 2, a
      // pre-multiplicity of 1 gives 3 and the transition is returned.
      if (ArcMult(f, place, 2) > m || uint64_t{a} + ArcMult(f, place, 0) > m) return f;
    }
  return NoIndex;
}

bool StubbornSets::Disagrees(std::span<const uint32_t> p, std::span<const uint32_t> x,
                             const std::vector<uint32_t>& places) {
  (void)p;
  const CompiledNet& net = ctx_->Compiled();
  std::vector<uint32_t> all = places;
  for (uint32_t t : x) {
    for (const auto& a : net.Pre(t)) all.push_back(a.place);
    for (const auto& a : net.Post(t)) all.push_back(a.place);
    for (const auto& a : net.Conditions(t)) all.push_back(a.place);
  }
  std::sort(all.begin(), all.end());
  all.erase(std::unique(all.begin(), all.end()), all.end());
  for (uint32_t place : all) {
    // At a place only x touches, these three are 0 and none of the tests below can succeed.
    const uint32_t qp = preSum_[place], rp = postSum_[place], sp = condMax_[place];
    const uint32_t a = StepSum(x, place, 0), b = StepSum(x, place, 1), c = StepSum(x, place, 2);
    const char* why = nullptr;
    // Each test asks whether one step leaves too little for the other. With a condition of 2, an x
    // that takes 2 and puts back 1 fails the first. In the third, taking 1 and returning 1 on both
    // sides compares 1 with 1 and agrees, but if the first step returns nothing, 0 is below 1 and
    // they disagree.
    if (sp != 0 && a != 0 && b < sp)
      why = "  because own condition-place";
    else if (c != 0 && qp != 0 && rp < c)
      why = "  because other condition-place";
    else if (std::min(rp, b) < std::min(qp, a))
      why = "  because pre/post-place";
    uint32_t forced = NoIndex;
    if (why == nullptr && qp < rp) {
      // Tokens added by the first step may enable a forced transition that would have to join x.
      // With qp = 0, rp = 1, a = 1 and no conditions, m is 1, and a triggered transition taking 1
      // more needs 2, so the steps disagree.
      forced = ForcedNeedingMore(x, place, std::max({qp, a, sp, c}), a);
      if (forced != NoIndex) why = "  because markup of pre(-condition)-place";
    }
    if (why == nullptr) continue;
    if (explaining_) {
      ExplainStep("  the step is not according with", x);
      ExplainNodes(why, std::span<const uint32_t>(&place, 1), true);
      if (forced != NoIndex)
        ExplainStep("  of from other forced transition", std::span<const uint32_t>(&forced, 1));
    }
    return true;
  }
  return false;
}

// The first maximal enabled signal extension of {t} (3.5), and whether a
// second one exists.
bool StubbornSets::StartExact(uint32_t t, std::vector<uint32_t>& start, bool& second) {
  const CompiledNet& net = ctx_->Compiled();
  auto enabledIn = [&](uint32_t f) {
    for (const auto& a : net.Pre(f))
      if (work_[a.place] < a.weight) return false;
    for (const auto& a : net.Conditions(f))
      if (marking_[a.place] < a.weight) return false;
    return true;
  };
  auto signalled = SpanOf(signalled_, signalledWords_, t);
  std::vector<uint32_t> step{t}, excluded;
  bool found = false;
  std::size_t leaves = 0;
  // From here on work_ holds the loads left over by the current extension. Transition t must be
  // enabled, and each subtraction is undone on the way back, even when the search stops early.
  for (const auto& a : net.Pre(t)) work_[a.place] -= a.weight;
  auto walk = [&](auto&& self) -> void {
    if (second || ++leaves > (1u << 12)) return;
    for (uint32_t s : signalled) {
      if (std::binary_search(step.begin(), step.end(), s) ||
          std::binary_search(excluded.begin(), excluded.end(), s) || !Triggered(s, step) ||
          !enabledIn(s))
        continue;
      step.insert(std::lower_bound(step.begin(), step.end(), s), s);
      for (const auto& a : net.Pre(s)) work_[a.place] -= a.weight;
      self(self);
      for (const auto& a : net.Pre(s)) work_[a.place] += a.weight;
      step.erase(std::lower_bound(step.begin(), step.end(), s));
      // Once a second extension is known the answer is settled, so the branch without s is not
      // explored.
      if (!second) {
        excluded.insert(std::lower_bound(excluded.begin(), excluded.end(), s), s);
        self(self);
        excluded.erase(std::lower_bound(excluded.begin(), excluded.end(), s));
      }
      return;
    }
    // An extension is maximal only if no transition left out could still fire with it. If f and g
    // each need the single token left on a place, {t,f} is found first and {t,g} second, while {t}
    // alone is rejected.
    for (uint32_t x : excluded)
      if (Triggered(x, step) && enabledIn(x)) return;
    if (found) {
      second = true;
    } else {
      found = true;
      start = step;
    }
  };
  walk(walk);
  for (const auto& a : net.Pre(t)) work_[a.place] += a.weight;
  return found;
}

}  // namespace tirm
