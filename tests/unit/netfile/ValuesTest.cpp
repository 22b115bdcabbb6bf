// Node value lists (file and terminal) and node tables.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "NetFileSupport.h"
#include "netio/NodeValues.h"

namespace tirm::test {
namespace {

// Handed to AskNodeValues by every call of Ask, also for transition values. One test looks for the
// first text on the terminal.
const NodeValueTexts MarkingTexts{"Write the marking to a file",
                                  "token = ", "Please, give the token numbers (default = 0).",
                                  "marking "};

// Places 1, 2 and 5; transitions 1 and 3.
void BuildNet(Net& net) {
  // The gap at 3 and 4 is intended: value vectors are indexed by node number, so the entries 0, 3
  // and 4 belong to no place and must keep their filler value.
  for (uint32_t p : {1u, 2u, 5u}) net.NewNode(static_cast<NodeNumber>(p), true);
  for (uint32_t t : {1u, 3u}) net.NewNode(static_cast<NodeNumber>(t), false);
}

std::vector<uint32_t> Members(const NodeSet& set) {
  return {set.begin(), set.end()};
}

// What write puts on the current output.
std::string Output(NetFileBench& bench, const std::function<void()>& write) {
  // The writers under test use the dialogue's current output, so a file is opened around the call.
  // It has to be closed again before its text is read.
  bench.dlg.Naming().defaultName = "captured.res";
  bench.dlg.OpenCategoryFile(false, true, CatResults + AskNot);
  write();
  bench.dlg.CloseFiles(false, true);
  return bench.File("captured.res");
}

struct Asked {
  std::vector<uint32_t> values;
  NodeSet selection;
  bool fromFile = false;
};

// The 9 passed below is the default value, so a 9 in a result marks an entry that was not given.
// The limit is the highest node number accepted.
Asked Ask(NetFileBench& bench, uint32_t category = CatMarking, bool ofPlaces = true,
          uint32_t limit = 100, std::vector<uint32_t> values = {}) {
  Asked asked;
  asked.values = std::move(values);
  asked.fromFile = AskNodeValues(bench.dlg, bench.net, bench.options, asked.values, category,
                                 asked.selection, MarkingTexts, limit, 9, ofPlaces);
  return asked;
}

TEST(ValueList, WrittenListReadsBack) {
  NetFileBench bench("list\n");
  BuildNet(bench.net);
  // Indexed by place number: place 1 has 3, place 2 has NoNode and place 5 has 1234.
  std::vector<uint32_t> values = {0, 3, NoNode, 0, 0, 1234};
  NodeSet selection;
  NodeSetIncl(selection, 1);
  NodeSetIncl(selection, 5);
  const std::string text =
      Output(bench, [&] { WriteNodeValues(bench.dlg, bench.net, values, selection, 100, true); });
  // NoNode is written as "oo". A '*' ends the value of a selected place and a ';' that of any
  // other place.
  EXPECT_EQ(text, "   1:  3*\r\n   2: oo;\r\n   5: 1234*\r\n@");
  // The key script gives only "list"; the ending ".mar" comes from the category of the file.
  bench.AddFile("list.mar", text);
  const Asked asked = Ask(bench);
  EXPECT_TRUE(asked.fromFile);
  // The entries without a place held 0 before the writing and are 9 now: the list carries values
  // for places only, and the rest is filled with the default.
  EXPECT_EQ(asked.values, (std::vector<uint32_t>{9, 3, NoNode, 9, 9, 1234}));
  EXPECT_EQ(Members(asked.selection), (std::vector<uint32_t>{1, 5}));
  EXPECT_TRUE(bench.dlg.InputIsTerminal());
}

TEST(ValueList, FileInAnyOrderWithUnboundedValues) {
  NetFileBench bench("m\n");
  BuildNet(bench.net);
  // The order is 5, 1, 2 and the lines end in bare line feeds. What follows the '*' on a line is
  // ignored, and "oo" reads as NoNode.
  bench.AddFile("m.mar", "   5:  1;\n   1: oo*\n   2: 12*   rest of the line\n@\n");
  const Asked asked = Ask(bench);
  EXPECT_EQ(asked.values, (std::vector<uint32_t>{9, NoNode, 12, 9, 9, 1}));
  EXPECT_EQ(Members(asked.selection), (std::vector<uint32_t>{2}));
}

TEST(ValueList, ListEndsAtQ) {
  NetFileBench bench("m\n");
  BuildNet(bench.net);
  bench.AddFile("m.mar", "   2:  4;\r\nq\r\n   5:  1;\r\n");
  const Asked asked = Ask(bench);
  // The 4 before the 'q' is taken, but place 5 after it keeps the default 9.
  EXPECT_EQ(asked.values, (std::vector<uint32_t>{9, 9, 4, 9, 9, 9}));
}

class WrongFiles : public ::testing::TestWithParam<const char*> {};

// A list that does not fit the net gives " wrong file" and the dialogue
// starts again: here the user then chooses the terminal and gives nothing.
TEST_P(WrongFiles, StartTheDialogueAgain) {
  // The keys are the file name "bad", then '!' for the terminal, 'Q' to end the input at once and
  // 'N' to decline saving it.
  NetFileBench bench("bad\n!QN");
  BuildNet(bench.net);
  bench.AddFile("bad.mar", GetParam());
  // With the limit 2 the existing place 5 is out of range, and the vector has just the entries 0
  // to 2.
  const Asked asked = Ask(bench, CatMarking, true, 2);
  EXPECT_FALSE(asked.fromFile);
  const std::string shown = bench.Shown();
  EXPECT_NE(shown.find(" wrong file\n"), std::string::npos) << shown;
  const auto first = shown.find("Marking input file > ");
  ASSERT_NE(first, std::string::npos) << shown;
  // The prompt must come a second time, which shows that the dialogue started again.
  EXPECT_NE(shown.find("Marking input file > ", first + 1), std::string::npos) << shown;
  // Some of the lists hold a correct line for place 1 before the damage. Its value must not
  // survive, so the entries are all back at the default.
  EXPECT_EQ(asked.values, (std::vector<uint32_t>{9, 9, 9}));
  EXPECT_TRUE(asked.selection.Empty());
}

INSTANTIATE_TEST_SUITE_P(Lists, WrongFiles,
                         ::testing::Values("   3:  1;\r\n@",      // no place
                                           "   5:  1;\r\n@",      // above the limit
                                           "   1   1;\r\n@",      // no ':'
                                           "   1:  1,\r\n@",      // no ';' or '*'
                                           "   1:   ;\r\n@",      // no value
                                           "\r\n   1:  1;\r\n@",  // an empty line
                                           "   1:  1;\r\n   4294967297:  1;\r\n@",
                                           "   1:  1;\r\n   2:  "),  // truncated
                         [](const auto& info) { return std::to_string(info.index); });

TEST(ValueList, AWrongFileIsNotTakenAgainByAutomaticNaming) {
  // The keys hold no file name: the first file comes from automatic naming, which turns "auto.pnt"
  // into "auto.mar". If that name were taken again after the error, the dialogue would never reach
  // the '!'.
  NetFileBench bench("!QN");
  BuildNet(bench.net);
  bench.AddFile("auto.mar", "   3:  1;\r\n@");
  bench.dlg.Naming().defaultName = "auto.pnt";
  bench.dlg.Naming().automaticNaming = true;
  EXPECT_FALSE(Ask(bench).fromFile);
  EXPECT_NE(bench.Shown().find(" wrong file\n"), std::string::npos);
  // The setting has to be on again afterwards, so that later files are still named automatically.
  EXPECT_TRUE(bench.dlg.Naming().automaticNaming);
}

// The keys leave out the leading '!' that chooses the terminal and the final 'N' that declines
// saving; the test adds both.
struct TerminalCase {
  const char* label;
  const char* keys;
  uint32_t category;
  bool ofPlaces;
  std::vector<uint32_t> values;
  std::vector<uint32_t> selection;
};

class TerminalInput : public ::testing::TestWithParam<TerminalCase> {};

TEST_P(TerminalInput, ValuesAndSelection) {
  const TerminalCase& c = GetParam();
  NetFileBench bench(std::string("!") + c.keys + "N");
  BuildNet(bench.net);
  const Asked asked = Ask(bench, c.category, c.ofPlaces);
  EXPECT_EQ(asked.values, c.values) << c.label;
  EXPECT_EQ(Members(asked.selection), c.selection) << c.label;
}

// Keys are pairs of node number and value. An 'O' in place of a value gives NoNode, and 'Q' or 'A'
// ends the input. When only some places are given, those form the selection, as {1, 2} in the
// first case. When all are given it stays empty, and the later value for place 2 stands: 4, then
// 6. For transition values the selection is empty although transition 1 was left out.
INSTANTIATE_TEST_SUITE_P(
    Keys, TerminalInput,
    ::testing::Values(
        TerminalCase{
            "submarking", "1\n7\n2\nOQ", CatMarking, true, {9, 7, NoNode, 9, 9, 9}, {1, 2}},
        TerminalCase{"complete marking",
                     "1\n3\n2\n4\n5\n0\n2\n6\nQ",
                     CatMarking,
                     true,
                     {9, 3, 6, 9, 9, 0},
                     {}},
        TerminalCase{
            "unknown place asked again", "4\n1\n3\nA", CatMarking, true, {9, 3, 9, 9, 9, 9}, {1}},
        TerminalCase{"transition values", "3\n8\nQ", CatValues, false, {9, 9, 9, 8}, {}}),
    [](const auto& info) { return std::to_string(info.index); });

TEST(ValueList, TerminalInputCanBeSaved) {
  // After 'Q' the 'Y' accepts saving, and "saved" is the file name, which gets the ending ".mar".
  NetFileBench bench("!1\n3\nQYsaved\n");
  BuildNet(bench.net);
  Ask(bench);
  // The place that was typed in is marked with '*'; places 2 and 5 are written with the default 9
  // and a ';'.
  EXPECT_EQ(bench.File("saved.mar"), "   1:  3*\r\n   2:  9;\r\n   5:  9;\r\n@");
  EXPECT_NE(bench.Shown().find("Write the marking to a file"), std::string::npos);
}

TEST(ValueList, OpenedByTheCallerKeepsTheValues) {
  // There is no '!' here: with AskNot no file is asked for, so the first key already belongs to a
  // place number.
  NetFileBench bench("1\n5\nQN");
  BuildNet(bench.net);
  const Asked asked =
      Ask(bench, CatMarking + AskNot, true, 100, std::vector<uint32_t>{0, 11, 22, 33, 44, 55, 66});
  // Only place 5's neighbours stay untouched: the typed 5 replaces the 11 of place 1, and no entry
  // is set to the default 9. The vector also keeps its length of 7, though the highest place is 5.
  EXPECT_EQ(asked.values, (std::vector<uint32_t>{0, 5, 22, 33, 44, 55, 66}));
  EXPECT_EQ(bench.Shown().find("files:"), std::string::npos);  // no file dialogue
}

// A wrong list opened by the caller is followed by the terminal input, not by
// a file dialogue.
TEST(ValueList, AWrongListOpenedByTheCallerGoesOnAtTheTerminal) {
  NetFileBench bench("2\n6\nQN");
  BuildNet(bench.net);
  // Place 1 is correct and place 3 does not exist, so the error comes after one value has been
  // taken.
  bench.AddFile("bad.mar", "   1:  4;\r\n   3:  1;\r\n@");
  ASSERT_TRUE(bench.OpenInput("bad.mar", CatMarking));
  const Asked asked = Ask(bench, CatMarking + AskNot, true, 100, std::vector<uint32_t>{0, 1, 2, 3});
  const std::string shown = bench.Shown();
  EXPECT_NE(shown.find(" wrong file\n"), std::string::npos) << shown;
  EXPECT_EQ(shown.find("files:"), std::string::npos) << shown;
  EXPECT_FALSE(asked.fromFile);
  // Unlike in the file dialogue, the 4 read before the error stays. Place 2 gets the typed 6,
  // entry 3 keeps its old value, and the entries 4 and 5, added to reach place 5, are 0 and not 9.
  EXPECT_EQ(asked.values, (std::vector<uint32_t>{0, 4, 6, 3, 0, 0}));
  // Place 1 came from the refused list and is not selected; only the place typed in is.
  EXPECT_EQ(Members(asked.selection), (std::vector<uint32_t>{2}));
}

// Places 1, 2 and 10 with markings, clock positions; transitions 1 and 3.
void BuildTableNet(Net& net) {
  for (uint32_t p : {1u, 2u, 10u}) {
    Node* place = net.NewNode(static_cast<NodeNumber>(p), true);
    // Place 2 gets a marking that the table shows as "oo". The value one lower, used for mode 'S'
    // below, is still written as a number.
    place->marking = p == 2 ? 4294836225u : p;
    place->icp = 100 + p;
  }
  net.NewNode(1, false)->priority = 7;
  net.NewNode(3, false)->priority = 0;
}

TEST(NodeTable, HeaderAndRowsOfEveryMode) {
  NetFileBench bench;
  BuildTableNet(bench.net);
  const std::vector<uint32_t> a = {0, 0, 5, 0, 0, 0, 0, 0, 0, 0, 0};
  // Read with the offset 1, so place n takes entry n - 1: place 1 the first entry, place 2 the
  // second and place 10 the last.
  const std::vector<uint32_t> s = {4294836224u, 4294836225u, 0, 0, 0, 0, 0, 0, 0, 8};
  const std::vector<uint32_t> v = {0, 6, 5, 0, 0, 0, 0, 0, 0, 0, 8};
  uint32_t perLine = 0;
  const std::string text = Output(bench, [&] {
    perLine = WriteNodeTableHeader(bench.dlg, bench.net, bench.options, " PL:", "   :", 4, true);
    // A label of 0 leaves the title " MA" at the start of the row. Any other label is written in
    // its stead, in a form that depends on the mode: "12|" for 'A', "3:" for 'S' and "42:" for
    // 'V'.
    auto row = [&](const std::vector<uint32_t>& values, char mode, uint32_t offset,
                   uint32_t label) {
      WriteNodeTableRow(bench.dlg, bench.net, bench.options, " MA", "   :", 4, values, mode, true,
                        offset, label, perLine);
    };
    // Modes 'M' and 'P', and 'T' below, take marking, clock position and priority from the nodes,
    // so they need no values.
    row({}, 'M', 0, 0);
    row({}, 'P', 0, 0);
    row(a, 'A', 0, 12);
    row(s, 'S', 1, 3);
    row(v, 'V', 0, 0);
    row(v, 'V', 0, 42);
    row({}, 'V', 0, 0);  // values missing: 0
    WriteNodeTableRow(bench.dlg, bench.net, bench.options, "pri", "   :", 3, {}, 'T', false, 0, 0,
                      perLine);
  });
  EXPECT_EQ(perLine, 17u);
  // In mode 'A' a zero is shown as '.', while mode 'V' writes it as 0. A number wider than its
  // column is not cut: 4294836224 follows one blank and pushes the later columns to the right.
  EXPECT_EQ(text,
            "\r\n PL:   1   2  10"
            "\r\n MA:   1  oo  10"
            "\r\n MA: 101 102 110"
            "\r\n   12|   .   5   ."
            "\r\n    3: 4294836224  oo   8"
            "\r\n MA:   6   5   8"
            "\r\n 42:   6   5   8"
            "\r\n MA:   0   0   0"
            "\r\npri:  7  0");
}

TEST(NodeTable, ColumnsContinueAfterAFullLine) {
  NetFileBench bench;
  for (uint32_t p = 1; p <= 4; ++p) bench.net.NewNode(static_cast<NodeNumber>(p), true);
  bench.dlg.SetLineLength(20);  // (20 - 6) / 4 - 1 = 2 columns a line
  const std::vector<uint32_t> values = {0, 1, 2, 3, 4};
  const std::string text = Output(bench, [&] {
    // The header works out the columns per line, and the row must get the same number, or its
    // values would not stand under their node numbers.
    const uint32_t perLine =
        WriteNodeTableHeader(bench.dlg, bench.net, bench.options, " PL:", "   :", 4, true);
    WriteNodeTableRow(bench.dlg, bench.net, bench.options, " MA", "   :", 4, values, 'V', true, 0,
                      0, perLine);
  });
  // The line is broken after every second column, even after the last one. Four places therefore
  // leave a line with only "   :" at the end.
  EXPECT_EQ(text,
            "\r\n PL:   1   2\r\n   :   3   4\r\n   :"
            "\r\n MA:   1   2\r\n   :   3   4\r\n   :");
}

TEST(NodeTable, ColouredColumnsRepeatTheColouredNodeNumber) {
  NetFileBench bench("", 'C');
  Net& net = bench.net;
  for (uint32_t p = 1; p <= 3; ++p) net.NewNode(static_cast<NodeNumber>(p), true)->marking = p;
  auto first = Net::NewAggregate(20, 2);
  // The members are deliberately out of order, 3 before 1, to show which order the row follows.
  first->members = {net.FindNode(3, true), net.FindNode(1, true)};
  auto second = Net::NewAggregate(7, 1);
  second->members = {net.FindNode(2, true)};
  net.InsertAggregate(true, std::move(first));
  net.InsertAggregate(true, std::move(second));
  const std::string text = Output(bench, [&] {
    const uint32_t perLine =
        WriteNodeTableHeader(bench.dlg, net, bench.options, " PL:", "   :", 3, true);
    WriteNodeTableRow(bench.dlg, net, bench.options, " MA", "   :", 3, {}, 'M', true, 0, 0,
                      perLine);
  });
  // The columns go by aggregate number, so 7 comes before 20 although it was inserted later.
  // Within 20 the order of members is kept, which gives the markings 3 and 1.
  EXPECT_EQ(text, "\r\n PL:  7 20 20\r\n MA:  2  3  1");
}

TEST(NodeTable, ExtremeWidthsAndLineLengths) {
  struct Case {
    uint32_t lineLength;
    uint32_t width;
    uint32_t perLine;
  };
  // A width of 0 counts as 1, so (80 - 6) / 1 - 1 = 73. For a width of 200, or a line of 3
  // characters, the same sum would give less than one column, and 1 is used.
  for (const Case c : {Case{80, 0, 73}, Case{80, 200, 1}, Case{3, 4, 1}}) {
    NetFileBench bench;
    BuildTableNet(bench.net);
    bench.dlg.SetLineLength(c.lineLength);
    uint32_t perLine = 0;
    const std::string text = Output(bench, [&] {
      perLine = WriteNodeTableHeader(bench.dlg, bench.net, bench.options, "P", ":", c.width, true);
    });
    EXPECT_EQ(perLine, c.perLine) << c.width;
    const auto lines = std::count(text.begin(), text.end(), '\n');
    // With one column a line, the three places give a break each, plus the one that starts the
    // table: 4. With 73 columns only the starting one is left.
    EXPECT_EQ(lines, c.perLine == 1 ? 4 : 1) << c.width;
  }
}

}  // namespace
}  // namespace tirm::test
