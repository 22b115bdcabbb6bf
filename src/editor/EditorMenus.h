#pragma once
// The net editor: the main editor menu and its input, output, change, delete
// and composition menus. Each entry is guarded by the state of the net and
// writes its heading line to the current output.

#include "editor/Editor.h"

namespace tirm {

// The whole editor dialogue.
void EditNet(Editor& ed);

// The net check after input, delete and composition operations: "The net
// consists of places only!" or "... transitions only!" (and a pause) for a
// fragment. False when the token type is black but coloured nodes exist.
bool NetCheck(Editor& ed);

// Clears the net: with coloured tokens also its colour structure.
void ClearEditedNet(Editor& ed);

}  // namespace tirm
