// Node value lists (a value per place or transition, from a file or the
// terminal) and node tables.

#include "netio/NodeValues.h"

#include <algorithm>
#include <string>

#include "netio/NetInput.h"

namespace tirm {

namespace {

// Obtains, stores and prints one value per place or transition. AskNodeValues drives the input: it
// clears the selection, opens a file if the category asks for one, then reads a list through
// ReadNodeValues or asks node by node at the terminal, and starts again after a wrong file.
// WriteNodeValues produces the line format that ReadValueLine parses, so the two must change
// together. The tables are a separate path: WriteNodeTableHeader returns the columns per line,
// which the caller hands to WriteNodeTableRow so that rows break where the head does.
bool IsListEnd(char c) {
  return c == '@' || c == 'Q' || c == 'q';
}

// Makes index limit itself valid, hence limit + 1 entries; a longer vector is left as it is. New
// entries are 0.
void EnsureSize(std::vector<uint32_t>& values, uint32_t limit) {
  if (values.size() < std::size_t{limit} + 1) values.resize(std::size_t{limit} + 1, 0);
}

// One line of a value list: "nnnn:vvv" and the mark, or false.
bool ReadValueLine(Dialogue& dlg, const Net& net, std::vector<uint32_t>& values, NodeSet& selection,
                   uint32_t limit, bool ofPlaces, bool& listEnded) {
  const Dialogue::Number node = dlg.ReadNumber();
  if (!node.ok) {
    // A list that closes the file: its final '@' is read as the end.
    listEnded = IsListEnd(node.terminator) || node.terminator == 0;
    // Returning true together with listEnded lets ReadNodeValues tell a finished list from a
    // broken line.
    return listEnded;
  }
  // The limit test also protects the write to values[node.value] below, because the vector is only
  // guaranteed to reach index limit.
  if (node.terminator != ':' || node.value > limit || net.FindNode(node.value, ofPlaces) == nullptr)
    return false;
  const Dialogue::Number value = dlg.ReadNumber();
  // A node may occur twice: the later value wins, but a ';' line does not take back a '*' given
  // earlier.
  if (value.ok && (value.terminator == ';' || value.terminator == '*')) {
    values[node.value] = value.value;
    if (value.terminator == '*') NodeSetIncl(selection, node.value);
  } else if (!value.ok && (value.terminator == 'o' || value.terminator == 'O')) {
    // The first letter of "oo" ends the number before any digit was read; the second is skipped
    // with the rest of the line.
    values[node.value] = NoNode;
    NodeSetExcl(selection, node.value);
  } else {
    return false;
  }
  while (!dlg.AtLineEnd()) dlg.ReadChar();
  return true;
}

// Every node of the kind up to limit is in the selection.
bool EveryNodeGiven(const Net& net, const NodeSet& selection, uint32_t limit, bool ofPlaces) {
  for (const Node* node : net.Nodes(ofPlaces)) {
    // Nodes above limit have no entry and cannot be given, so they do not count as missing.
    if (node->number <= limit && !NodeSetHas(selection, node->number)) return false;
  }
  return true;
}

// The value for one node chosen at the terminal: a number, or O for "oo".
void AskOneValue(Dialogue& dlg, std::vector<uint32_t>& values, NodeSet& selection, uint32_t node,
                 std::string_view prompt) {
  dlg.TermText(prompt);
  const Dialogue::Number answer = dlg.ReadNumber();
  // Any other answer changes neither the value nor the selection, so the node keeps what it had.
  if (answer.ok) {
    values[node] = answer.value;
    NodeSetIncl(selection, node);
  } else if (answer.terminator == 'O' || answer.terminator == 'o') {
    // The backspace lets "oo" take the place of the single letter typed.
    dlg.TermChar('\b');
    dlg.TermText("oo");
    values[node] = NoNode;
    NodeSetIncl(selection, node);
  }
}

void AskValuesAtTerminal(Dialogue& dlg, Net& net, const NetOptions& options,
                         std::vector<uint32_t>& values, uint32_t category, NodeSet& selection,
                         const NodeValueTexts& texts, uint32_t limit, bool ofPlaces) {
  dlg.TermText(texts.terminalHeading, true);
  for (;;) {
    const NodeChoice choice = AskNode(dlg, net, options, ofPlaces, true);
    if (!choice.Found()) break;
    dlg.TermText("  ");
    // A node above limit has no entry in values; it is passed over and the next node is asked for.
    if (choice.node != NoNode && choice.node <= limit) {
      AskOneValue(dlg, values, selection, choice.node, texts.valuePrompt);
    }
    dlg.TermLn();
  }
  const bool marking = category % AskNot == CatMarking;
  // Only a marking with some nodes left out keeps its selection, so the list saved below shows '*'
  // at the nodes typed in. In the other cases it is released before the list is written.
  if (!marking || EveryNodeGiven(net, selection, limit, ofPlaces)) NodeSetRelease(selection);
  if (!dlg.AskYesNo(texts.saveQuestion)) return;
  // The remainder strips an added AskNot, giving the plain file category for the output.
  dlg.OpenCategoryFile(false, true, category % AskNot);
  WriteNodeValues(dlg, net, values, selection, limit, ofPlaces);
  dlg.CloseFiles(false, true);
}

// Right-aligned text in width columns, with at least one blank in front
// when width is not 0, as numbers are written.
void OutTextRight(Dialogue& dlg, std::string_view text, uint32_t width) {
  uint32_t pad = 0;
  // With width 5, "oo" gets 3 blanks; with width 2 it still gets 1, so neighbouring columns never
  // run together. The comparison comes before the subtraction because the unsigned difference
  // would wrap for text longer than width.
  if (width != 0) pad = width > text.size() ? width - static_cast<uint32_t>(text.size()) : 1;
  for (uint32_t i = 0; i < pad; ++i) dlg.OutChar(' ');
  dlg.OutText(text);
}

// The columns of a node table in the order of its head: the nodes of the
// kind ascending, or with coloured tokens the colours of every coloured node.
template <class Column>
void ForEachColumn(const Net& net, bool coloured, bool ofPlaces, Column column) {
  if (!coloured) {
    for (const Node* node : net.Nodes(ofPlaces)) column(*node, uint32_t{node->number});
    return;
  }
  // The head shows the number of the coloured node while the cell is taken from the member, so
  // both are handed to column. A node with three colours gives three columns with the same head.
  for (const auto& aggregate : net.Coloured(ofPlaces)) {
    for (const Node* member : aggregate->members) {
      if (member != nullptr) column(*member, aggregate->number);
    }
  }
}

// Counts the columns of a row and continues the line after every perLine.
class TableLine {
 public:
  // At least 1 is enforced because ColumnDone takes a remainder by perLine_. The title is only
  // viewed, so its text must outlive this object.
  TableLine(Dialogue& dlg, std::string_view continuationTitle, uint32_t perLine)
      : dlg_(dlg), continuationTitle_(continuationTitle), perLine_(std::max(perLine, 1u)) {}
  void ColumnDone() {
    if (++columns_ % perLine_ != 0) return;
    dlg_.OutLn();
    dlg_.OutText(continuationTitle_);
  }

