#pragma once
// PNML export: the net as a place/transition net of the PNML standard, read
// by the public tools. What P/T PNML cannot say (node numbers and exact
// names, condition and signal arcs, priorities, greediness, conjunction,
// initial clock positions, the aggregates of a coloured net, and the arc time
// intervals of a durations file) goes into
// elements <toolspecific tool="tirm">, so that importing the export gives the
// same net file again.

#include <ostream>

#include "net/Net.h"
#include "netio/ArcTimes.h"

namespace tirm::pnml {

// With times, the arcs from places to transitions carry their intervals.
void ExportPnml(const Net& net, std::ostream& out, const ArcTimeTable* times = nullptr);

}  // namespace tirm::pnml
