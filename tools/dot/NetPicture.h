#pragma once
// The picture of a net in Graphviz DOT: places as circles with their number,
// name and marking, transitions as boxes with number, name, priority and
// mode, arcs with their weights; condition arcs dashed with a round head,
// signal arcs bold and blue between transitions; the colours of a coloured
// node grouped in a frame; a legend.

#include <string>

#include "net/Net.h"

namespace tirm::dot {

std::string NetPicture(const Net& net);

}  // namespace tirm::dot
