#pragma once
// Terminal input of nets node by node, the node selection dialogue and the
// information display of the net.

#include <cstdint>

#include "netio/TirmOpts.h"
#include "shell/ReadWrite.h"

namespace tirm {

class Net;

// Colour index returned by AskNode when the user answered A: all colours.
inline constexpr uint32_t AllColours = 0xFFFFFFFFu;

// The result of AskNode. With black tokens aggregate is 0; with coloured
// tokens it is the coloured node's number and node the chosen member (NoNode
// when no colour was asked for). When nothing was chosen node and aggregate
// are NoNode and colour is 0 (answer Q) or AllColours (answer A).
struct NodeChoice {
  uint32_t aggregate = NoNode;
  uint32_t node = NoNode;
  uint32_t colour = 0;
  bool Found() const { return aggregate != NoNode || node != NoNode; }
};

// Lets the user choose a place or transition (a coloured one with coloured
// tokens, and then one of its colours when withColour is set) by number.
NodeChoice AskNode(Dialogue& dlg, Net& net, const NetOptions& options, bool isPlace,
                   bool withColour);

// Enters one place or transition with its arcs. Returns true when the user
// ended the input instead of giving a number (the section flag of the net
// reader).
bool InputNode(Dialogue& dlg, Net& net, bool isPlace);

// Enters a whole signal-event system at the terminal.
void InputSESystem(Dialogue& dlg, Net& net, const NetOptions& options);

// The information menu; returns the key that left it ('Q' or '@').
char NetInfoMenu(Dialogue& dlg, Net& net, const NetOptions& options);

// Net number, name, node counts and number ranges, to the current output.
void ShowNetInfo(Dialogue& dlg, Net& net, const NetOptions& options);

// Node details on the terminal, all nodes or selected ones; thenOffer offers
// the places after the transitions.
void ShowNodeInfo(Dialogue& dlg, Net& net, const NetOptions& options, bool isPlace, bool thenOffer,
                  bool select);

}  // namespace tirm
