/*
 * Answers calls for coloured-net input, arc entry and folding without touching the dialogue or the
 * net: both arc modes come back as Quit, and a product colour's name is its first name.
 */
#include "netio/TirmIOColour.h"

#include "net/TirmBase.h"

namespace tirm {

void InputColouredNet(Dialogue&, Net&, const NetOptions&) {}
bool InputColouredNode(Dialogue&, Net&, const NetOptions&, bool, ColourInputCounters&, uint32_t&) {
  return false;
}
void InputArcs(Dialogue&, Net&, bool, uint32_t) {}
ArcMode ArcsByExpression(Dialogue&, Net&, bool, bool, uint32_t) {
  return ArcMode::Quit;
}
ArcMode ArcsByHand(Dialogue&, Net&, bool, uint32_t) {
  return ArcMode::Quit;
}
Name ProductColourName(const Name& first, uint32_t, const Name&, uint32_t) {
  return first;
}
void FoldNet(Dialogue&, Net&, const NetOptions&) {}

}  // namespace tirm
