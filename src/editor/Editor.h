#pragma once
// What every editor operation works on: the dialogue, the net and the
// options, with the editor's view of the net (with coloured tokens only the
// coloured places and transitions count as the net's nodes).

#include <cstdint>
#include <string_view>

#include "net/Net.h"
#include "netio/NetInput.h"
#include "netio/Options.h"
#include "shell/Dialogue.h"

namespace tirm {

struct Editor {
  Dialogue& dlg;
  Net& net;
  const NetOptions& options;

  bool Coloured() const { return options.Coloured(); }
  bool HasPlaces() const {
    return Coloured() ? net.ColouredPlaceCount() > 0 : net.PlaceCount() > 0;
  }
  bool HasTransitions() const {
    return Coloured() ? net.ColouredTransitionCount() > 0 : net.TransitionCount() > 0;
  }
  bool Empty() const { return !HasPlaces() && !HasTransitions(); }
  // The net file category of the token type.
  uint32_t NetCode() const;

  // AskNode with the editor's net and options.
  NodeChoice Pick(bool isPlace, bool withColour) const {
    return AskNode(dlg, net, options, isPlace, withColour);
  }
  // The node chosen: with black tokens a node, with coloured tokens one
  // colour of a coloured node; null when none was chosen.
  Node* PickNode(bool isPlace) const { return Pick(isPlace, Coloured()).nodeRef; }
};

// "Place " or "Transition ": the node-kind prefix of the editor's result lines.
std::string_view KindPrefix(bool isPlace);

// The number of a node as the result lines show it: with black tokens the
// node's number, with coloured tokens the coloured node's number, ';' and the
// colour's position.
void OutNodeRef(Dialogue& dlg, const Node& node, bool coloured, bool toTerminal);

// The guard answer for an operation that needs places and transitions;
// true when both are present.
bool NeedsPlacesAndTransitions(const Editor& ed);

// Asks for a number until one is given; Enter gives fallback (and shows it).
// False when the user answered Q (or the input ended).
bool AskNumberOrDefault(Dialogue& dlg, std::string_view prompt, uint32_t fallback, uint32_t& value);

// Arc multiplicities are 16-bit in the net's files and dialogues.
inline constexpr uint32_t MaxMultiplicity = 65535;

}  // namespace tirm
