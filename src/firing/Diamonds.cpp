// The diamond reduction's tables and the diamond-reduced steps of a maximal
// enabled set.
#include "firing/Diamonds.h"

#include <algorithm>

#include "firing/StepWork.h"

namespace tirm {

using namespace steps;

namespace {

// Adds q minus x to the sorted list of x (nothing for q empty or {x}).
void AddTo(std::vector<std::vector<uint32_t>>& lists, uint32_t x, const std::vector<uint32_t>& q) {
  // q must be ascending, because set_union needs both lists sorted; the result is then sorted and
  // free of duplicates. For x = 2, a list {1, 4} and q = {2, 3, 4} give {1, 3, 4}.
  if (q.empty() || (q.size() == 1 && q[0] == x)) return;
  std::vector<uint32_t>& list = lists[x];
  std::vector<uint32_t> merged;
  merged.reserve(list.size() + q.size());
  std::set_union(list.begin(), list.end(), q.begin(), q.end(), std::back_inserter(merged));
  merged.erase(std::remove(merged.begin(), merged.end(), x), merged.end());
  list.swap(merged);
}

// Packs the lists into one array: {3, 5}, {} and {1} become the words 3, 5, 1 with begin 0, 2, 2,
// 3.
void Flatten(const std::vector<std::vector<uint32_t>>& lists, Spans& spans,
             std::vector<uint32_t>& words) {
  spans.begin.assign(1, 0);
  words.clear();
  for (const auto& l : lists) {
    words.insert(words.end(), l.begin(), l.end());
    spans.begin.push_back(static_cast<uint32_t>(words.size()));
  }
}

void UniteInto(std::vector<uint32_t>& into, std::span<const uint32_t> add) {
  std::vector<uint32_t> merged;
  std::set_union(into.begin(), into.end(), add.begin(), add.end(), std::back_inserter(merged));
  into.swap(merged);
}

}  // namespace

void ComputeSignalRoots(const FiringContext& ctx, Spans& roots, std::vector<uint32_t>& words) {
  const CompiledNet& net = ctx.Compiled();
  const uint32_t n = net.TransitionCount();
  // roots by the signal closure: t's roots are the spontaneous transitions
  // whose closure holds t
  std::vector<std::vector<uint32_t>> lists(n);
  for (uint32_t s : ctx.SpontaneousList()) {
    // Roots are appended in the order of SpontaneousList, which must ascend, since UniteInto
    // merges the root lists as sorted sets.
    lists[s].push_back(s);
    for (uint32_t f : ctx.SignalClosure(s))
      if (ctx.IsForced(f)) lists[f].push_back(s);
  }
  Flatten(lists, roots, words);
}

// The order matters: the dependencies are built from the roots and the disturbers. Returns whether
// the dependency relation has a cycle. The greedy tables stay empty when no greedy transition is
// in use, so inGF_ and inGS_ may be indexed only behind greedyInUse_.
bool Diamonds::Build(const FiringContext& ctx) {
  Release();
  const CompiledNet& net = ctx.Compiled();
  ComputeSignalRoots(ctx, roots_, rootWords_);
  BuildDisturbance(net, ctx);
  BuildDependencies(net, ctx);
  greedyInUse_ = ctx.GreedyInUse();
  if (greedyInUse_) BuildGreedyTables(net, ctx);
  built_ = true;
  return DependencyHasCycle();
}

void Diamonds::Release() {
  built_ = false;
  roots_.begin.assign(1, 0);
  disturb_.begin.assign(1, 0);
  dep_.begin.assign(1, 0);
  rootWords_.clear();
  disturbWords_.clear();
  depWords_.clear();
  inGF_.clear();
  inGS_.clear();
}

// A transition u disturbs t when u takes tokens from a condition place of t, or when u puts tokens
// on a pre-place or condition place of another transition that t signals directly. The first test
// includes u = t, so a transition whose pre-place is also its condition place disturbs itself. The
// disturbers stand in t's list, ascending.
void Diamonds::BuildDisturbance(const CompiledNet& net, const FiringContext&) {
  const uint32_t n = net.TransitionCount();
  const uint32_t places = net.PlaceCount();
  // the transitions each transition signals directly
  std::vector<std::vector<uint32_t>> signals(n);
  for (uint32_t p = 0; p < n; ++p)
    for (uint32_t s : net.Sources(p)) signals[s].push_back(p);
  std::vector<uint8_t> isCond(places), reads(places);
  std::vector<std::vector<uint32_t>> lists(n);
  for (uint32_t t = 0; t < n; ++t) {
    std::fill(isCond.begin(), isCond.end(), 0);
    for (const auto& a : net.Conditions(t)) isCond[a.place] = 1;
    for (uint32_t u = 0; u < n; ++u) {
      bool disturbs = std::any_of(net.Pre(u).begin(), net.Pre(u).end(),
                                  [&](const PlaceWeight& a) { return isCond[a.place] != 0; });
      for (uint32_t p : signals[t]) {
        if (disturbs) break;
        if (p == u) continue;
        std::fill(reads.begin(), reads.end(), 0);
        for (const auto& a : net.Pre(p)) reads[a.place] = 1;
        for (const auto& a : net.Conditions(p)) reads[a.place] = 1;
        disturbs = std::any_of(net.Post(u).begin(), net.Post(u).end(),
                               [&](const PlaceWeight& a) { return reads[a.place] != 0; });
      }
      if (disturbs) lists[t].push_back(u);
    }
  }
  Flatten(lists, disturb_, disturbWords_);
}

// Lists for each root x the roots it depends on, gathered from three rules. AddTo leaves x itself
// out, so no list names its owner.
void Diamonds::BuildDependencies(const CompiledNet& net, const FiringContext& ctx) {
  const uint32_t n = net.TransitionCount();
  std::vector<std::vector<uint32_t>> dep(n);
  std::vector<uint32_t> q;
  // disturbance: the roots of the disturbers to every root of the disturbed
  for (uint32_t t = n; t-- > 0;) {
    if (Disturbers(t).empty()) continue;
    q.clear();
    for (uint32_t u : Disturbers(t)) UniteInto(q, Roots(u));
    for (uint32_t x : Roots(t)) AddTo(dep, x, q);
  }
  // a forced transition ties its roots together
  for (uint32_t r = 0; r < n; ++r) {
    if (!ctx.IsForced(r)) continue;
    // With roots 1 and 3, 1 gets 3 and 3 gets 1, which is a cycle; a single root adds nothing.
    q.assign(Roots(r).begin(), Roots(r).end());
    for (uint32_t x : Roots(r)) AddTo(dep, x, q);
  }
  // a forced transition sharing a pre-place with p
  for (uint32_t p = 0; p < n; ++p) {
    q.clear();
    for (const auto& a : net.Pre(p))
      for (uint32_t u : net.Consumers(a.place))
        if (u != p && ctx.IsForced(u)) UniteInto(q, Roots(u));
    if (q.empty()) continue;
    for (uint32_t x : Roots(p)) AddTo(dep, x, q);
  }
  Flatten(dep, dep_, depWords_);
}

// Here inGF_ marks the transitions that put tokens on a place read by a spontaneous greedy
// transition, and inGS_ the non-greedy roots of those. The place marks must be complete before the
// post-arcs are looked at, hence the separate passes.
void Diamonds::BuildGreedyTables(const CompiledNet& net, const FiringContext& ctx) {
  const uint32_t n = net.TransitionCount();
  std::vector<uint8_t> read(net.PlaceCount(), 0);
  std::vector<uint8_t> greedy(n, 0);
  for (uint32_t t : ctx.SpontaneousList()) {
    if (!net.greedy[t]) continue;
    greedy[t] = 1;
    for (const auto& a : net.Pre(t)) read[a.place] = 1;
    for (const auto& a : net.Conditions(t)) read[a.place] = 1;
  }
  inGF_.assign(n, 0);
  inGS_.assign(n, 0);
  for (uint32_t t = 0; t < n; ++t)
    for (const auto& a : net.Post(t))
      if (read[a.place]) inGF_[t] = 1;
  for (uint32_t t = 0; t < n; ++t)
    if (inGF_[t])
      for (uint32_t r : Roots(t))
        if (!greedy[r]) inGS_[r] = 1;
}

bool Diamonds::DependencyHasCycle() const {
  const uint32_t n = static_cast<uint32_t>(dep_.begin.size() - 1);
  // 0 new, 1 on the current path, 2 finished
  std::vector<uint8_t> state(n, 0);
  std::vector<std::pair<uint32_t, uint32_t>> stack;
  for (uint32_t root = 0; root < n; ++root) {
    if (state[root] != 0) continue;
    stack.push_back({root, 0});
    state[root] = 1;
    while (!stack.empty()) {
      auto& [y, i] = stack.back();
      auto d = Dependencies(y);
      if (i == d.size()) {
        state[y] = 2;
        stack.pop_back();
        continue;
      }
      // The position i is advanced before push_back, which may move the stack and leave y and i
      // dangling.
      const uint32_t z = d[i++];
      if (state[z] == 1) return true;
      if (state[z] == 0) {
        state[z] = 1;
        stack.push_back({z, 0});
      }
    }
  }
  return false;
}

// ---------------------------------------------------------------- steps

void Diamonds::Add(std::span<const uint32_t> step) {
  // Only the first earlier_ entries are compared; steps added during the current call are not
  // checked against each other.
  for (uint32_t i = 0; i < earlier_; ++i) {
    auto e = (*out_)[i];
    if (std::equal(e.begin(), e.end(), step.begin(), step.end())) return;
  }
  out_->Add(step);
}

// Finds the strongly connected components of item.t under the dependencies. A component that holds
// all of item.s and, with greedy given, at least one greedy member becomes a step; with two or
// more members it is also queued for Split, to look for smaller steps inside it.
void Diamonds::Decompose(const Item& item, std::span<const uint32_t> greedy,
                         std::vector<Item>& work) {
  const std::vector<uint32_t>& t = item.t;
  const bool noGreedy = greedy.empty();
  if (t.size() == 1) {
    if (Subset(item.s, t) && (noGreedy || Meets(t, greedy))) Add(t);
    return;
  }
  // Tarjan over the members of T, descending, neighbours ascending
  const std::size_t n = t.size();
  index_.assign(n, 0);
  low_.assign(n, 0);
  onStack_.assign(n, 0);
  tarjanStack_.clear();
  uint32_t counter = 0;
  auto posOf = [&](uint32_t x) {
    return static_cast<std::size_t>(std::lower_bound(t.begin(), t.end(), x) - t.begin());
  };
  auto neighbours = [&](uint32_t v, std::vector<uint32_t>& out) {
    out.clear();
    // Greedy transitions are in use but none is given for this set: the edges then lead from every
    // member to the members in inGS_, whatever v is. Those form one component and each other
    // member stands alone: {1, 2, 3} with 1 and 3 in inGS_ gives {1, 3} and {2}.
    if (greedyInUse_ && noGreedy) {
      for (uint32_t x : t)
        if (inGS_[x]) out.push_back(x);
    } else {
      auto d = Dependencies(v);
      std::set_intersection(t.begin(), t.end(), d.begin(), d.end(), std::back_inserter(out));
    }
  };
  struct Frame {
    std::size_t v;
    std::vector<uint32_t> next;
    std::size_t i;
  };
  std::vector<Frame> frames;
  std::vector<uint32_t> component;
  bool ended = false;
  for (std::size_t start = n; start-- > 0 && !ended;) {
    if (index_[start] != 0) continue;
    frames.push_back({start, {}, 0});
    neighbours(t[start], frames.back().next);
    index_[start] = low_[start] = ++counter;
    tarjanStack_.push_back(static_cast<uint32_t>(start));
    onStack_[start] = 1;
    while (!frames.empty() && !ended) {
      Frame& f = frames.back();
      if (f.i < f.next.size()) {
        const std::size_t w = posOf(f.next[f.i++]);
        if (index_[w] == 0) {
          index_[w] = low_[w] = ++counter;
          tarjanStack_.push_back(static_cast<uint32_t>(w));
          onStack_[w] = 1;
          frames.push_back({w, {}, 0});
          neighbours(t[w], frames.back().next);
        } else if (onStack_[w]) {
          low_[f.v] = std::min(low_[f.v], index_[w]);
        }
        continue;
      }
      const std::size_t v = f.v;
      frames.pop_back();
      if (!frames.empty()) low_[frames.back().v] = std::min(low_[frames.back().v], low_[v]);
      if (low_[v] != index_[v]) continue;
      component.clear();
      for (;;) {
        const uint32_t w = tarjanStack_.back();
        tarjanStack_.pop_back();
        onStack_[w] = 0;
        component.push_back(t[w]);
        if (w == v) break;
      }
      std::sort(component.begin(), component.end());
      if (!Subset(item.s, component) || (!noGreedy && !Meets(component, greedy))) continue;
      if (component.size() >= 2) work.push_back({component, item.s, true});
      Add(component);
      // Components are disjoint, so once one holds a non-empty item.s no other can.
      if (!item.s.empty()) ended = true;
    }
  }
}

// Takes each member outside item.s away once and forces the earlier members to stay, so no subset
// is reached twice. {1, 2, 3} with nothing kept gives {2, 3}, then {1, 3} keeping 1, then {1, 2}
// keeping 1 and 2.
void Diamonds::Split(const Item& item, std::span<const uint32_t> greedy, std::vector<Item>& work) {
  std::vector<uint32_t> keep = item.s;
  const std::vector<uint32_t>& t = item.t;
  std::vector<uint32_t> rest;
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (i > 0 && !std::binary_search(keep.begin(), keep.end(), t[i - 1]))
      keep.insert(std::lower_bound(keep.begin(), keep.end(), t[i - 1]), t[i - 1]);
    const uint32_t h = t[i];
    if (std::binary_search(keep.begin(), keep.end(), h)) continue;
    rest.clear();
    for (uint32_t x : t)
      if (x != h) rest.push_back(x);
    if (rest.size() >= 2)
      work.push_back({rest, keep, false});
    else if (greedy.empty() || Meets(rest, greedy))
      Add(rest);
  }
}

