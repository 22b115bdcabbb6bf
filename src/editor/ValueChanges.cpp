// Changing one value per node: priorities of transitions, initial clock
// positions and token loads of places, typed in or read from a file.

#include "editor/ChangeOperations.h"
#include "netio/NodeValues.h"

namespace tirm {

namespace {

// Lets the user replace one number per node, chosen by ValueKind, with one dialogue for the three
// kinds. The texts picked at the start carry the wording, the file category and whether places or
// transitions are meant, and are handed down to the helpers. ChangeValues shows the current table,
// takes new values from an input file if one opens and otherwise from the terminal, then writes
// the table twice more. Both ways of entry store straight into the nodes of ed.net, so a value
// counts as soon as it is accepted and nothing is rolled back.
struct ValueTexts {
  std::string_view name;
  std::string_view header;
  std::string_view row;
  std::string_view prompt;
  uint32_t category;
  bool ofPlaces;
  char mode;  // the node table's row mode
};

ValueTexts TextsOf(ValueKind kind) {
  switch (kind) {
    case ValueKind::Priority:
      return {"priorities ", " TR:", "PRI", "   priority = ", CatPriorities, false, 'T'};
    case ValueKind::InitialTime:
      return {"initial times ", " PL:", "ITI", "   initial time = ", CatInitialTimes, true, 'P'};
    case ValueKind::TokenLoad:
      break;
  }
  return {"marking ", " PL:", "TOK", "   token load = ", CatMarking, true, 'M'};
}

// The result refers into the node, so reading for a file and storing go through the same choice of
// field.
uint32_t& ValueOf(Node& node, ValueKind kind) {
  switch (kind) {
    case ValueKind::Priority:
      return node.priority;
    case ValueKind::InitialTime:
      return node.icp;
    case ValueKind::TokenLoad:
      break;
  }
  return node.marking;
}

// An initial clock position means nothing on an unmarked place.
void SetValue(Node& node, ValueKind kind, uint32_t value) {
  if (kind == ValueKind::InitialTime && node.marking == 0) value = 0;
  ValueOf(node, kind) = value;
}

void WriteTable(Editor& ed, const ValueTexts& texts) {
  const uint32_t perLine =
      WriteNodeTableHeader(ed.dlg, ed.net, ed.options, texts.header, "    ", 3, texts.ofPlaces);
  WriteNodeTableRow(ed.dlg, ed.net, ed.options, texts.row, "    ", 3, {}, texts.mode,
                    texts.ofPlaces, 0, 0, perLine);
}

void WriteValueFile(Editor& ed, ValueKind kind, const ValueTexts& texts) {
  Dialogue& dlg = ed.dlg;
  dlg.TermText(texts.name);
  dlg.OpenCategoryFile(false, true, texts.category);
  // Lines have the form ReadValues expects: node 5 with value 2 gives 5, a colon, 2 and a
  // semicolon. The '@' after the last line ends the reading.
  for (Node* node : ed.net.Nodes(texts.ofPlaces)) {
    dlg.OutNumber(node->number, 3);
    dlg.OutChar(':');
    dlg.OutNumber(ValueOf(*node, kind), 4);
    dlg.OutChar(';');
    dlg.OutLn();
  }
  dlg.OutChar('@');
  dlg.CloseFiles(false, true);
}

void TypeValues(Editor& ed, ValueKind kind, const ValueTexts& texts) {
  Dialogue& dlg = ed.dlg;
  dlg.TermText("Please, give the new ");
  dlg.TermText(texts.name, true);
  for (;;) {
    Node* node = ed.PickNode(texts.ofPlaces);
    if (node == nullptr) break;
    dlg.TermText("  ");
    if (kind == ValueKind::InitialTime && node->marking == 0) {
      dlg.TermText(" has no token: initime := 0");
      node->icp = 0;
    } else {
      dlg.TermText(texts.prompt);
      const Dialogue::Number n = dlg.ReadNumber();
      // Input that is no number leaves the node's old value.
      if (n.ok) SetValue(*node, kind, n.value);
    }
    dlg.TermLn();
  }
  dlg.TermLn();
  if (dlg.AskYesNo("Write a file")) WriteValueFile(ed, kind, texts);
}

// Entries "number:value;" (or '*'), one per line, up to '@'. Anything else
// gives " wrong file" and ends the reading; the values read so far stay.
void ReadValues(Editor& ed, ValueKind kind, bool ofPlaces) {
  Dialogue& dlg = ed.dlg;
  for (;;) {
    const Dialogue::Number number = dlg.ReadNumber();
    // A missing number before '@' or a zero terminator is the regular end, so no message is given.
    if (!number.ok && (number.terminator == '@' || number.terminator == 0)) return;
    Node* node =
        number.ok && number.terminator == ':' ? ed.net.FindNode(number.value, ofPlaces) : nullptr;
    // The second number is read only for a known node after a colon; the use of node further down
    // relies on a default Number not being ok.
    const Dialogue::Number value = node != nullptr ? dlg.ReadNumber() : Dialogue::Number{};
    if (!value.ok || (value.terminator != ';' && value.terminator != '*')) {
      dlg.TermText(" wrong file", true);
      return;
    }
    SetValue(*node, kind, value.value);
    // Whatever follows the terminator on the line is ignored.
    dlg.SkipLine();
  }
}

}  // namespace

void ChangeValues(Editor& ed, ValueKind kind) {
  Dialogue& dlg = ed.dlg;
  const ValueTexts texts = TextsOf(kind);
  {
    TerminalOutput terminal(dlg, false);
    dlg.OutText("Current ");
    dlg.OutText(texts.name);
    WriteTable(ed, texts);
    dlg.OutLn();
  }
  dlg.TermText(texts.name);
  const uint32_t opened = dlg.OpenCategoryFile(true, false, texts.category);
  if ((opened & InputFileOpen) != 0) {
    ReadValues(ed, kind, texts.ofPlaces);
    dlg.CloseFiles(true, false);
  } else {
    TypeValues(ed, kind, texts);
  }
  {
    TerminalOutput terminal(dlg, false);
    dlg.OutText("Current ");
    dlg.OutText(texts.name);
    WriteTable(ed, texts);
    dlg.OutLn();
  }
  dlg.OutLn();
  dlg.OutLn();
  dlg.OutText("New ");
  dlg.OutText(texts.name);
  WriteTable(ed, texts);
  dlg.OutLn();
}

}  // namespace tirm
