#pragma once
// One value per place or per transition: obtained from a value list file or
// at the terminal (AskNodeValues), written as a value list, and printed as
// node tables with one column per node.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "net/Net.h"
#include "netio/Options.h"
#include "shell/Dialogue.h"

namespace tirm {

// Values of at least this size are shown as "oo" in the table modes 'M' and
// 'S'; the value lists use NoNode for "oo".
inline constexpr uint32_t TableInfinite = 4294836225u;

// The texts of one use of AskNodeValues, chosen by the caller.
struct NodeValueTexts {
  std::string_view saveQuestion;     // AskYesNo text, e.g. "Write the marking to a file"
  std::string_view valuePrompt;      // before each value, e.g. "token = "
  std::string_view terminalHeading;  // line written before the terminal input
  std::string_view fileLabel;        // written before the file dialogue
};

// The largest index of a value vector for the kind: the smaller of limit and
// the largest node number of the kind.
uint32_t NodeValueLimit(const Net& net, uint32_t limit, bool ofPlaces);

// Obtains one value per node of the kind, indexed by node number up to
// NodeValueLimit(net, limit, ofPlaces); values is enlarged to that many
// entries when it is shorter. The nodes given explicitly form selection.
// category is a file category (CatMarking, CatValues, ...): below AskNot the
// file label is written, the input file is asked for and every value is set
// to defaultValue first; with AskNot added the values are kept and the input
// is the one already open (the keyboard, or a file the caller opened).
// A file that does not fit the net gives " wrong file" and the whole dialogue
// starts again. Returns true when the values came from a file.
bool AskNodeValues(Dialogue& dlg, Net& net, const NetOptions& options,
                   std::vector<uint32_t>& values, uint32_t category, NodeSet& selection,
                   const NodeValueTexts& texts, uint32_t limit, uint32_t defaultValue,
                   bool ofPlaces);

// The value list on the current output: a line per node of the kind up to
// limit ("nnnn:vvv;" or "*" for a selected node, "oo" for NoNode), then '@'.
void WriteNodeValues(Dialogue& dlg, const Net& net, std::span<const uint32_t> values,
                     const NodeSet& selection, uint32_t limit, bool ofPlaces);

// Reads a value list from the open input into values (indexed by node
// number, at least limit + 1 entries) and selection. False (nothing is
// shown) when the list does not fit the net; the values read so far stay.
bool ReadNodeValues(Dialogue& dlg, const Net& net, std::vector<uint32_t>& values,
                    NodeSet& selection, uint32_t limit, bool ofPlaces);

// The column heads of a node table on the current output: the title, then
// every node number of the kind in width columns (with coloured tokens the
// coloured node's number once per colour). Returns how many columns fit on
// a line; after that many the line continues under continuationTitle.
uint32_t WriteNodeTableHeader(Dialogue& dlg, const Net& net, const NetOptions& options,
                              std::string_view title, std::string_view continuationTitle,
                              uint32_t width, bool ofPlaces);

// One row under such a head. mode:
//   'A' values[number - offset], 0 shown as '.', label "nnnnn|"
//   'M' the place's marking ("oo" from TableInfinite on)
//   'S' values[number - offset] ("oo" from TableInfinite on), label "nnnnn:"
//   'P' the initial clock position, 'T' the priority
//   'V' (and any other mode) values[number], label "nnn:" when label is not 0
// Without such a label the row begins with the title and ':'. Values outside
// the span are shown as 0.
void WriteNodeTableRow(Dialogue& dlg, const Net& net, const NetOptions& options,
                       std::string_view title, std::string_view continuationTitle, uint32_t width,
                       std::span<const uint32_t> values, char mode, bool ofPlaces, uint32_t offset,
                       uint32_t label, uint32_t perLine);

}  // namespace tirm
