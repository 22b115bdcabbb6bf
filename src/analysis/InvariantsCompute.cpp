// The incidence matrix, the invariant basis and the coverage decision.
#include <algorithm>
#include <map>
#include <new>

#include "analysis/Invariants.h"
#include "analysis/Simplex.h"
#include "shell/Dialogue.h"

namespace tirm {

namespace {

bool HasArcs(const Node* n) {
  return n->PreCount() > 0 || n->PostCount() > 0;
}

// Entry (p, t) of the row of node: W(t, p) - W(p, t). Through the node's own
// bags: a transition's pre-arcs come from places, a place's pre-arcs from
// transitions.
SparseRow RowOf(const Node* node, const std::vector<uint32_t>& columnOf, bool rowIsTransition) {
  std::map<uint32_t, int64_t> sum;
  const int64_t intoPlace = rowIsTransition ? 1 : -1;
  for (const BagCell& c : node->preArcs) {
    const uint32_t col = columnOf[c.node->number];
    if (col != UINT32_MAX) sum[col] -= intoPlace * static_cast<int64_t>(c.count);
  }
  for (const BagCell& c : node->postArcs) {
    const uint32_t col = columnOf[c.node->number];
    if (col != UINT32_MAX) sum[col] += intoPlace * static_cast<int64_t>(c.count);
  }
  SparseRow row;
  for (const auto& [col, value] : sum)
    if (value != 0) row.push_back({col, Rational(value)});
  return row;
}

bool IsSemipositive(const SparseRow& row) {
  return std::all_of(row.begin(), row.end(),
                     [](const SparseEntry& e) { return e.value.Sign() > 0; });
}

}  // namespace

SparseMatrix IncidenceMatrix(const Net& net, bool ofPlaces, const std::vector<Node*>& nodes,
                             std::vector<Node*>& rowNodes, std::vector<uint32_t>& columnNodes) {
  // Columns: every place for place-invariants, the transitions with arcs for
  // transition-invariants; rows: the nodes of the other kind with arcs.
  std::vector<uint32_t> columnOf(net.LargestNumber(ofPlaces) + 1, UINT32_MAX);
  SparseMatrix m;
  for (uint32_t i = 0; i < nodes.size(); ++i) {
    if (!ofPlaces && !HasArcs(nodes[i])) continue;
    columnOf[nodes[i]->number] = m.columns++;
    columnNodes.push_back(i);
  }
  // Matrix columns are renumbered to the column's position; map back later.
  for (const Node* other : net.Nodes(!ofPlaces)) {
    if (!HasArcs(other)) continue;
    rowNodes.push_back(const_cast<Node*>(other));
    m.rows.push_back(RowOf(other, columnOf, ofPlaces));
  }
  return m;
}

void BasisFromMatrix(InvariantSet& set, SparseMatrix matrix,
                     const std::vector<uint32_t>& columnNodes) {
  const EchelonForm echelon = EchelonOf(std::move(matrix));
  set.rank = echelon.Rank();
  for (SparseRow& v : KernelBasis(echelon)) {
    for (SparseEntry& e : v) e.column = columnNodes[e.column];
    set.invariants.push_back({0, std::move(v), false});
  }
  if (!set.ofPlaces)
    for (uint32_t i = 0; i < set.nodes.size(); ++i)
      if (!HasArcs(set.nodes[i])) set.invariants.push_back({0, SparseRow{{i, Rational(1)}}, false});
  for (std::size_t k = 0; k < set.invariants.size(); ++k) {
    set.invariants[k].number = static_cast<uint32_t>(k + 1);
    set.invariants[k].semipositive = IsSemipositive(set.invariants[k].entries);
  }
}

InvariantSet ComputeInvariants(const Net& net, bool ofPlaces) {
  InvariantSet set;
  set.ofPlaces = ofPlaces;
  for (Node* n : net.Nodes(ofPlaces)) set.nodes.push_back(n);
  std::vector<Node*> rowNodes;
  std::vector<uint32_t> columnNodes;
  SparseMatrix matrix = IncidenceMatrix(net, ofPlaces, set.nodes, rowNodes, columnNodes);
  BasisFromMatrix(set, std::move(matrix), columnNodes);
  return set;
}

// ------------------------------------------------------------ coverage

namespace {

using Rows = std::vector<SparseRow>;

// Sum of the rows per node, and whether every node is positive in it.
SparseRow SumOf(const Rows& rows) {
  SparseRow sum;
  for (const SparseRow& r : rows) sum = CombineRows(sum, Rational(1), r, Rational(-1));
  return sum;
}

bool PositiveEverywhere(const SparseRow& sum, std::size_t nodeCount) {
  return sum.size() == nodeCount && IsSemipositive(sum);
}

// Some node is 0 (or, with positiveOnly, not positive) in every row.
bool SomeNodeUncovered(const Rows& rows, std::size_t nodeCount, bool positiveOnly) {
  std::vector<bool> seen(nodeCount, false);
  for (const SparseRow& r : rows)
    for (const SparseEntry& e : r)
      if (!positiveOnly || e.value.Sign() > 0) seen[e.column] = true;
  return std::find(seen.begin(), seen.end(), false) != seen.end();
}

// Gauss-Jordan form: each row gets a pivot node (its first non-zero entry,
// made positive) that is 0 in every other row.
void ReducedForm(Rows& rows) {
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].empty()) continue;
    if (rows[i].front().value.Sign() < 0)
      for (SparseEntry& e : rows[i]) e.value = -e.value;
    const uint32_t node = rows[i].front().column;
    const Rational p = rows[i].front().value;
    for (std::size_t j = 0; j < rows.size(); ++j) {
      if (j == i || rows[j].empty() || rows[j].front().column > node ||
          rows[j].back().column < node)
        continue;
      const Rational& q = EntryAt(rows[j], node);
      if (q.IsZero()) continue;
      const Rational g = IntegerGcd(p, q);
      rows[j] = CombineRows(rows[j], ExactQuotient(p, g), rows[i], ExactQuotient(q, g));
      NormaliseRow(rows[j]);
    }
  }
  std::erase_if(rows, [](const SparseRow& r) { return r.empty(); });
}