// Decompose and Split feed each other through a work stack until it is empty. With greedy given,
// only the greedy members of m go through this; each step found is afterwards also joined with
// every non-empty choice of the other members.
void Diamonds::DiamondSteps(FiringContext&, std::span<const uint32_t> m,
                            std::span<const uint32_t> greedy, StepList& result, uint32_t earlier) {
  out_ = &result;
  earlier_ = earlier;
  firstAdded_ = result.Size();
  if (m.size() == 1) {
    Add(m);
    return;
  }
  std::vector<Item> work;
  Item first{{}, {}, false};
  if (greedy.empty())
    first.t.assign(m.begin(), m.end());
  else
    std::set_intersection(m.begin(), m.end(), greedy.begin(), greedy.end(),
                          std::back_inserter(first.t));
  work.push_back(std::move(first));
  while (!work.empty()) {
    Item item = std::move(work.back());
    work.pop_back();
    if (item.split)
      Split(item, greedy, work);
    else
      Decompose(item, greedy, work);
  }
  if (greedy.empty()) return;
  std::vector<uint32_t> others, x, merged;
  std::set_difference(m.begin(), m.end(), greedy.begin(), greedy.end(), std::back_inserter(others));
  // The count is fixed here, so the unions appended below are not extended again.
  const uint32_t added = result.Size();
  // The choices are the bits of a 64-bit counter, which cannot cover 64 members or more. For
  // others {4, 7}, c = 1, 2, 3 picks {4}, {7}, {4, 7}.
  if (others.size() >= 64) throw ListExploded{};
  for (uint32_t q = firstAdded_; q < added; ++q) {
    for (uint64_t c = 1; c < (uint64_t{1} << others.size()); ++c) {
      x.clear();
      for (std::size_t k = 0; k < others.size(); ++k)
        if (c >> k & 1) x.push_back(others[k]);
      Union(result[q], x, merged);
      Add(merged);
    }
  }
}

