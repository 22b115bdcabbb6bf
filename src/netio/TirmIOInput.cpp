/*
 * Answers at once without reading a key or changing the net: AskNode returns an empty choice,
 * InputNode reports ended input, NetInfoMenu returns 'Q'.
 */
#include "netio/TirmIOInput.h"

#include "net/TirmBase.h"

namespace tirm {

NodeChoice AskNode(Dialogue&, Net&, const NetOptions&, bool, bool) {
  return {};
}
bool InputNode(Dialogue&, Net&, bool) {
  return true;
}
void InputSESystem(Dialogue&, Net&, const NetOptions&) {}
char NetInfoMenu(Dialogue&, Net&, const NetOptions&) {
  return 'Q';
}
void ShowNetInfo(Dialogue&, Net&, const NetOptions&) {}
void ShowNodeInfo(Dialogue&, Net&, const NetOptions&, bool, bool, bool) {}

}  // namespace tirm