// The rows restricted to the nodes still alive.
SparseRow Restricted(const SparseRow& row, const std::vector<bool>& alive) {
  SparseRow r;
  for (const SparseEntry& e : row)
    if (alive[e.column]) r.push_back(e);
  return r;
}

// Semipositive rows cover their positive nodes: those nodes and rows leave
// the problem, repeatedly; of rows equal on the remaining nodes one stays.
void DropCovered(Rows& rows, std::vector<bool>& alive) {
  for (bool changed = true; changed;) {
    changed = false;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      SparseRow r = Restricted(rows[i], alive);
      if (!std::all_of(r.begin(), r.end(),
                       [](const SparseEntry& e) { return e.value.Sign() >= 0; }))
        continue;
      for (const SparseEntry& e : r) alive[e.column] = false;
      rows.erase(rows.begin() + static_cast<long>(i--));
      changed = true;
    }
  }
  for (SparseRow& r : rows) r = Restricted(r, alive);
  std::sort(rows.begin(), rows.end(), [](const SparseRow& a, const SparseRow& b) {
    return std::lexicographical_compare(
        a.begin(), a.end(), b.begin(), b.end(), [](const SparseEntry& x, const SparseEntry& y) {
          return x.column != y.column ? x.column < y.column : x.value < y.value;
        });
  });
  rows.erase(std::unique(rows.begin(), rows.end(),
                         [](const SparseRow& a, const SparseRow& b) {
                           return a.size() == b.size() &&
                                  std::equal(a.begin(), a.end(), b.begin(),
                                             [](const SparseEntry& x, const SparseEntry& y) {
                                               return x.column == y.column && x.value == y.value;
                                             });
                         }),
             rows.end());
}

// Is there a combination y of the rows with y >= 1 on every alive node? The
// factors are free (each a difference of two columns), so the answer does
// not depend on which basis of the invariants is used.
char CombinationCovers(Dialogue& dlg, const Rows& rows, const std::vector<bool>& alive) {
  std::vector<uint32_t> nodes;
  for (uint32_t c = 0; c < alive.size(); ++c)
    if (alive[c]) nodes.push_back(c);
  if (nodes.empty()) return 'Y';
  if (rows.empty()) return 'N';
  std::vector<uint32_t> rowOf(alive.size(), UINT32_MAX);
  for (uint32_t k = 0; k < nodes.size(); ++k) rowOf[nodes[k]] = k;
  std::vector<SparseRow> tableRows(nodes.size());
  for (uint32_t i = 0; i < rows.size(); ++i)
    for (const SparseEntry& e : rows[i]) {
      SparseRow& t = tableRows[rowOf[e.column]];
      t.push_back({2 * i + 1, e.value});
      t.push_back({2 * i + 2, -e.value});
    }
  const uint32_t lambdas = 2 * static_cast<uint32_t>(rows.size());
  const uint32_t count = static_cast<uint32_t>(nodes.size());
  SimplexTableau tableau;
  tableau.columns = lambdas + 2 * count;
  for (uint32_t k = 0; k < count; ++k) {
    SparseRow row{{0, Rational(1)}};
    row.insert(row.end(), tableRows[k].begin(), tableRows[k].end());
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

}  // namespace

char DecideCoverage(Dialogue& dlg, const InvariantSet& set, std::optional<SparseRow>& covering) {
  const std::size_t nodeCount = set.nodes.size();
  Rows rows;
  for (const Invariant& inv : set.invariants) rows.push_back(inv.entries);
  if (SomeNodeUncovered(rows, nodeCount, false)) return 'N';
  SparseRow sum = SumOf(rows);
  if (PositiveEverywhere(sum, nodeCount)) {
    covering = std::move(sum);
    return 'Y';
  }
  ReducedForm(rows);
  if (SomeNodeUncovered(rows, nodeCount, true)) return 'N';
  sum = SumOf(rows);
  if (PositiveEverywhere(sum, nodeCount)) {
    covering = std::move(sum);
    return 'Y';
  }
  std::vector<bool> alive(nodeCount, true);
  DropCovered(rows, alive);
  return CombinationCovers(dlg, rows, alive);
}

}  // namespace tirm