// True when no member of y disturbs a member of x. With greedyCheck, y must also hold no
// transition in inGF_. The relation is not symmetric, so the filter tries both directions.
bool Diamonds::NotDisturbed(std::span<const uint32_t> x, std::span<const uint32_t> y,
                            bool greedyCheck) const {
  for (uint32_t t : x)
    if (Meets(Disturbers(t), y)) return false;
  if (greedyCheck)
    for (uint32_t u : y)
      if (inGF_[u]) return false;
  return true;
}

// Removes a step that is the union of two disjoint steps of the list, if neither signals into the
// other and at least one of the two is undisturbed by the other. Fewer than three steps cannot
// hold two parts and their union.
void Diamonds::DiamondPostFilter(const FiringContext& ctx, StepList& list) const {
  const uint32_t n = list.Size();
  if (n < 3 || !built_) return;
  const CompiledNet& net = ctx.Compiled();
  bool anyGreedy = false;
  if (greedyInUse_)
    for (uint32_t i = 0; i < n && !anyGreedy; ++i)
      for (uint32_t t : list[i])
        if (net.greedy[t]) anyGreedy = true;
  const bool greedyCheck = greedyInUse_ && !anyGreedy;
  std::vector<uint8_t> marked(n, 0);
  std::vector<uint32_t> merged;
  auto signalledFrom = [&](std::span<const uint32_t> a, std::span<const uint32_t> b) {
    for (uint32_t t : a)
      if (Meets(net.Sources(t), b)) return true;
    return false;
  };
  for (uint32_t a = 0; a < n; ++a) {
    for (uint32_t b = a + 1; b < n; ++b) {
      if (Meets(list[a], list[b])) continue;
      Union(list[a], list[b], merged);
      uint32_t c = 0;
      while (c < n && !(std::equal(merged.begin(), merged.end(), list[c].begin(), list[c].end()) &&
                        !marked[c]))
        ++c;
      if (c == n) continue;
      if (signalledFrom(list[a], list[b]) || signalledFrom(list[b], list[a])) continue;
      if (NotDisturbed(list[a], list[b], greedyCheck) ||
          NotDisturbed(list[b], list[a], greedyCheck))
        marked[c] = 1;
    }
  }
  // Marked steps still served as parts above, so removal waits until all pairs are seen.
  StepList kept;
  for (uint32_t i = 0; i < n; ++i)
    if (!marked[i]) kept.Add(list[i]);
  list = kept;
}

}  // namespace tirm
