#pragma once
// The report after the construction of a reachability graph: statistics,
// capacities, unboundedness, dead and bad states, the conclusions and the
// property settings that follow from them.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tirm {

struct Session;
class Dialogue;
class FiringContext;
class ComputedGraph;

void WriteGraphReport(Session& session, FiringContext& firing, ComputedGraph& graph);

// The digits of value plus one.
uint32_t ColumnWidth(uint32_t value);

}  // namespace tirm
