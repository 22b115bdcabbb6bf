#pragma once
// Net files: ".pnt" for black tokens and ".cnt" for coloured nets. The
// writer produces fixed columns; the reader is lenient and character based,
// so hand-edited files with extra blanks or text still read.

#include <cstdint>

#include "net/Net.h"
#include "netio/Options.h"
#include "shell/Dialogue.h"

namespace tirm {

// The category of net files for the token type: "Petri net" (black) or
// "Colnet" (coloured).
uint32_t NetCategory(const NetOptions& options);

// Writes the net to a file of category code (plus AskNot to take the default
// name without asking). With selectPart only the places of selection and the
// transitions their arcs reach are written; an empty selection is asked for
// at the terminal ("Select place> "). A net is never written to the terminal.
// Returns the result bits of OpenCategoryFile: 0 when nothing was written.
uint32_t WriteNet(Dialogue& dlg, const Net& net, const NetOptions& options, bool selectPart,
                  const NodeSet& selection, uint32_t code);
// The whole net.
uint32_t WriteNet(Dialogue& dlg, const Net& net, const NetOptions& options, uint32_t code);

// The file's text on the current output, without any dialogue: the whole net
// when places is null, else only the places whose numbers are in *places.
void WriteNetFile(Dialogue& dlg, const Net& net, bool coloured, const NodeSet* places);

// Reads a net of category code into the net, which is not cleared first:
// places of the file replace places of the same number, transitions are
// updated, other nodes stay. When the user chooses the terminal, the net is
// entered there and may be saved. Afterwards a coloured net without coloured
// places is folded. False when the file was refused ("Wrong file!"). A
// caller that left a heading open on the current output ("New ") passes
// headingOpen: the heading's line is ended when no file is read.
bool ReadNet(Dialogue& dlg, Net& net, const NetOptions& options, uint32_t code,
             bool headingOpen = false);

// Reads the net text of the open input (from its first character) into the
// net, without any dialogue, and leaves the input open. False, with the net
// unchanged, when the file is refused: "Wrong file!" on the terminal when the
// text does not begin with 'P' or gives no node at all, NodeNumberRefused on
// the terminal and the current output when a node number is above 65535.
bool ReadNetFile(Dialogue& dlg, Net& net, bool coloured);

// Shown for a net file with a node number that no node can have; the file is
// refused as a whole rather than read without those entries.
inline constexpr std::string_view NodeNumberRefused =
    "Node number above 65535: the net file is refused.";

// A copy of the net: nodes, arcs, conditions, signals and aggregates.
Net CopyNet(const Net& from);

}  // namespace tirm
