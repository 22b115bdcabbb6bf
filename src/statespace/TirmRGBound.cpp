// The places no firing can make grow for good: weightings combined from the
// places' rows of the incidence matrix.

#include "statespace/TirmRGBound.h"

#include <algorithm>
#include <iterator>
#include <limits>
#include <numeric>
#include <utility>

namespace tirm {

namespace {

// Bounds on the rows kept, their entries and the work; beyond them rows are
// dropped or the elimination ends, which only loses weightings.
constexpr std::size_t MaxRows = 4096;
constexpr int64_t MaxEntry = int64_t{1} << 40;
constexpr uint64_t MaxWork = 60'000'000;

// A weighting: its change of the weighted token sum per transition (the
// nonzero ones, by transition) and the places it weighs (ascending).
struct Row {
  std::vector<std::pair<uint32_t, int64_t>> entries;
  std::vector<uint32_t> places;

  int64_t At(uint32_t t) const {
    auto it = std::lower_bound(entries.begin(), entries.end(), std::pair<uint32_t, int64_t>{t, 0},
                               [](const auto& x, const auto& y) { return x.first < y.first; });
    return it != entries.end() && it->first == t ? it->second : 0;
  }
  bool RaisesNoSum() const {
    return std::none_of(entries.begin(), entries.end(), [](const auto& e) { return e.second > 0; });
  }
};

// out := a * x + b * y; false beyond the bound on entries.
bool Scaled(int64_t a, int64_t x, int64_t b, int64_t y, int64_t& out) {
  int64_t ax = 0, by = 0;
  if (__builtin_mul_overflow(a, x, &ax) || __builtin_mul_overflow(b, y, &by) ||
      __builtin_add_overflow(ax, by, &out))
    return false;
  return out <= MaxEntry && out >= -MaxEntry;
}

// out := a * p + b * n (a, b > 0), divided by the entries' greatest common
// divisor; false when an entry grows beyond the bound.
bool Combine(const Row& p, int64_t a, const Row& n, int64_t b, Row& out) {
  out.entries.clear();
  std::size_t i = 0, j = 0;
  while (i < p.entries.size() || j < n.entries.size()) {
    const uint32_t tp = i < p.entries.size() ? p.entries[i].first : UINT32_MAX;
    const uint32_t tn = j < n.entries.size() ? n.entries[j].first : UINT32_MAX;
    const uint32_t t = std::min(tp, tn);
    const int64_t x = tp == t ? p.entries[i++].second : 0;
    const int64_t y = tn == t ? n.entries[j++].second : 0;
    int64_t v = 0;
    if (!Scaled(a, x, b, y, v)) return false;
    if (v != 0) out.entries.push_back({t, v});
  }
  int64_t g = 0;
  for (const auto& e : out.entries) g = std::gcd(g, e.second);
  if (g > 1)
    for (auto& e : out.entries) e.second /= g;
  out.places.clear();
  std::set_union(p.places.begin(), p.places.end(), n.places.begin(), n.places.end(),
                 std::back_inserter(out.places));
  return true;
}

// The transition with a positive entry whose elimination makes the fewest
// combinations, or UINT32_MAX when no row has a positive entry.
uint32_t NextTransition(const std::vector<Row>& rows, std::size_t transitions, uint64_t& work) {
  std::vector<uint64_t> raising(transitions, 0), lowering(transitions, 0);
  for (const Row& r : rows) {
    for (const auto& [t, v] : r.entries) ++(v > 0 ? raising : lowering)[t];
    work += r.entries.size() + 1;
  }
  work += transitions;
  uint32_t best = UINT32_MAX;
  uint64_t fewest = std::numeric_limits<uint64_t>::max();
  for (uint32_t t = 0; t < transitions; ++t)
    if (raising[t] > 0 && raising[t] * lowering[t] < fewest) {
      fewest = raising[t] * lowering[t];
      best = t;
    }
  return best;
}

// Replaces the rows that raise the sum over t by their combinations with
// the rows that lower it.
void Eliminate(std::vector<Row>& rows, uint32_t t, uint64_t& work) {
  std::vector<const Row*> raising, lowering;
  for (const Row& r : rows) {
    const int64_t v = r.At(t);
    if (v > 0) raising.push_back(&r);
    if (v < 0) lowering.push_back(&r);
  }
  std::vector<Row> combined;
  const std::size_t kept = rows.size() - raising.size();
  for (const Row* p : raising)
    for (const Row* n : lowering) {
      if (kept + combined.size() >= MaxRows || work >= MaxWork) break;
      work += p->entries.size() + n->entries.size() + p->places.size() + n->places.size();
      Row c;
      if (Combine(*p, -n->At(t), *n, p->At(t), c)) combined.push_back(std::move(c));
    }
  std::erase_if(rows, [t](const Row& r) { return r.At(t) > 0; });
  for (Row& c : combined) rows.push_back(std::move(c));
}

}  // namespace

std::vector<uint8_t> IncreasablePlaces(std::size_t places,
                                       const std::vector<std::vector<EntryChange>>& changes) {
  std::vector<Row> rows(places);
  for (std::size_t p = 0; p < places; ++p) rows[p].places = {static_cast<uint32_t>(p)};
  for (std::size_t t = 0; t < changes.size(); ++t)
    for (const EntryChange& c : changes[t])
      if (c.index < places && c.delta != 0)
        rows[c.index].entries.push_back({static_cast<uint32_t>(t), c.delta});
  uint64_t work = 0;
  while (work < MaxWork) {
    const uint32_t t = NextTransition(rows, changes.size(), work);
    if (t == UINT32_MAX) break;
    Eliminate(rows, t, work);
  }
  std::vector<uint8_t> increasable(places, 1);
  for (const Row& r : rows)
    if (r.RaisesNoSum())
      for (uint32_t p : r.places) increasable[p] = 0;
  return increasable;
}

}  // namespace tirm
