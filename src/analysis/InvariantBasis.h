#pragma once
// The integer kernel of a sparse integer matrix, in its canonical basis: for
// every free column of the echelon form (ascending), the primitive integer
// vector that is non-zero there and 0 at every other free column, with a
// positive first non-zero entry. Rows are eliminated sparsely and kept
// gcd-normalised, so that entries stay small.

#include <cstdint>
#include <functional>
#include <vector>

#include "analysis/Rational.h"

namespace tirm {

struct SparseEntry {
  uint32_t column;
  Rational value;  // an integer in the matrix and the basis
};
// Entries in ascending column order, none of them 0.
using SparseRow = std::vector<SparseEntry>;

struct SparseMatrix {
  uint32_t columns = 0;
  std::vector<SparseRow> rows;
};

// The echelon form: the pivot row of each pivot column (its first entry lies
// in that column), empty for a free column.
struct EchelonForm {
  uint32_t columns = 0;
  std::vector<SparseRow> pivotRow;  // by column
  std::vector<uint32_t> freeColumns;
  uint32_t Rank() const { return columns - static_cast<uint32_t>(freeColumns.size()); }
};

// Asked now and then during the elimination; true stops it by throwing
// BasisInterrupted. Running out of memory surfaces as std::bad_alloc.
using StopTest = std::function<bool()>;
struct BasisInterrupted {};

EchelonForm EchelonOf(SparseMatrix matrix, const StopTest& stop = {});
// One basis vector per free column, in ascending order of the free columns.
std::vector<SparseRow> KernelBasis(const EchelonForm& echelon, const StopTest& stop = {});

// row := row * a - other * b over the union of both supports, zeros removed.
SparseRow CombineRows(const SparseRow& row, const Rational& a, const SparseRow& other,
                      const Rational& b);
// Divides the row by the gcd of its entries (integers).
void NormaliseRow(SparseRow& row);
// Every entry of the row is positive (the row holds no zeros).
bool AllPositive(const SparseRow& row);

}  // namespace tirm
