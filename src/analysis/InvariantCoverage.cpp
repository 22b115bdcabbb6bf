// The coverage decision: is there an invariant that is at least 1 on every
// node? Cheap tests first (a node in no invariant, the sum of the
// invariants, the same on their reduced form), then the semipositive
// invariants cover their nodes, and a phase-one simplex decides the rest.
#include <algorithm>
#include <new>

#include "analysis/Invariants.h"
#include "analysis/Simplex.h"

namespace tirm {

namespace {

using Rows = std::vector<SparseRow>;

SparseRow SumOf(const Rows& rows, std::size_t nodeCount) {
  std::vector<Rational> dense(nodeCount);
  for (const SparseRow& r : rows)
    for (const SparseEntry& e : r) dense[e.column] += e.value;
  SparseRow sum;
  for (uint32_t c = 0; c < nodeCount; ++c)
    if (!dense[c].IsZero()) sum.push_back({c, std::move(dense[c])});
  return sum;
}

bool PositiveEverywhere(const SparseRow& sum, std::size_t nodeCount) {
  return sum.size() == nodeCount && AllPositive(sum);
}

// Some node is 0 (or, with positiveOnly, not positive) in every row.
bool SomeNodeUncovered(const Rows& rows, std::size_t nodeCount, bool positiveOnly) {
  std::vector<bool> seen(nodeCount, false);
  for (const SparseRow& r : rows)
    for (const SparseEntry& e : r)
      if (!positiveOnly || e.value.Sign() > 0) seen[e.column] = true;
  return std::find(seen.begin(), seen.end(), false) != seen.end();
}

// Gauss-Jordan form: each row in turn takes its first non-zero node (made
// positive) as its pivot and eliminates it from every other row. An index of
// the rows per node (with stale entries checked on use) finds the rows to
// eliminate without scanning them all. On nets whose rows fill up (a ring
// of components) the form is given up after a work budget: false, rows as
// they were. The decision does not depend on it.
bool ReducedForm(Rows& rows, std::size_t nodeCount) {
  const Rows original = rows;
  std::size_t budget = 0;
  for (const SparseRow& r : rows) budget += r.size();
  budget = 64 * budget + 100000;
  std::vector<std::vector<uint32_t>> rowsOf(nodeCount);
  for (uint32_t r = 0; r < rows.size(); ++r)
    for (const SparseEntry& e : rows[r]) rowsOf[e.column].push_back(r);
  for (uint32_t i = 0; i < rows.size(); ++i) {
    if (rows[i].empty()) continue;
    if (rows[i].front().value.Sign() < 0)
      for (SparseEntry& e : rows[i]) e.value = -e.value;
    const uint32_t node = rows[i].front().column;
    const Rational p = rows[i].front().value;
    std::vector<uint32_t> users = std::move(rowsOf[node]);
    for (uint32_t j : users) {
      if (j == i) continue;
      const Rational q = EntryAt(rows[j], node);
      if (q.IsZero()) continue;
      const Rational g = IntegerGcd(p, q);
      SparseRow combined = CombineRows(rows[j], ExactQuotient(p, g), rows[i], ExactQuotient(q, g));
      NormaliseRow(combined);
      if (combined.size() > budget) {
        rows = original;
        return false;
      }
      budget -= combined.size();
      // Nodes new to the row join their index.
      std::size_t k = 0;
      for (const SparseEntry& e : combined) {
        while (k < rows[j].size() && rows[j][k].column < e.column) ++k;
        if (k == rows[j].size() || rows[j][k].column != e.column) rowsOf[e.column].push_back(j);
      }
      rows[j] = std::move(combined);
    }
    rowsOf[node] = {i};
  }
  std::erase_if(rows, [](const SparseRow& r) { return r.empty(); });
  return true;
}

// A row that is non-negative on the nodes still open covers its positive
// nodes: they close and the row leaves. Closing a node may make further
// rows non-negative; a count of the open negative entries per row finds them.
void DropCovered(Rows& rows, std::vector<bool>& open) {
  std::vector<std::vector<uint32_t>> negativeIn(open.size());
  std::vector<uint32_t> negatives(rows.size(), 0);
  std::vector<uint32_t> work;
  for (uint32_t r = 0; r < rows.size(); ++r) {
    for (const SparseEntry& e : rows[r])
      if (e.value.Sign() < 0) {
        negativeIn[e.column].push_back(r);
        ++negatives[r];
      }
    if (negatives[r] == 0) work.push_back(r);
  }
  std::vector<bool> dropped(rows.size(), false);
  while (!work.empty()) {
    const uint32_t r = work.back();
    work.pop_back();
    dropped[r] = true;
    for (const SparseEntry& e : rows[r]) {
      if (e.value.Sign() < 0 || !open[e.column]) continue;
      open[e.column] = false;
      for (uint32_t s : negativeIn[e.column])
        if (!dropped[s] && --negatives[s] == 0) work.push_back(s);
    }
  }
  Rows kept;
  for (uint32_t r = 0; r < rows.size(); ++r) {
    if (dropped[r]) continue;
    SparseRow restricted;
    for (const SparseEntry& e : rows[r])
      if (open[e.column]) restricted.push_back(e);
    if (!restricted.empty()) kept.push_back(std::move(restricted));
  }
  auto less = [](const SparseRow& a, const SparseRow& b) {
    return std::lexicographical_compare(
        a.begin(), a.end(), b.begin(), b.end(), [](const SparseEntry& x, const SparseEntry& y) {
          return x.column != y.column ? x.column < y.column : x.value < y.value;
        });
  };
  auto equal = [](const SparseRow& a, const SparseRow& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](const SparseEntry& x, const SparseEntry& y) {
                                                return x.column == y.column && x.value == y.value;
                                              });
  };
  std::sort(kept.begin(), kept.end(), less);
  kept.erase(std::unique(kept.begin(), kept.end(), equal), kept.end());
  rows = std::move(kept);
}

