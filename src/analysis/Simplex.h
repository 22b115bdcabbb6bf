#pragma once
// Phase one of the simplex method over exact rationals, on sparse rows: is
// there a non-negative solution of the rows' equations? Shared by the state
// equation, the coverage decision of the invariants and the structural
// boundedness.

#include <cstdint>
#include <vector>

#include "analysis/InvariantBasis.h"
#include "net/NodeContainers.h"

namespace tirm {

class Dialogue;

struct SimplexRow {
  uint32_t basic = 0;  // the column of the row's basic variable
  SparseRow entries;   // column 0 is the right-hand side, then columns 1..n
};

struct SimplexTableau {
  uint32_t columns = 0;  // n
  std::vector<SimplexRow> rows;
  NodeSet basic;       // the basic columns
  NodeSet artificial;  // the artificial columns still in the basis

  // A row with its basic variable; artificial marks that column artificial.
  void AddRow(uint32_t basic, SparseRow entries, bool isArtificial);
  // The value of a column in the current basic solution (0 when not basic).
  Rational Value(uint32_t column) const;
};

enum class SimplexResult { Feasible, Infeasible, Aborted, NoSpace };

// The entry of a row at a column (0 when there is none).
const Rational& EntryAt(const SparseRow& row, uint32_t column);

// Entering column: the most negative objective entry, the higher column on
// ties; leaving row: the smallest ratio, the first row on ties. The counter
// "eliminated columns:" on the terminal advances each time an artificial
// variable leaves the basis; an interrupt or a missing pivot ("no pivot
// element found") aborts.
SimplexResult Simplex(Dialogue& dlg, SimplexTableau& tableau);

}  // namespace tirm
