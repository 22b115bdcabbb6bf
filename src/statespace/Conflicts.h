#pragma once
// Two analyses of the steps leaving each state of a computed graph: dynamic
// conflicts (two steps enabled at a state where firing one disables the
// other, optionally broken down to transitions) and false diamonds (two
// transition-disjoint steps whose union is enabled too, although neither
// stays enabled after the other).

#include <cstdint>
#include <vector>

#include "statespace/StateStore.h"

namespace tirm {

struct GraphAnalysisContext;

// A false diamond at a state: arcs i and j (indices) with disjoint steps and
// arc k whose step is their union, while neither step is enabled after the
// other.
struct FalseDiamond {
  ArcIndex i = 0;
  ArcIndex j = 0;
  ArcIndex k = 0;
};

// The false diamonds of state s, in the order of their pairs (i before j).
// transitionsOf gives a step's transitions, ascending.
template <class StepTransitions>
std::vector<FalseDiamond> FalseDiamondsAt(const GraphStore& store, StateNumber s,
                                          const StepTransitions& transitionsOf);

// The menu entries Y and U.
void DynamicConflicts(GraphAnalysisContext& ctx);
void FalseDiamonds(GraphAnalysisContext& ctx);

// ---------------------------------------------------------------------------

namespace conflicts_detail {

template <class Span>
bool Disjoint(const Span& a, const Span& b) {
  auto x = a.begin();
  auto y = b.begin();
  while (x != a.end() && y != b.end()) {
    if (*x == *y) return false;
    if (*x < *y)
      ++x;
    else
      ++y;
  }
  return true;
}

// c equals the union of the disjoint a and b.
template <class Span>
bool IsUnion(const Span& c, const Span& a, const Span& b) {
  if (c.size() != a.size() + b.size()) return false;
  auto x = a.begin();
  auto y = b.begin();
  for (auto z = c.begin(); z != c.end(); ++z) {
    if (x != a.end() && *x == *z)
      ++x;
    else if (y != b.end() && *y == *z)
      ++y;
    else
      return false;
  }
  return true;
}

}  // namespace conflicts_detail

template <class StepTransitions>
std::vector<FalseDiamond> FalseDiamondsAt(const GraphStore& store, StateNumber s,
                                          const StepTransitions& transitionsOf) {
  using namespace conflicts_detail;
  std::vector<FalseDiamond> found;
  const uint32_t count = store.ArcCountOf(s);
  if (count < 3) return found;
  const ArcIndex first = store.FirstArc(s);
  const ArcIndex end = first + count;
  // Only an arc whose step has two transitions or more can be a union.
  std::vector<ArcIndex> unions;
  for (ArcIndex k = first; k < end; ++k) {
    const Arc& ak = store.ArcOf(k);
    if (ak.target != 0 && transitionsOf(ak.step).size() >= 2) unions.push_back(k);
  }
  if (unions.empty()) return found;
  for (ArcIndex i = first; i < end; ++i) {
    const Arc& ai = store.ArcOf(i);
    if (ai.target == 0) continue;
    for (ArcIndex j = i + 1; j < end; ++j) {
      const Arc& aj = store.ArcOf(j);
      if (aj.target == 0) continue;
      const auto& u = transitionsOf(ai.step);
      const auto& v = transitionsOf(aj.step);
      if (!Disjoint(u, v)) continue;
      ArcIndex k = 0;
      for (ArcIndex c : unions)
        if (c != i && c != j && IsUnion(transitionsOf(store.ArcOf(c).step), u, v)) {
          k = c;
          break;
        }
      if (k == 0) continue;
      // A step is stored once per set of transitions: enabled means an arc
      // with its number.
      if (store.FindArc(ai.target, aj.step) != 0 || store.FindArc(aj.target, ai.step) != 0)
        continue;
      found.push_back({i, j, k});
    }
  }
  return found;
}

}  // namespace tirm