 private:
  Dialogue& dlg_;
  std::string_view continuationTitle_;
  uint32_t perLine_;
  uint32_t columns_ = 0;
};

uint32_t ValueAt(std::span<const uint32_t> values, uint32_t number, uint32_t offset) {
  // Testing number < offset first keeps the unsigned subtraction from wrapping. With offset 10 and
  // two values, nodes 10 and 11 are found, while 9 and 12 give 0.
  if (number < offset || number - offset >= values.size()) return 0;
  return values[number - offset];
}

void OutBounded(Dialogue& dlg, uint32_t value, uint32_t width) {
  if (value >= TableInfinite) {
    OutTextRight(dlg, "oo", width);
  } else {
    dlg.OutNumber(value, width);
  }
}

void WriteCell(Dialogue& dlg, const Node& node, std::span<const uint32_t> values, char mode,
               uint32_t offset, uint32_t width) {
  switch (mode) {
    case 'A': {
      const uint32_t value = ValueAt(values, node.number, offset);
      if (value == 0) {
        OutTextRight(dlg, ".", width);
      } else {
        dlg.OutNumber(value, width);
      }
      return;
    }
    case 'M':
      return OutBounded(dlg, node.marking, width);
    case 'S':
      return OutBounded(dlg, ValueAt(values, node.number, offset), width);
    case 'P':
      return dlg.OutNumber(node.icp, width);
    case 'T':
      return dlg.OutNumber(node.priority, width);
    default:
      // The offset is ignored here: values is indexed by the node number itself.
      return dlg.OutNumber(ValueAt(values, node.number, 0), width);
  }
}

void WriteRowLabel(Dialogue& dlg, std::string_view title, char mode, uint32_t label) {
  // Label 0 means "no label" only in mode 'V'; modes 'S' and 'A' print a 0 as a row number.
  if (mode == 'V' && label != 0) {
    dlg.OutNumberFit(label, 3);
  } else if (mode == 'S' || mode == 'A') {
    dlg.OutNumberFit(label, 5);
  } else {
    dlg.OutText(title);
  }
  dlg.OutChar(mode == 'A' ? '|' : ':');
}

}  // namespace

uint32_t NodeValueLimit(const Net& net, uint32_t limit, bool ofPlaces) {
  return std::min(limit, net.LargestNumber(ofPlaces));
}

void WriteNodeValues(Dialogue& dlg, const Net& net, std::span<const uint32_t> values,
                     const NodeSet& selection, uint32_t limit, bool ofPlaces) {
  for (const Node* node : net.Nodes(ofPlaces)) {
    // Stopping at the first larger number relies on the nodes being listed in ascending order.
    if (node->number > limit) break;
    dlg.OutNumber(node->number, 4);
    dlg.OutChar(':');
    const uint32_t value = ValueAt(values, node->number, 0);
    if (value == NoNode) {
      // The blank makes "oo" three characters wide, like the numbers written in the other branch.
      dlg.OutText(" oo");
    } else {
      dlg.OutNumber(value, 3);
    }
    dlg.OutChar(NodeSetHas(selection, node->number) ? '*' : ';');
    dlg.OutLn();
  }
  dlg.OutChar('@');
}

bool ReadNodeValues(Dialogue& dlg, const Net& net, std::vector<uint32_t>& values,
                    NodeSet& selection, uint32_t limit, bool ofPlaces) {
  EnsureSize(values, limit);
  bool listEnded = false;
  // An empty list, with the end mark at once, succeeds and leaves values unchanged. Nodes may come
  // in any order, and nodes not listed keep their earlier values.
  while (ReadValueLine(dlg, net, values, selection, limit, ofPlaces, listEnded)) {
    if (listEnded) return true;
  }
  return false;
}

bool AskNodeValues(Dialogue& dlg, Net& net, const NetOptions& options,
                   std::vector<uint32_t>& values, uint32_t category, NodeSet& selection,
                   const NodeValueTexts& texts, uint32_t limit, uint32_t defaultValue,
                   bool ofPlaces) {
  // With limit 100 and a largest node number of 40, the vector needs 41 entries, index 0 to 40.
  limit = NodeValueLimit(net, limit, ofPlaces);
  EnsureSize(values, limit);
  // After a wrong file the user is asked: automatic naming would take the
  // same file again and again.
  const bool automatic = dlg.Naming().automaticNaming;
  bool fromFile = false;
  for (;;) {
    // Each attempt starts with no selection, so marks read from a wrong file do not survive into
    // the next one.
    NodeSetRelease(selection);
    if (category < AskNot) {
      dlg.TermText(texts.fileLabel);
      dlg.OpenCategoryFile(true, false, category);
      // This also wipes values left by a wrong file. Entries beyond limit in a longer vector are
      // not touched.
      std::fill(values.begin(), values.begin() + limit + 1, defaultValue);
    }
    if (dlg.InputIsTerminal()) {
      AskValuesAtTerminal(dlg, net, options, values, category, selection, texts, limit, ofPlaces);
      break;
    }
    fromFile = ReadNodeValues(dlg, net, values, selection, limit, ofPlaces);
    if (!fromFile) dlg.TermText(" wrong file", true);
    dlg.CloseFiles(true, false);
    if (fromFile) break;
    // Again with the same category: a list the caller opened is followed by
    // the terminal input, one from the file dialogue by that dialogue.
    dlg.Naming().automaticNaming = false;
  }
  // Both ways out of the loop pass here, so the caller's naming mode is restored even after a
  // wrong file.
  dlg.Naming().automaticNaming = automatic;
  return fromFile;
}

uint32_t WriteNodeTableHeader(Dialogue& dlg, const Net& net, const NetOptions& options,
                              std::string_view title, std::string_view continuationTitle,
                              uint32_t width, bool ofPlaces) {
  dlg.OutLn();
  dlg.OutText(title);
  // With line length 80 and width 5 this is 74 / 5 - 1 = 13 columns. Signed arithmetic lets a
  // short line give a value below 1, which the clamp then raises to 1.
  const int64_t columns = (int64_t{dlg.LineLength()} - 6) / std::max(width, 1u) - 1;
  const uint32_t perLine = static_cast<uint32_t>(std::clamp<int64_t>(columns, 1, 65536));
  TableLine line(dlg, continuationTitle, perLine);
  ForEachColumn(net, options.Coloured(), ofPlaces, [&](const Node&, uint32_t head) {
    dlg.OutNumber(head, width);
    line.ColumnDone();
  });
  return perLine;
}

void WriteNodeTableRow(Dialogue& dlg, const Net& net, const NetOptions& options,
                       std::string_view title, std::string_view continuationTitle, uint32_t width,
                       std::span<const uint32_t> values, char mode, bool ofPlaces, uint32_t offset,
                       uint32_t label, uint32_t perLine) {
  dlg.OutLn();
  WriteRowLabel(dlg, title, mode, label);
  TableLine line(dlg, continuationTitle, perLine);
  // The same walk and the same perLine as in the head are what put each cell under its number.
  ForEachColumn(net, options.Coloured(), ofPlaces, [&](const Node& node, uint32_t) {
    WriteCell(dlg, node, values, mode, offset, width);
    line.ColumnDone();
  });
}

}  // namespace tirm
