// Phase one of the simplex method on sparse rational rows.
#include "analysis/Simplex.h"

#include <algorithm>
#include <new>

#include "shell/Dialogue.h"

namespace tirm {

namespace {

// Stands for every entry that is not stored, so that EntryAt can return a reference in either
// case.
const Rational kZero;

// Rows must be sorted by ascending column. The result is the position where the column is or would
// be, possibly the end, so callers compare the column themselves.
std::size_t Find(const SparseRow& row, uint32_t column) {
  auto it = std::lower_bound(row.begin(), row.end(), column,
                             [](const SparseEntry& e, uint32_t c) { return e.column < c; });
  return static_cast<std::size_t>(it - row.begin());
}

void Erase(SparseRow& row, uint32_t column) {
  const std::size_t k = Find(row, column);
  if (k < row.size() && row[k].column == column) row.erase(row.begin() + static_cast<long>(k));
}

// Drives the sum of the artificial variables down to 0 by pivoting on the caller's tableau in
// place. Column 0 of each row holds the right-hand side, and in the objective it holds minus the
// sum still left.
class PhaseOne {
 public:
  PhaseOne(Dialogue& dlg, SimplexTableau& t) : dlg_(dlg), t_(t) {}

  SimplexResult Run() {
    dlg_.TermText("eliminated columns:");
    dlg_.CounterClear();
    const SimplexResult result = Loop();
    dlg_.TermLn();
    return result;
  }

 private:
  // Minus the sum of the rows whose basic variable is artificial; kept up to
  // date by the same eliminations as the rows, which gives the same row as
  // summing again before every pivot.
  void InitialObjective() {
    for (const SimplexRow& row : t_.rows) {
      if (!NodeSetHas(t_.artificial, row.basic)) continue;
      objective_ = CombineRows(objective_, Rational(1), row.entries, Rational(1));
    }
    // Without their columns in the objective, artificial variables cannot be chosen to enter the
    // basis.
    for (uint32_t a : t_.artificial) Erase(objective_, a);
  }

  SimplexResult Loop() {
    InitialObjective();
    for (;;) {
      // Column 0 comes first in a sorted row, so its absence means that the remaining sum is 0 and
      // a solution is found.
      if (objective_.empty() || objective_.front().column != 0) return SimplexResult::Feasible;
      const uint32_t entering = EnteringColumn();
      // No column can lower the sum further. If artificial variables are still basic at this
      // point, the system has no solution.
      if (entering == 0)
        return t_.artificial.Empty() ? SimplexResult::Feasible : SimplexResult::Infeasible;
      // Asked between pivots, so an interrupted run leaves the tableau with whole eliminations
      // only.
      if (dlg_.UserInterrupt()) return SimplexResult::Aborted;
      const std::size_t leaving = LeavingRow(entering);
      if (leaving == t_.rows.size()) {
        dlg_.TermText("no pivot element found", true);
        return SimplexResult::Aborted;
      }
      Pivot(leaving, entering);
    }
  }

  uint32_t EnteringColumn() const {
    const Rational* best = nullptr;
    uint32_t column = 0;
    for (const SparseEntry& e : objective_) {
      if (e.column == 0 || e.value.Sign() >= 0) continue;
      // Takes the most negative coefficient, and on a tie the later column: with -2, -5 and -5 in
      // columns 3, 4 and 7 it picks 7. The result 0 means none, as column 0 is never a candidate.
      if (best == nullptr || e.value <= *best) {
        best = &e.value;
        column = e.column;
      }
    }
    return column;
  }

  std::size_t LeavingRow(uint32_t entering) const {
    std::size_t chosen = t_.rows.size();
    Rational bestRatio;
    for (std::size_t r = 0; r < t_.rows.size(); ++r) {
      const Rational& a = EntryAt(t_.rows[r].entries, entering);
      if (a.Sign() <= 0) continue;
      Rational ratio = EntryAt(t_.rows[r].entries, 0) / a;
      // The smallest ratio keeps all right-hand sides non-negative after the pivot, and on a tie
      // the earlier row stays. Right-hand sides 6 and 4 with entries 2 and 4 give 3 and 1, so the
      // second row leaves.
      if (chosen == t_.rows.size() || ratio < bestRatio) {
        chosen = r;
        bestRatio = std::move(ratio);
      }
    }
    return chosen;
  }

  void Pivot(std::size_t r, uint32_t entering) {
    SimplexRow& pivot = t_.rows[r];
    // A copy, not a reference: the division below overwrites this very entry, and the rest of the
    // row would then be divided by 1.
    const Rational a = EntryAt(pivot.entries, entering);
    if (!a.IsOne())
      for (SparseEntry& e : pivot.entries) e.value = e.value / a;
    const uint32_t old = pivot.basic;
    NodeSetExcl(t_.basic, old);
    NodeSetIncl(t_.basic, entering);
    pivot.basic = entering;
    for (std::size_t k = 0; k < t_.rows.size(); ++k) {
      if (k == r) continue;
      SparseRow& row = t_.rows[k].entries;
      const Rational f = EntryAt(row, entering);
      if (!f.IsZero()) row = CombineRows(row, Rational(1), t_.rows[r].entries, f);
    }
    const Rational f = EntryAt(objective_, entering);
    if (!f.IsZero()) objective_ = CombineRows(objective_, Rational(1), t_.rows[r].entries, f);
    // An artificial variable that has left is not needed again. Its column is removed everywhere,
    // so it cannot come back through a later pivot.
    if (NodeSetHas(t_.artificial, old)) {
      NodeSetExcl(t_.artificial, old);
      dlg_.CounterTick(true);
      for (SimplexRow& row : t_.rows) Erase(row.entries, old);
      Erase(objective_, old);
    }
  }

  Dialogue& dlg_;
  SimplexTableau& t_;
  SparseRow objective_;
};

}  // namespace

// The reference points into the row or to the shared zero, so it must not be used after the row
// has changed.
const Rational& EntryAt(const SparseRow& row, uint32_t column) {
  const std::size_t k = Find(row, column);
  return k < row.size() && row[k].column == column ? row[k].value : kZero;
}

void SimplexTableau::AddRow(uint32_t basicColumn, SparseRow entries, bool isArtificial) {
  rows.push_back({basicColumn, std::move(entries)});
  NodeSetIncl(basic, basicColumn);
  if (isArtificial) NodeSetIncl(artificial, basicColumn);
}

// A basic variable has coefficient 1 in its own row, so the right-hand side is its value. A column
// that is not basic has value 0.
Rational SimplexTableau::Value(uint32_t column) const {
  for (const SimplexRow& row : rows)
    if (row.basic == column) return EntryAt(row.entries, 0);
  return Rational();
}

SimplexResult Simplex(Dialogue& dlg, SimplexTableau& tableau) {
  try {
    return PhaseOne(dlg, tableau).Run();
  } catch (const std::bad_alloc&) {
    // The exception skipped the line end in Run, so it is written here. The tableau may be left in
    // the middle of a pivot and holds no usable result.
    dlg.TermLn();
    return SimplexResult::NoSpace;
  }
}

}  // namespace tirm