// Is there a combination y of the rows with y >= 1 on every open node? The
// factors are free (each the difference of two columns), so the answer does
// not depend on which basis of the invariants is given.
char CombinationCovers(Dialogue& dlg, const Rows& rows, const std::vector<bool>& open) {
  std::vector<uint32_t> rowOf(open.size(), UINT32_MAX);
  uint32_t count = 0;
  for (uint32_t c = 0; c < open.size(); ++c)
    if (open[c]) rowOf[c] = count++;
  if (count == 0) return 'Y';
  if (rows.empty()) return 'N';
  const uint32_t lambdas = 2 * static_cast<uint32_t>(rows.size());
  std::vector<SparseRow> entries(count);
  for (uint32_t i = 0; i < rows.size(); ++i)
    for (const SparseEntry& e : rows[i]) {
      SparseRow& t = entries[rowOf[e.column]];
      t.push_back({2 * i + 1, e.value});
      t.push_back({2 * i + 2, -e.value});
    }
  SimplexTableau tableau;
  tableau.columns = lambdas + 2 * count;
  for (uint32_t k = 0; k < count; ++k) {
    SparseRow row{{0, Rational(1)}};
    row.insert(row.end(), entries[k].begin(), entries[k].end());
    row.push_back({lambdas + 1 + k, Rational(-1)});
    row.push_back({lambdas + count + 1 + k, Rational(1)});
    tableau.AddRow(lambdas + count + 1 + k, std::move(row), true);
  }
  switch (Simplex(dlg, tableau)) {
    case SimplexResult::Feasible:
      return 'Y';
    case SimplexResult::Infeasible:
      return 'N';
    case SimplexResult::NoSpace:
      throw std::bad_alloc();
    default:
      return '?';
  }
}

// The rows fall apart into groups that share no open node; each group is
// decided on its own, so that a union of nets gives small tableaus.
char CoverGroups(Dialogue& dlg, const Rows& rows, const std::vector<bool>& open) {
  std::vector<uint32_t> parent(rows.size());
  for (uint32_t r = 0; r < rows.size(); ++r) parent[r] = r;
  auto find = [&](uint32_t r) {
    while (parent[r] != r) r = parent[r] = parent[parent[r]];
    return r;
  };
  std::vector<uint32_t> firstRow(open.size(), UINT32_MAX);
  for (uint32_t r = 0; r < rows.size(); ++r)
    for (const SparseEntry& e : rows[r]) {
      uint32_t& f = firstRow[e.column];
      if (f == UINT32_MAX)
        f = r;
      else
        parent[find(r)] = find(f);
    }
  std::vector<std::vector<uint32_t>> groups(rows.size());
  for (uint32_t r = 0; r < rows.size(); ++r) groups[find(r)].push_back(r);
  // Open nodes in no row cannot be covered.
  for (uint32_t c = 0; c < open.size(); ++c)
    if (open[c] && firstRow[c] == UINT32_MAX) return 'N';
  for (const std::vector<uint32_t>& group : groups) {
    if (group.empty()) continue;
    Rows part;
    std::vector<bool> partOpen(open.size(), false);
    for (uint32_t r : group) {
      part.push_back(rows[r]);
      for (const SparseEntry& e : rows[r]) partOpen[e.column] = true;
    }
    const char verdict = CombinationCovers(dlg, part, partOpen);
    if (verdict != 'Y') return verdict;
  }
  return 'Y';
}

}  // namespace

char DecideCoverage(Dialogue& dlg, const InvariantSet& set, std::optional<SparseRow>& covering) {
  const std::size_t nodeCount = set.nodes.size();
  Rows rows;
  for (const Invariant& inv : set.invariants) rows.push_back(inv.entries);
  if (SomeNodeUncovered(rows, nodeCount, false)) return 'N';
  SparseRow sum = SumOf(rows, nodeCount);
  if (PositiveEverywhere(sum, nodeCount)) {
    covering = std::move(sum);
    return 'Y';
  }
  if (ReducedForm(rows, nodeCount)) {
    if (SomeNodeUncovered(rows, nodeCount, true)) return 'N';
    sum = SumOf(rows, nodeCount);
    if (PositiveEverywhere(sum, nodeCount)) {
      covering = std::move(sum);
      return 'Y';
    }
  }
  std::vector<bool> open(nodeCount, true);
  DropCovered(rows, open);
  return CoverGroups(dlg, rows, open);
}

}  // namespace tirm
