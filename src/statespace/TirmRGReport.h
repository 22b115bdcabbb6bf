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

// A set of numbers: a line end, five blanks, then each number right-aligned
// in width and followed by ',', lines broken before the line length.
void WriteNumberSet(Dialogue& dlg, std::span<const uint32_t> numbers, uint32_t width);
// Node numbers with their names (when names is true and a name is given).
void WriteNodeNumbers(Dialogue& dlg, std::span<const uint32_t> numbers,
                      const std::vector<std::string>& names, bool withNames, uint32_t width);
// The digits of value plus one.
uint32_t ColumnWidth(uint32_t value);

}  // namespace tirm
