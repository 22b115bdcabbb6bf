#pragma once
// Menu entry N: proving a (partial) marking unreachable in the underlying
// place/transition net, first by a marked trap that the target empties, then
// by the state equation m = m0 + C x having no non-negative solution.

#include <cstdint>
#include <vector>

#include "analysis/Simplex.h"
#include "net/NodeContainers.h"

namespace tirm {

struct Session;
class Net;

// The largest trap among the fixed places whose target lies below the
// smallest weight of their input arcs (1 without any); true when it holds a
// place marked initially with at least that weight, so that the target is
// not reachable. target is indexed by place number.
bool TrapViolated(const Net& net, const std::vector<uint32_t>& target, const NodeSet& fixed);

// The tableau of the state equation: columns 1..T the transitions (list
// order), then a slack column per place that is not fixed, then an
// artificial column per place, the basic variable of its row.
SimplexTableau StateEquationTableau(const Net& net, const std::vector<uint32_t>& target,
                                    const NodeSet& fixed);

// The test proper, with its messages; true when it decided.
bool NonReachabilityTest(Session& session, const std::vector<uint32_t>& target,
                         const NodeSet& fixed);

// The menu entry: the target is asked for, then NonReachabilityTest.
void PartialMarkingTest(Session& session);

}  // namespace tirm
