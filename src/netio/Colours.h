#pragma once
// Terminal input of coloured nets (colour sets, markings, arcs by copy, by arc
// expression or by hand), product colour names and the folding of a plain
// net into a coloured one.

#include <cstdint>
#include <vector>

#include "netio/Options.h"
#include "shell/Dialogue.h"

namespace tirm {

class Net;
struct Aggregate;

// Enters a whole coloured net at the terminal.
void InputColouredNet(Dialogue& dlg, Net& net, const NetOptions& options);

// Running numbers of a coloured net's input: the next member numbers of
// places and transitions.
struct ColourInputCounters {
  uint32_t nextPlace = 1;
  uint32_t nextTransition = 1;
};

// Enters one coloured place or transition. defaultNumber is the number of the
// last coloured node offered (it is increased first). Returns false when the
// user ended the list.
bool InputColouredNode(Dialogue& dlg, Net& net, const NetOptions& options, bool isPlace,
                       ColourInputCounters& counters, uint32_t& defaultNumber);

// Arc input modes for the coloured transition with the given number: pre
// chooses pre-arcs (place to transition) or post-arcs.
void InputArcs(Dialogue& dlg, Net& net, const NetOptions& options, bool pre, uint32_t transition);

// Which mode the user switched to when an arc input mode ended.
enum class ArcMode : char { Copy = 'C', Expression = 'E', Hand = 'H', Quit = 'Q' };

// Arcs by arc expression (copy false) or by copying another node's arcs.
ArcMode ArcsByExpression(Dialogue& dlg, Net& net, const NetOptions& options, bool pre, bool copy,
                         uint32_t transition);

// The place colours that function (I, F, S, M, H, D; shift for I) joins with
// transition colour r, for a transition of n and a place of m colours.
std::vector<uint32_t> ExpressionColours(char function, uint32_t shift, uint32_t n, uint32_t m,
                                        uint32_t r);

// Sets, for every transition colour, the arcs of one term of an arc
// expression between the coloured place and the coloured transition.
void ApplyExpressionTerm(Net& net, bool pre, Aggregate& place, Aggregate& transition, char function,
                         uint32_t shift, uint32_t weight);

// Arcs colour by colour.
ArcMode ArcsByHand(Dialogue& dlg, Net& net, bool pre, uint32_t transition);

// The name of the product colour (j, k) built from the names of colour j of C
// and colour k of C1.
Name ProductColourName(const Name& first, uint32_t j, const Name& second, uint32_t k);

// Folds the plain net into a coloured one: A one place and one transition,
// B by hand, C trivially.
void FoldNet(Dialogue& dlg, Net& net, const NetOptions& options);

}  // namespace tirm
