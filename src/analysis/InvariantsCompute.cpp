// The incidence matrix and the invariant basis.
#include <algorithm>
#include <map>
#include <new>

#include "analysis/Invariants.h"
#include "shell/Dialogue.h"

namespace tirm {

namespace {

bool HasArcs(const Node* n) {
  return n->PreCount() > 0 || n->PostCount() > 0;
}

}  // namespace

// Through the node's own bags: a transition's pre-arcs come from places, a
// place's pre-arcs from transitions.
SparseRow IncidenceRow(const Node* node, const std::vector<uint32_t>& columnOf,
                       bool rowIsTransition) {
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
  for (Node* other : net.Nodes(!ofPlaces)) {
    if (!HasArcs(other)) continue;
    rowNodes.push_back(other);
    m.rows.push_back(IncidenceRow(other, columnOf, ofPlaces));
  }
  return m;
}

void BasisFromMatrix(InvariantSet& set, SparseMatrix matrix,
                     const std::vector<uint32_t>& columnNodes, const StopTest& stop) {
  const EchelonForm echelon = EchelonOf(std::move(matrix), stop);
  set.rank = echelon.Rank();
  for (SparseRow& v : KernelBasis(echelon, stop)) {
    for (SparseEntry& e : v) e.column = columnNodes[e.column];
    set.invariants.push_back({0, std::move(v), false});
  }
  if (!set.ofPlaces)
    for (uint32_t i = 0; i < set.nodes.size(); ++i)
      if (!HasArcs(set.nodes[i])) set.invariants.push_back({0, SparseRow{{i, Rational(1)}}, false});
  for (std::size_t k = 0; k < set.invariants.size(); ++k) {
    set.invariants[k].number = static_cast<uint32_t>(k + 1);
    set.invariants[k].semipositive = AllPositive(set.invariants[k].entries);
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

}  // namespace tirm
