// Sparse integer elimination and the canonical kernel basis.
#include "analysis/InvariantBasis.h"

#include <algorithm>
#include <queue>

namespace tirm {

// Computes row * a - other * b by merging. Both rows must have ascending columns, and so has the
// result. With {0:6, 2:1} times 2 and {0:4, 1:5} times 3, column 0 gives 12 - 12 and is dropped,
// leaving {1:-15, 2:2}.
SparseRow CombineRows(const SparseRow& row, const Rational& a, const SparseRow& other,
                      const Rational& b) {
  SparseRow result;
  result.reserve(row.size() + other.size());
  std::size_t i = 0, j = 0;
  const Rational zero;
  while (i < row.size() || j < other.size()) {
    uint32_t column;
    Rational value;
    if (j == other.size() || (i < row.size() && row[i].column < other[j].column)) {
      column = row[i].column;
      value = row[i++].value * a;
    } else if (i == row.size() || other[j].column < row[i].column) {
      column = other[j].column;
      value = MulSub(zero, zero, other[j++].value, b);
    } else {
      column = row[i].column;
      value = MulSub(row[i].value, a, other[j].value, b);
      ++i;
      ++j;
    }
    // Zeros are never stored, so the first entry of a result is its true leading column, on which
    // EchelonOf relies.
    if (!value.IsZero()) result.push_back({column, std::move(value)});
  }
  return result;
}

// Divides by the greatest common divisor to keep the numbers small during elimination: 4, -6, 10
// becomes 2, -3, 5. The divisor is taken as positive, so signs stay. The search ends early once it
// reaches 1.
void NormaliseRow(SparseRow& row) {
  if (row.empty()) return;
  Rational g = row[0].value.Abs();
  for (std::size_t i = 1; i < row.size() && !g.IsOne(); ++i) g = IntegerGcd(g, row[i].value);
  if (g.IsOne()) return;
  for (SparseEntry& e : row) e.value = ExactQuotient(e.value, g);
}

// Looks at stored entries only: columns missing from the row don't count, and an empty row passes.
bool AllPositive(const SparseRow& row) {
  return std::all_of(row.begin(), row.end(),
                     [](const SparseEntry& e) { return e.value.Sign() > 0; });
}

namespace {

// Dense nets make long eliminations: the user may stop them.
void Poll(const StopTest& stop, uint32_t step) {
  if (stop && step % 64 == 0 && stop()) throw BasisInterrupted{};
}

// Among the rows whose first entry lies in one column, the shortest becomes
// the pivot: the basis does not depend on the choice, and short pivots keep
// the fill small.
std::size_t ShortestRow(const std::vector<SparseRow>& rows, const std::vector<uint32_t>& bucket) {
  std::size_t best = 0;
  for (std::size_t k = 1; k < bucket.size(); ++k)
    if (rows[bucket[k]].size() < rows[bucket[best]].size()) best = k;
  return best;
}

}  // namespace

// Takes the matrix by value because its rows are changed and moved out. Rows are grouped by
// leading column, and each column gets one pivot row or is recorded as free, leaving its pivotRow
// empty.
EchelonForm EchelonOf(SparseMatrix matrix, const StopTest& stop) {
  EchelonForm form;
  form.columns = matrix.columns;
  form.pivotRow.resize(matrix.columns);
  std::vector<SparseRow>& rows = matrix.rows;
  std::vector<std::vector<uint32_t>> byLead(matrix.columns);
  for (uint32_t r = 0; r < rows.size(); ++r) {
    NormaliseRow(rows[r]);
    if (!rows[r].empty()) byLead[rows[r].front().column].push_back(r);
  }
  for (uint32_t c = 0; c < matrix.columns; ++c) {
    Poll(stop, c);
    // Rows reduced below have a leading column greater than c, so they always go to a later bucket
    // and this one can be emptied.
    std::vector<uint32_t> bucket = std::move(byLead[c]);
    if (bucket.empty()) {
      form.freeColumns.push_back(c);
      continue;
    }
    const std::size_t chosen = ShortestRow(rows, bucket);
    const SparseRow& pivot = rows[bucket[chosen]];
    const Rational& p = pivot.front().value;
    for (std::size_t k = 0; k < bucket.size(); ++k) {
      if (k == chosen) continue;
      SparseRow& row = rows[bucket[k]];
      const Rational& q = row.front().value;
      const Rational g = IntegerGcd(p, q);
      // The factors make the leading entries cancel without fractions. For p = 4 and q = 6 the
      // divisor is 2, so the row is doubled and three times the pivot subtracted: 12 - 12 = 0.
      row = CombineRows(row, ExactQuotient(p, g), pivot, ExactQuotient(q, g));
      NormaliseRow(row);
      if (!row.empty()) byLead[row.front().column].push_back(bucket[k]);
    }
    // Only now may the pivot be moved away, since the loop above reads it through references.
    form.pivotRow[c] = std::move(rows[bucket[chosen]]);
    for (std::size_t k = 0; k < bucket.size(); ++k)
      if (k != chosen && rows[bucket[k]].empty()) SparseRow().swap(rows[bucket[k]]);
  }
  return form;
}

namespace {

// Back substitution for one free column at a time, touching only the pivot
// rows that meet a column with a non-zero value: the pivot columns are
// solved from the last to the first through a heap.
class BackSubstitution {
 public:
  explicit BackSubstitution(const EchelonForm& form)
      : form_(form), users_(form.columns), value_(form.columns), stamp_(form.columns, 0) {
    for (uint32_t c = 0; c < form.columns; ++c) {
      const SparseRow& row = form.pivotRow[c];
      // Starts at 1 because entry 0 is the pivot itself, the value being solved for.
      for (std::size_t k = 1; k < row.size(); ++k) users_[row[k].column].push_back(c);
    }
  }

