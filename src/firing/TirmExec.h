#pragma once
// The token game: the states of the net played step by step at the terminal,
// each state also written to the current output.

#include <cstdint>
#include <span>
#include <vector>

namespace tirm {

class Dialogue;
class FiringContext;
class Net;
struct NetOptions;

// The whole firing dialogue on the net; the net's marking and clock positions
// are those from before the session when it returns.
void FireSession(Dialogue& dlg, NetOptions& options, Net& net, FiringContext& firing);

// The place table of a state: header " PL:" with the place numbers, row
// " MA" with the token loads and, when clocks are given, row " CP" with the
// clock positions, each column in width; to the current output.
void WritePlaceTable(Dialogue& dlg, std::span<const uint32_t> placeNumbers,
                     std::span<const uint32_t> marking, std::span<const uint32_t> clocks,
                     uint32_t width);

}  // namespace tirm
