#pragma once
// The token game: the states of the net played step by step at the terminal,
// each state also written to the current output.

namespace tirm {

class Dialogue;
class FiringContext;
class Net;
struct NetOptions;

// The whole firing dialogue on the net; the net's marking and clock positions
// are those from before the session when it returns.
void FireSession(Dialogue& dlg, NetOptions& options, Net& net, FiringContext& firing);

}  // namespace tirm