  // Sets the chosen free column to 1 and the other free columns to 0, then solves for the pivots.
  // With pivot row {0:2, 2:4} and free column 2, column 0 gets -4 / 2 = -2.
  SparseRow Vector(uint32_t freeColumn) {
    // A new round makes all values of earlier vectors stale without clearing the arrays; a value
    // counts only if its stamp equals the round.
    ++round_;
    std::vector<uint32_t> support{freeColumn};
    value_[freeColumn] = Rational(1);
    stamp_[freeColumn] = round_;
    std::priority_queue<uint32_t> pending;
    Notify(freeColumn, pending);
    while (!pending.empty()) {
      // The largest column comes first. A pivot row refers only to columns to its right, so all
      // values it needs are final by now.
      const uint32_t c = pending.top();
      pending.pop();
      const SparseRow& row = form_.pivotRow[c];
      Rational sum;
      for (std::size_t k = 1; k < row.size(); ++k) {
        const uint32_t j = row[k].column;
        if (stamp_[j] == round_ && !value_[j].IsZero()) sum += row[k].value * value_[j];
      }
      value_[c] = -sum / row.front().value;
      // A zero changes no other row, so it is neither stored nor passed on.
      if (value_[c].IsZero()) continue;
      support.push_back(c);
      Notify(c, pending);
    }
    return Primitive(support);
  }

 private:
  void Notify(uint32_t column, std::priority_queue<uint32_t>& pending) {
    for (uint32_t c : users_[column]) {
      // The stamp is set on pushing, so a column waits in the heap at most once, however many of
      // its entries are non-zero.
      if (stamp_[c] == round_) continue;
      stamp_[c] = round_;
      value_[c] = Rational();
      pending.push(c);
    }
  }

  // The values scaled to coprime integers with a positive first entry.
  SparseRow Primitive(std::vector<uint32_t>& support) {
    std::sort(support.begin(), support.end());
    mpz_class lcm = 1;
    for (uint32_t c : support)
      if (!value_[c].IsInteger())
        mpz_lcm(lcm.get_mpz_t(), lcm.get_mpz_t(), value_[c].Denominator().get_mpz_t());
    // Multiplying by the least common denominator clears the fractions: -3/2, 5/6, 1 becomes -9,
    // 5, 6, and the sign change below turns it into 9, -5, -6. The row is never empty, since the
    // free column has the value 1.
    const Rational scale = Rational::FromMpz(lcm);
    SparseRow row;
    row.reserve(support.size());
    for (uint32_t c : support) row.push_back({c, value_[c] * scale});
    NormaliseRow(row);
    if (row.front().value.Sign() < 0)
      for (SparseEntry& e : row) e.value = -e.value;
    return row;
  }

  const EchelonForm& form_;
  std::vector<std::vector<uint32_t>> users_;  // pivot columns whose row meets a column
  std::vector<Rational> value_;
  std::vector<uint32_t> stamp_;
  uint32_t round_ = 0;
};

}  // namespace

// Yields one vector per free column, in ascending order of these columns; without free columns the
// basis is empty. A stop request leaves by exception, so no partial basis is returned.
std::vector<SparseRow> KernelBasis(const EchelonForm& echelon, const StopTest& stop) {
  std::vector<SparseRow> basis;
  basis.reserve(echelon.freeColumns.size());
  BackSubstitution solver(echelon);
  for (uint32_t f : echelon.freeColumns) {
    Poll(stop, static_cast<uint32_t>(basis.size()));
    basis.push_back(solver.Vector(f));
  }
  return basis;
}

}  // namespace tirm
