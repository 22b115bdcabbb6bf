// The places no firing can make grow for good: weightings combined from the
// places' rows of the incidence matrix.

#include "statespace/GrowthBounds.h"

#include <algorithm>
#include <iterator>
#include <limits>
#include <numeric>
#include <queue>
#include <utility>

namespace tirm {

namespace {

// Bounds on the rows kept (beyond those of the places), their entries and
// the work; beyond them rows are dropped or the elimination ends, which
// only loses weightings.
constexpr std::size_t ExtraRows = 4096;
constexpr int64_t MaxEntry = int64_t{1} << 40;
constexpr uint64_t MaxWork = 8'000'000;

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

// The rows with their index by transition and, per transition, how many
// living rows raise and lower the sum over it; the next transition to
// eliminate is the one with a raising row and the fewest combinations.
class Elimination {
 public:
  Elimination(std::size_t places, std::size_t transitions)
      : maxRows_(2 * places + ExtraRows),
        byTransition_(transitions),
        raising_(transitions, 0),
        lowering_(transitions, 0) {}

  void Add(Row&& r) {
    const auto id = static_cast<uint32_t>(rows_.size());
    for (const auto& [t, v] : r.entries) {
      byTransition_[t].push_back(id);
      ++(v > 0 ? raising_ : lowering_)[t];
      Queue(t);
    }
    work_ += r.entries.size() + 1;
    rows_.push_back(std::move(r));
    alive_.push_back(1);
    ++living_;
  }
  // Eliminates transitions until none is left or the work is spent.
  void Run() {
    while (work_ < MaxWork && !queue_.empty()) {
      const auto [cost, t] = queue_.top();
      queue_.pop();
      if (raising_[t] == 0 || cost != Cost(t)) continue;
      Eliminate(t);
    }
  }
  // Marks the places of the rows that raise no sum.
  void Cover(std::vector<uint8_t>& increasable) const {
    for (std::size_t id = 0; id < rows_.size(); ++id)
      if (alive_[id] && rows_[id].RaisesNoSum())
        for (uint32_t p : rows_[id].places) increasable[p] = 0;
  }

 private:
  uint64_t Cost(uint32_t t) const { return uint64_t{raising_[t]} * lowering_[t]; }
  void Queue(uint32_t t) {
    queue_.push({Cost(t), t});
    work_ += 4;
  }
  void Kill(uint32_t id) {
    alive_[id] = 0;
    --living_;
    for (const auto& [t, v] : rows_[id].entries) {
      --(v > 0 ? raising_ : lowering_)[t];
      Queue(t);
    }
    work_ += rows_[id].entries.size() + 1;
    rows_[id] = Row{};
  }
  // Replaces the rows that raise the sum over t by their combinations with
  // the rows that lower it.
  void Eliminate(uint32_t t) {
    std::vector<uint32_t> raising, lowering;
    for (uint32_t id : byTransition_[t]) {
      if (!alive_[id]) continue;
      (rows_[id].At(t) > 0 ? raising : lowering).push_back(id);
    }
    work_ += byTransition_[t].size();
    byTransition_[t].clear();
    std::vector<Row> combined;
    for (uint32_t p : raising)
      for (uint32_t n : lowering) {
        if (living_ - raising.size() + combined.size() >= maxRows_ || work_ >= MaxWork) break;
        const Row &rp = rows_[p], &rn = rows_[n];
        work_ += rp.entries.size() + rn.entries.size() + rp.places.size() + rn.places.size();
        Row c;
        if (Combine(rp, -rn.At(t), rn, rp.At(t), c)) combined.push_back(std::move(c));
      }
    for (uint32_t p : raising) Kill(p);
    for (Row& c : combined) Add(std::move(c));
    for (uint32_t n : lowering) byTransition_[t].push_back(n);
  }

  const std::size_t maxRows_;
  std::vector<Row> rows_;
  std::vector<uint8_t> alive_;
  std::size_t living_ = 0;
  std::vector<std::vector<uint32_t>> byTransition_;
  std::vector<uint32_t> raising_, lowering_;
  std::priority_queue<std::pair<uint64_t, uint32_t>, std::vector<std::pair<uint64_t, uint32_t>>,
                      std::greater<>>
      queue_;
  uint64_t work_ = 0;
};

}  // namespace

std::vector<uint8_t> IncreasablePlaces(std::size_t places,
                                       const std::vector<std::vector<EntryChange>>& changes) {
  std::vector<Row> rows(places);
  for (std::size_t p = 0; p < places; ++p) rows[p].places = {static_cast<uint32_t>(p)};
  for (std::size_t t = 0; t < changes.size(); ++t)
    for (const EntryChange& c : changes[t])
      if (c.index < places && c.delta != 0)
        rows[c.index].entries.push_back({static_cast<uint32_t>(t), c.delta});
  Elimination elimination(places, changes.size());
  for (Row& r : rows) elimination.Add(std::move(r));
  elimination.Run();
  std::vector<uint8_t> increasable(places, 1);
  elimination.Cover(increasable);
  return increasable;
}

}  // namespace tirm
