// The layout of written net files, whole and in part, and the dialogue of
// WriteNet.

#include <gtest/gtest.h>

#include "NetFileSupport.h"

namespace tirm::test {
namespace {

// Places and transitions are numbered in separate series, so number 1 can be added once of each
// kind and FindNode needs isPlace to tell them apart. The number is narrowed to NodeNumber; 65535
// is the largest these tests pass.
Node* Add(Net& net, uint32_t number, bool isPlace, const char* name = "") {
  Node* node = net.NewNode(static_cast<NodeNumber>(number), isPlace);
  node->name = MakeName(name);
  return node;
}

// The blanks after the colon are the empty name of net 0 padded to sixteen characters. A name that
// fills the field, as in the large-number test below, is followed directly by the line end.
const std::string Header0 = "P   M   PRE,POST  NET 0:                \r\n";
const std::string PlaceTitle = "pl-nr. name             icp\r\n";
const std::string TransitionTitle = "tr-nr. name             pri md conditions; signals;\r\n";

// A place line holds number, marking, the transitions of its pre-arcs, a comma and those of its
// post-arcs. Weight 1 is left out, any other follows a colon, so the arcs from 1 and 2 give "1
// 2:2" and the arc to 4 gives ", 4".
TEST(NetFileWrite, PlaceLineWithWeightsAndPostArc) {
  NetFileBench bench;
  Net& net = bench.net;
  Node* p3 = Add(net, 3, true);
  p3->marking = 1;
  net.SetArc(Add(net, 1, false), p3, 1);
  net.SetArc(Add(net, 2, false), p3, 2);
  net.SetArc(p3, Add(net, 4, false), 1);
  const std::string text = bench.Write();
  // The whole text is compared, so column widths, line ends and the "@" that closes a section are
  // all fixed here. With the default kind of net the file ends after the transition lines, without
  // an aggregation section.
  EXPECT_EQ(text, Header0 + "  3 1    1 2:2 , 4 \r\n@\r\n" + PlaceTitle +
                      "    3:                    0\r\n@\r\n" + TransitionTitle +
                      "    1:                    0 v  ;;\r\n"
                      "    2:                    0 v  ;;\r\n"
                      "    4:                    0 v  ;;\r\n@\r\n");
}

// The tenth arc item is followed by "<" and a line break. Place 1 has eleven pre-arcs, so the
// eleventh stands on the continuation line.
TEST(NetFileWrite, EveryTenthArcItemContinuesTheLine) {
  NetFileBench bench;
  Net& net = bench.net;
  Node* p = Add(net, 1, true);
  for (uint32_t t = 1; t <= 11; ++t) net.SetArc(Add(net, t, false), p, 1);
  Node* q = Add(net, 2, true);
  // Place 2 has six pre-arcs and four post-arcs. Its break comes after 10, which shows that items
  // are counted across the comma and that "8:12" is one item. As the tenth item is also the last,
  // the continuation line stays blank.
  for (uint32_t t = 1; t <= 6; ++t) net.SetArc(net.FindNode(t, false), q, 1);
  for (uint32_t t = 7; t <= 10; ++t) net.SetArc(q, net.FindNode(t, false), t == 8 ? 12 : 1);
  const std::string text = bench.Write();
  EXPECT_NE(text.find("  1 0    1 2 3 4 5 6 7 8 9 10 <\r\n     11 \r\n"), std::string::npos);
  EXPECT_NE(text.find("  2 0    1 2 3 4 5 6 , 7 8:12 9 10 <\r\n     \r\n"), std::string::npos);
}

// Numbers of the greatest width must still fit the layout: the 32-bit maximum as net number,
// marking and weight, and 65535 for the nodes. The name "a@b{c" must come out unchanged although
// "@" also ends a section. With no pre-arcs, blanks stand before the comma.
TEST(NetFileWrite, HeaderNamesClockPositionsAndLargeNumbers) {
  NetFileBench bench;
  Net& net = bench.net;
  net.number = 4294967295u;
  net.name = MakeName("sixteen-chars-ok");
  Node* p = Add(net, 65535, true, "a@b{c");
  p->marking = 4294967295u;
  p->icp = 12345;
  net.SetArc(p, Add(net, 65535, false, "Z"), 4294967295u);
  const std::string text = bench.Write();
  EXPECT_EQ(text,
            "P   M   PRE,POST  NET 4294967295:sixteen-chars-ok\r\n"
            " 65535 4294967295    , 65535:4294967295 \r\n@\r\n" +
                PlaceTitle + " 65535: a@b{c            12345\r\n@\r\n" + TransitionTitle +
                " 65535: Z                  0 v  ;;\r\n@\r\n");
}

// One transition line to be written. An empty sources list also means that the transition gets no
// conditions, so both lists are then empty in the expected line.
struct ModeCase {
  const char* label;
  bool greedy;
  bool conjunction;
  std::vector<uint32_t> sources;
  const char* line;
};

class TransitionLines : public ::testing::TestWithParam<ModeCase> {};

TEST_P(TransitionLines, ModeConditionsAndSignals) {
  const ModeCase& c = GetParam();
  NetFileBench bench;
  Net& net = bench.net;
  Add(net, 1, true);
  Add(net, 4, true);
  Node* t = Add(net, 5, false, "fork");
  t->priority = 3;
  t->greedy = c.greedy;
  t->conjunction = c.conjunction;
  // Sources are inserted in the order given, 7 before 2, but the line expects "2 7", so the
  // signals come out sorted.
  for (uint32_t s : c.sources) ListInsert(Add(net, s, false), t->signals);
  if (c.sources.size() > 0) {
    // Place 4 is added before place 1 and the line still expects "1:2 4:1". Unlike an arc, a
    // condition shows its count even when it is 1.
    BagAdd(t->conditions, net.FindNode(4, true), 1);
    BagAdd(t->conditions, net.FindNode(1, true), 2);
  }
  EXPECT_NE(bench.Write().find(c.line), std::string::npos) << c.label;
}

// The mode letter is "g" when greedy is set, whatever conjunction says, then "&" for conjunction
// and "v" otherwise. Tests are named by index because the labels contain blanks, which gtest does
// not accept in test names.
INSTANTIATE_TEST_SUITE_P(
    Modes, TransitionLines,
    ::testing::Values(
        ModeCase{"plain", false, false, {}, "    5: fork               3 v  ;;\r\n"},
        ModeCase{"greedy wins over conjunction",
                 true,
                 true,
                 {},
                 "    5: fork               3 g  ;;\r\n"},
        ModeCase{"conjunction",
                 false,
                 true,
                 {7, 2},
                 "    5: fork               3 &  1:2 4:1 ; 2 7;\r\n"},
        ModeCase{
            "disjunction", false, false, {9}, "    5: fork               3 v  1:2 4:1 ; 9;\r\n"}),
    [](const auto& info) { return std::to_string(info.index); });

// Places 1..3 in coloured places 10 {1, 2} and 20 {3}; transitions 1..9 of
// which 1..8 reach place 1 and 9 reaches place 3, in coloured transition 30.
void BuildColouredNet(Net& net) {
  for (uint32_t p = 1; p <= 3; ++p) Add(net, p, true);
  for (uint32_t t = 1; t <= 9; ++t) {
    // Place 2 gets no arc at all, so a selection that includes it can be told from one that holds
    // place 1 alone.
    Node* transition = Add(net, t, false);
    net.SetArc(transition, net.FindNode(t == 9 ? 3 : 1, true), 1);
  }
  auto place10 = Net::NewAggregate(10, 2);
  place10->name = MakeName("A");
  place10->members = {net.FindNode(1, true), net.FindNode(2, true)};
  auto place20 = Net::NewAggregate(20, 1);
  place20->name = MakeName("sixteen-chars-ok");
  place20->members = {net.FindNode(3, true)};
  auto transition30 = Net::NewAggregate(30, 9);
  transition30->name = MakeName("T");
  for (uint32_t t = 1; t <= 9; ++t) transition30->members[t - 1] = net.FindNode(t, false);
  // The list holds addresses because a unique_ptr cannot be copied into it; the aggregates are
  // moved out through them.
  for (auto* list : {&place10, &place20, &transition30}) {
    // The kind is read from the number before the move empties the pointer. 30 is the one
    // transition aggregate here.
    const bool isPlace = (*list)->number != 30;
    Aggregate* a = net.InsertAggregate(isPlace, std::move(*list));
    // Membership is kept on both sides: the aggregate lists its nodes, and each node points back
    // to the aggregate now held by the net.
    for (Node* member : a->members) member->aggregate = a;
  }
}

// Eight members fill a line, which then ends in ">", and the ninth goes below, aligned with the
// first. The 'C' given to the bench brings in the aggregation section.
TEST(NetFileWrite, AggregationSectionContinuesAfterEightMembers) {
  NetFileBench bench("", 'C');
  BuildColouredNet(bench.net);
  const std::string text = bench.Write();
  const std::string aggregation =
      "@\r\nAGGREGATION:\r\nplaces:\r\n"
      "   10:A                   1     2 \r\n"
      "   20:sixteen-chars-ok    3 \r\n"
      "@\r\ntransitions:\r\n"
      "   30:T                   1     2     3     4     5     6     7     8  >\r\n"
      "                           9 \r\n"
      "@\r\n";
  // Stops the test when the text is too short; the unsigned subtraction in the next line would
  // otherwise wrap round.
  ASSERT_GE(text.size(), aggregation.size());
  EXPECT_EQ(text.substr(text.size() - aggregation.size()), aggregation);
}

// Place 1 is reached by transitions 1 to 8, so transition 9, places 2 and 3 and coloured place 20
// drop out. References to them go too: transition 1 loses its condition on place 3 and its signal
// from 9. Coloured transition 30 keeps eight members, and the ">" after the eighth leaves a blank
// continuation line.
TEST(NetFileWrite, PartOfTheNetKeepsOnlyWhatTheSelectedPlacesReach) {
  NetFileBench bench("", 'C');
  Net& net = bench.net;
  BuildColouredNet(net);
  Node* t1 = net.FindNode(1, false);
  BagAdd(t1->conditions, net.FindNode(1, true), 1);
  BagAdd(t1->conditions, net.FindNode(3, true), 1);
  ListInsert(net.FindNode(2, false), t1->signals);
  ListInsert(net.FindNode(9, false), t1->signals);
  NodeSet places;
  NodeSetIncl(places, 1);
  NodeSetIncl(places, 77);  // not a place: ignored
  const std::string text = bench.Write(&places);
  EXPECT_EQ(text, Header0 + "  1 0    1 2 3 4 5 6 7 8 \r\n@\r\n" + PlaceTitle +
                      "    1:                    0\r\n@\r\n" + TransitionTitle +
                      "    1:                    0 v  1:1 ; 2;\r\n"
                      "    2:                    0 v  ;;\r\n"
                      "    3:                    0 v  ;;\r\n"
                      "    4:                    0 v  ;;\r\n"
                      "    5:                    0 v  ;;\r\n"
                      "    6:                    0 v  ;;\r\n"
                      "    7:                    0 v  ;;\r\n"
                      "    8:                    0 v  ;;\r\n"
                      "@\r\nAGGREGATION:\r\nplaces:\r\n"
                      "   10:A                   1 \r\n"
                      "@\r\ntransitions:\r\n"
                      "   30:T                   1     2     3     4     5     6     7     8  >\r\n"
                      "                       \r\n"
                      "@\r\n");
}

// An empty net gives the message and the result 0, and no file is created under the default name.
TEST(NetFileWrite, EmptyNetIsNotWritten) {
  NetFileBench bench;
  EXPECT_EQ(WriteNet(bench.dlg, bench.net, bench.options, CatPetriNet + AskNot), 0u);
  EXPECT_NE(bench.Shown().find("The net is empty!"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(bench.Dir() / "net00.pnt"));
}

// The key "!" picks the terminal. The result is 0 as for an unwritten net, the session report
// stays empty and no net file appears.
TEST(NetFileWrite, TerminalChosenForTheOutputWritesNothing) {
  NetFileBench bench("!");
  Add(bench.net, 1, true);
  EXPECT_EQ(WriteNet(bench.dlg, bench.net, bench.options, CatPetriNet), 0u);
  EXPECT_TRUE(bench.dlg.SessionIsOutput());
  EXPECT_EQ(bench.File("SESSION.vrk"), "");
  EXPECT_FALSE(std::filesystem::exists(bench.Dir() / "net00.pnt"));
}

// The typed name has no extension; ".pnt" is added, and the session report shows the completed
// name.
TEST(NetFileWrite, WrittenFileIsReportedInTheSessionReport) {
  NetFileBench bench("part\n");
  Add(bench.net, 1, true);
  EXPECT_EQ(WriteNet(bench.dlg, bench.net, bench.options, CatPetriNet), OutputFileOpen);
  EXPECT_EQ(bench.File("SESSION.vrk"), "Net written to part.pnt\r\n");
  EXPECT_EQ(bench.File("part.pnt").substr(0, 4), "P   ");
}

TEST(NetFileWrite, PlacesSelectedAtTheTerminal) {
  // Place 2, an unknown number, Enter alone, place 1, then '@'.
  NetFileBench bench("2\n9\n\n1\n@\n");
  Net& net = bench.net;
  for (uint32_t p = 1; p <= 3; ++p) Add(net, p, true, p == 2 ? "second" : "");
  // Selection starts from an empty set and is filled by the keys. Places are picked as 2 then 1
  // but written in ascending order, and place 3, not picked, must be absent.
  WriteNet(bench.dlg, net, bench.options, true, NodeSet{}, CatPetriNet);
  const std::string shown = bench.Shown();
  EXPECT_NE(shown.find("Select place> 2 \b.second\n"), std::string::npos) << shown;
  EXPECT_NE(shown.find("Select place> 9  not found\n"), std::string::npos) << shown;
  const std::string text = bench.File("net00.pnt");
  EXPECT_NE(text.find("  1 0    \r\n  2 0    \r\n@\r\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("  3 0"), std::string::npos);
}

// Q ends the selection before a place is given, and an empty selection gives 0 and no file instead
// of the whole net.
TEST(NetFileWrite, NothingSelectedWritesNothing) {
  NetFileBench bench("Q");
  Add(bench.net, 1, true);
  EXPECT_EQ(WriteNet(bench.dlg, bench.net, bench.options, true, NodeSet{}, CatPetriNet), 0u);
  EXPECT_FALSE(std::filesystem::exists(bench.Dir() / "net00.pnt"));
}

// In a coloured net the number typed is that of a coloured place: 10 brings in places 1 and 2, its
// two colours. Place 2 has no arcs but is still written. The category CatColnet gives the
// extension ".cnt".
TEST(NetFileWrite, ColouredSelectionTakesEveryColour) {
  NetFileBench bench("10\n@\n", 'C');
  BuildColouredNet(bench.net);
  WriteNet(bench.dlg, bench.net, bench.options, true, NodeSet{}, CatColnet);
  const std::string text = bench.File("net00.cnt");
  EXPECT_NE(text.find("  1 0    1 2 3 4 5 6 7 8 \r\n  2 0    \r\n@\r\n"), std::string::npos)
      << text;
  EXPECT_NE(bench.Shown().find("\b.A"), std::string::npos);
}

}  // namespace
}  // namespace tirm::test
