#pragma once
// Place- and transition-invariants of the underlying place/transition net
// (signal arcs, condition arcs and times ignored): the incidence matrix, the
// canonical integer basis, the coverage by semipositive invariants, the
// three output formats and the non-reachability test of markings.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "analysis/InvariantBasis.h"
#include "net/Net.h"

namespace tirm {

struct Session;
class Dialogue;
struct NetOptions;

struct Invariant {
  uint32_t number = 0;  // from 1 in order of computation
  SparseRow entries;    // by column of InvariantSet::nodes, ascending
  bool semipositive = false;
};

struct InvariantSet {
  bool ofPlaces = true;
  // Every node of the kind in list order; entries refer to these indices.
  std::vector<Node*> nodes;
  std::vector<Invariant> invariants;
  uint32_t rank = 0;  // of the incidence matrix
};

// The row of a node in the incidence matrix: entry (p, t) = W(t, p) -
// W(p, t) for the nodes of the other kind at column columnOf[number]
// (UINT32_MAX: left out), zeros removed.
SparseRow IncidenceRow(const Node* node, const std::vector<uint32_t>& columnOf,
                       bool rowIsTransition);

// The incidence matrix: for place-invariants one row per transition over
// all places, for transition-invariants one row per place with arcs over
// the transitions; entry (p, t) is W(t, p) - W(p, t), zeros left out.
// Matrix column k stands for nodes[columnNodes[k]]. Throws std::bad_alloc.
SparseMatrix IncidenceMatrix(const Net& net, bool ofPlaces, const std::vector<Node*>& nodes,
                             std::vector<Node*>& rowNodes, std::vector<uint32_t>& columnNodes);

// The basis of set.nodes (set.ofPlaces) from their incidence matrix.
void BasisFromMatrix(InvariantSet& set, SparseMatrix matrix,
                     const std::vector<uint32_t>& columnNodes, const StopTest& stop = {});
// The basis: one invariant per free column, then for transition-invariants
// a unit invariant for every transition without arcs. Throws std::bad_alloc.
InvariantSet ComputeInvariants(const Net& net, bool ofPlaces);

// The coverage decision (no output): 'Y', 'N', or '?' after an interrupt;
// covering receives the covering invariant when the answer came from a sum
// of invariants. Throws std::bad_alloc.
char DecideCoverage(Dialogue& dlg, const InvariantSet& set, std::optional<SparseRow>& covering);

// Output (current output).
void WriteIncidenceMatrix(Session& session, const InvariantSet& set, const SparseMatrix& matrix,
                          const std::vector<Node*>& rowNodes,
                          const std::vector<uint32_t>& columnNodes);
void WriteInvariants(Session& session, const InvariantSet& set, char format);
void WriteCoveringInvariant(Session& session, const InvariantSet& set, const SparseRow& covering);

// Menu entry I of the analysis menu.
void InvariantsMenu(Session& session);

}  // namespace tirm
