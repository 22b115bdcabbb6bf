// The lenient net reader: what each section accepts, reading into a net that
// is not empty, refused node numbers and the aggregation section.

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "NetFileSupport.h"

namespace tirm::test {
namespace {

using Arcs = std::vector<std::pair<uint32_t, uint32_t>>;  // node number, count

// Nodes are compared by number, as their addresses differ from net to net. The order of the bag is
// kept and thus checked too.
Arcs ArcsOf(const Bag& bag) {
  Arcs arcs;
  for (const BagCell& cell : bag) arcs.emplace_back(cell.node->number, cell.count);
  return arcs;
}

// Keeps the order of the list, so the expected vectors below also fix the order in which signal
// sources are held.
std::vector<uint32_t> NumbersOf(const NodeList& list) {
  std::vector<uint32_t> numbers;
  for (const Node* node : list) numbers.push_back(node->number);
  return numbers;
}

// A null member becomes 0, so a gap in an aggregate shows up as a failed comparison instead of a
// crash.
std::vector<uint32_t> MembersOf(const Aggregate& aggregate) {
  std::vector<uint32_t> numbers;
  for (const Node* node : aggregate.members) numbers.push_back(node ? node->number : 0);
  return numbers;
}

const char* const PlaceTitle = "pl-nr. name             icp\r\n";
const char* const TransitionTitle = "tr-nr. name             pri md conditions; signals;\r\n";

// Puts the sections in the order the reader takes them: places, names, transitions, aggregation.
// The first three are closed with "@" here, but the aggregation text must bring its own heading
// and "@" lines. No line ends are added to the arguments, so a last line without "\r\n" would run
// into the "@".
std::string NetText(std::string_view places, std::string_view names = "",
                    std::string_view transitions = "", std::string_view aggregation = "") {
  std::string text = "P   M   PRE,POST  NET 0:x\r\n";
  text += places;
  text += "@\r\n";
  text += PlaceTitle;
  text += names;
  text += "@\r\n";
  text += TransitionTitle;
  text += transitions;
  text += "@\r\n";
  text += aggregation;
  return text;
}

// The net keeps the node; the pointer is for setting further fields. The number is narrowed by the
// cast, so callers must pass one that fits NodeNumber.
Node* Add(Net& net, uint32_t number, bool isPlace, const char* name = "") {
  Node* node = net.NewNode(static_cast<NodeNumber>(number), isPlace);
  node->name = MakeName(name);
  return node;
}

// A coloured net with every feature the file carries.
void BuildRichNet(Net& net) {
  net.number = 42;
  net.name = MakeName("rich!net#1");
  Node* p1 = Add(net, 1, true, "in_1");
  // The name is exactly 16 characters long, so no blank is left between it and what follows in a
  // fixed-width name column.
  Node* p2 = Add(net, 2, true, "sixteen-chars-ok");
  Node* p3 = Add(net, 12345, true, "far");
  p1->marking = 3;
  p2->icp = 7;
  Node* t1 = Add(net, 1, false, "go");
  Node* t2 = Add(net, 2, false, "back");
  // The name is made of characters that have a meaning elsewhere in the file, such as the '@' that
  // ends a section and the ';' that ends the conditions. Within a name they must be read as plain
  // text.
  Node* t3 = Add(net, 3, false, "@a;b:c<d>e");
  Node* t4 = Add(net, 54321, false, "x");
  net.SetArc(p1, t1, 2);
  net.SetArc(t1, p2, 1);
  net.SetArc(p2, t2, 1);
  // 65536 is one more than 16 bits can hold: arc counts may go beyond the range that node numbers
  // are kept to.
  net.SetArc(t2, p1, 65536);
  net.SetArc(t3, p3, 1);
  // Twelve transitions, 10 to 21, each with its own number as the arc count. They give place 12345
  // a long list of arcs, which the reading test counts again.
  for (uint32_t t = 10; t <= 21; ++t) net.SetArc(p3, Add(net, t, false), t);
  t1->priority = 5;
  t2->greedy = true;
  t3->conjunction = true;
  ListInsert(t1, t3->signals);
  ListInsert(t2, t3->signals);
  // A transition may be among its own signal sources, as here and for t4 below.
  ListInsert(t3, t3->signals);
  BagAdd(t3->conditions, p1, 1);
  BagAdd(t3->conditions, p2, 4);
  ListInsert(t4, t4->signals);
  auto colours = Net::NewAggregate(1, 2);
  colours->name = MakeName("sixteen-chars-ok");
  colours->members = {p1, p3};
  // An aggregate number may lie above 65535, unlike a node number, which is refused there.
  auto single = Net::NewAggregate(70000, 1);
  single->name = MakeName("p2");
  single->members = {p2};
  auto transitions = Net::NewAggregate(3, 0);
  transitions->name = MakeName("all");
  // Runs after the last transition was added, so the aggregate takes in all 16 of them. It was
  // made with no member slots, hence push_back and not an assignment by index.
  for (Node* t : net.Transitions()) transitions->members.push_back(t);
  for (auto* a : {&colours, &single}) {
    // The net takes over the aggregate, so the moved-from pointer is of no more use and the
    // returned one is taken instead. Inserting does not replace the next step: the link from each
    // member back to its aggregate is set by hand.
    Aggregate* inserted = net.InsertAggregate(true, std::move(*a));
    for (Node* member : inserted->members) member->aggregate = inserted;
  }
  Aggregate* inserted = net.InsertAggregate(false, std::move(transitions));
  for (Node* member : inserted->members) member->aggregate = inserted;
}

TEST(NetFileRead, RichColouredNetReadsBackAsWritten) {
  NetFileBench first("", 'C');
  BuildRichNet(first.net);
  const std::string text = first.Write();

  NetFileBench second("", 'C');
  ASSERT_TRUE(second.Read(text));
  // Equal texts alone would not show a field that the writer leaves out, as it would be missing
  // from both. The checks that follow therefore look at the fields of the net itself.
  EXPECT_EQ(second.Write(), text);
  const Net& net = second.net;
  EXPECT_EQ(net.number, 42u);
  EXPECT_EQ(TrimmedName(net.name), "rich!net#1");
  const Node* t3 = net.FindNode(3, false);
  ASSERT_NE(t3, nullptr);
  EXPECT_EQ(NumbersOf(t3->signals), (std::vector<uint32_t>{1, 2, 3}));
  EXPECT_EQ(ArcsOf(t3->conditions), (Arcs{{1, 1}, {2, 4}}));
  EXPECT_TRUE(t3->conjunction);
  EXPECT_EQ(ArcsOf(net.FindNode(2, false)->preArcs), (Arcs{{2, 1}}));
  EXPECT_EQ(ArcsOf(net.FindNode(2, false)->postArcs), (Arcs{{1, 65536}}));
  EXPECT_EQ(ArcsOf(net.FindNode(12345, true)->postArcs).size(), 12u);
  EXPECT_EQ(net.FindNode(2, true)->icp, 7u);
  ASSERT_EQ(net.ColouredPlaceCount(), 2u);
  // The full aggregate name is followed directly by a five-digit member.
  EXPECT_EQ(MembersOf(*net.ColouredPlaces()[0]), (std::vector<uint32_t>{1, 12345}));
  EXPECT_EQ(net.FindNode(12345, true)->aggregate, net.ColouredPlaces()[0].get());
  // Compares with the net's own count, so the aggregate must still hold every transition after the
  // reading.
  EXPECT_EQ(net.ColouredTransitions()[0]->MemberCount(), net.TransitionCount());
}

TEST(NetFileRead, LoneLineFeedsReadLikeCarriageReturnAndLineFeed) {
  NetFileBench first("", 'C');
  BuildRichNet(first.net);
  const std::string text = first.Write();
  std::string lineFeeds;
  for (char c : text) {
    if (c != '\r') lineFeeds += c;
  }
  NetFileBench second("", 'C');
  ASSERT_TRUE(second.Read(lineFeeds));
  // The input has bare line feeds, but the writer puts carriage return and line feed again, so the
  // result equals the text before the stripping.
  EXPECT_EQ(second.Write(), text);
}

TEST(NetFileRead, FileNotBeginningWithPIsRefusedAndTheNetStays) {
  // A small 'p', an empty file, a blank before the 'P' and a bare line end are all refused: the
  // very first character must be a capital 'P'.
  for (const char* text : {"p   M\r\n  1 0    \r\n@\r\n", "", " P", "\r\n"}) {
    NetFileBench bench;
    Add(bench.net, 5, true, "kept");
    EXPECT_FALSE(bench.Read(text));
    EXPECT_EQ(bench.Shown(), "Wrong file!\n");
    // Place 5 was there before the reading. A refusal has to come before the reader changes the
    // net, or this count would differ.
    EXPECT_EQ(bench.net.PlaceCount(), 1u);
    EXPECT_EQ(bench.net.TransitionCount(), 0u);
    EXPECT_TRUE(bench.dlg.InputIsTerminal());
  }
}

// The line gives the place number, the marking, the arcs before the comma (pre) and the arcs after
// it (post).
struct PlaceLineCase {
  const char* line;
  uint32_t marking;
  Arcs pre;
  Arcs post;
};

class PlaceLines : public ::testing::TestWithParam<PlaceLineCase> {};

TEST_P(PlaceLines, ArcsAndMarking) {
  const PlaceLineCase& c = GetParam();
  NetFileBench bench;
  ASSERT_TRUE(bench.Read(NetText(c.line)));
  // Looked up as place 1, so the line of each case has to describe that place.
  const Node* place = bench.net.FindNode(1, true);
  ASSERT_NE(place, nullptr);
  EXPECT_EQ(bench.net.PlaceCount(), 1u);
  EXPECT_EQ(place->marking, c.marking);
  EXPECT_EQ(ArcsOf(place->preArcs), c.pre);
  EXPECT_EQ(ArcsOf(place->postArcs), c.post);
}

// An arc without ':' has the count 1, and a count of 0 leaves no arc. When a transition is
// repeated on one side the last count stands: "5:2 5:3" gives {5, 3}. Blanks around the colon and
// stray letters are passed over. A '<' continues the list on the next line, so "1 2 <", "3 , 4 <"
// and "5" give pre 1, 2, 3 and post 4, 5. Numbers too large for 32 bits stop at 4294967295.
INSTANTIATE_TEST_SUITE_P(
    Lenient, PlaceLines,
    ::testing::Values(
        PlaceLineCase{"  1 2    5 6:3 , 7 \r\n", 2, {{5, 1}, {6, 3}}, {{7, 1}}},
        PlaceLineCase{"1   2   5 : 3  x 6 ,  7:2 junk\r\n", 2, {{5, 3}, {6, 1}}, {{7, 2}}},
        PlaceLineCase{"  1 0    5:0 2 , 6 \r\n", 0, {{5, 2}}, {{6, 1}}},
        PlaceLineCase{"  1 0    5:0\r\n", 0, {}, {}},
        PlaceLineCase{"  1 0    , 6 7 \r\n", 0, {}, {{6, 1}, {7, 1}}},
        PlaceLineCase{"  1 3\r\n", 3, {}, {}}, PlaceLineCase{"  1\r\n", 0, {}, {}},
        PlaceLineCase{"\r\n\r\n  1 0    1 2 <\r\n  3 , 4 <\r\n 5\r\n",
                      0,
                      {{1, 1}, {2, 1}, {3, 1}},
                      {{4, 1}, {5, 1}}},
        PlaceLineCase{"  1 99999999999    5:99999999999 \r\n", 4294967295u, {{5, 4294967295u}}, {}},
        PlaceLineCase{"  1 0    5:2 5:3 , 5 , 6\r\n", 0, {{5, 3}}, {{5, 1}, {6, 1}}}),
    [](const auto& info) { return std::to_string(info.index); });

TEST(NetFileRead, PlaceSectionEndsAtQ) {
  NetFileBench bench;
  // The 'Q' stands in the middle of the arcs. The arc to 3 before it is kept, while the 4 after it
  // and the whole line of place 2 are not read as places or arcs.
  ASSERT_TRUE(bench.Read("P\r\n  1 0    3 Q 4\r\n  2 0    \r\n@\r\n"));
  EXPECT_EQ(bench.net.PlaceCount(), 1u);
  EXPECT_EQ(ArcsOf(bench.net.FindNode(1, true)->preArcs), (Arcs{{3, 1}}));
}

// Each text also names place 2 "two" with clock position 2, which the test checks, so a bad entry
// for place 1 must not swallow the entry after it.
struct NameCase {
  const char* lines;
  const char* name1;
  uint32_t icp1;
};

class PlaceNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(PlaceNames, NameAndClockPosition) {
  const NameCase& c = GetParam();
  NetFileBench bench;
  ASSERT_TRUE(bench.Read(NetText("  1 0    \r\n  2 0    \r\n", c.lines)));
  const Node* p1 = bench.net.FindNode(1, true);
  EXPECT_EQ(TrimmedName(p1->name), c.name1);
  EXPECT_EQ(p1->icp, c.icp1);
  EXPECT_EQ(TrimmedName(bench.net.FindNode(2, true)->name), "two");
  EXPECT_EQ(bench.net.FindNode(2, true)->icp, 2u);
  // The case with "9: ghost" names a place that the net does not have. It must be passed over
  // without making a place.
  EXPECT_EQ(bench.net.PlaceCount(), 2u);
}

// One character after the colon is skipped, whatever it is: "1:-one-" gives "one-". The name then
// ends at the first blank, and the clock position is what follows directly. So "ab 12" with a 7
// further on gives "ab" and 12, and "ab cd" with a 7 gives "ab" and 0, because "cd" is no number.
INSTANTIATE_TEST_SUITE_P(
    Lenient, PlaceNames,
    ::testing::Values(NameCase{"    1: one  12\r\n    2: two  2\r\n", "one", 12},
                      NameCase{"    1: ab cd              7\r\n    2: two  2\r\n", "ab", 0},
                      NameCase{"    1: p1\r\n    2: two  2\r\n", "p1", 0},
                      NameCase{"    1: ab 12              7\r\n    2: two  2\r\n", "ab", 12},
                      NameCase{"    1:\r\n    2: two  2\r\n", "", 0},
                      NameCase{"  9: ghost 3:4\r\n 2: two 2\r\n  1: one 1\r\n", "one", 1},
                      NameCase{"1:-one-\r\n2:~two 2\r\n", "one-", 0}),
    [](const auto& info) { return std::to_string(info.index); });

// shown holds just the error messages. The line feed that the reader writes before them is added
// in the test.
struct TransitionCase {
  const char* line;
  const char* name;
  uint32_t priority;
  bool greedy;
  bool conjunction;
  Arcs conditions;
  std::vector<uint32_t> signals;
  const char* shown;
};

class TransitionLineReads : public ::testing::TestWithParam<TransitionCase> {};

TEST_P(TransitionLineReads, FieldsAfterTheName) {
  const TransitionCase& c = GetParam();
  NetFileBench bench;
  std::string lines = c.line;
  // A second, sound line follows each case. If the reader lost its place in the damaged line,
  // transition 8 would be missing or have other values.
  lines += "    8: next   1 v  ;;\r\n";
  // Only places 1 and 2 exist, so a condition on place 9 cannot be resolved and counts as an
  // error.
  ASSERT_TRUE(bench.Read(NetText("  1 0    \r\n  2 0    \r\n", "", lines)));
  const Node* t = bench.net.FindNode(5, false);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(TrimmedName(t->name), c.name);
  EXPECT_EQ(t->priority, c.priority);
  EXPECT_EQ(t->greedy, c.greedy);
  EXPECT_EQ(t->conjunction, c.conjunction);
  EXPECT_EQ(ArcsOf(t->conditions), c.conditions);
  EXPECT_EQ(NumbersOf(t->signals), c.signals);
  const Node* next = bench.net.FindNode(8, false);
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(TrimmedName(next->name), "next");
  EXPECT_EQ(next->priority, 1u);
  EXPECT_EQ(bench.Shown(), std::string("\n") + c.shown);
}

// After the name come priority, mode, conditions up to ';' and signal sources up to ';'. Missing
// fields keep 0, false or empty. A 'g' makes the transition greedy only when a priority stands
// before it and no signal source follows. In "1:2 9:1 1:" the unknown place 9 and the missing
// count after "1:" give one message each, and {1, 2} stays. In "3 4" with no closing ';' the 3 is
// kept and the 4 is not.
INSTANTIATE_TEST_SUITE_P(
    Lenient, TransitionLineReads,
    ::testing::Values(
        TransitionCase{"    5: fork     3 &  1:2 2:1 ; 2 7;\r\n",
                       "fork",
                       3,
                       false,
                       true,
                       {{1, 2}, {2, 1}},
                       {2, 7},
                       ""},
        TransitionCase{"    5: t\r\n", "t", 0, false, false, {}, {}, ""},
        TransitionCase{"    5: t   9\r\n", "t", 9, false, false, {}, {}, ""},
        // The name ends at its blank; the digit after it is taken as the
        // priority and the real priority as the mode.
        TransitionCase{
            "    5: t 1a           0 g  ;;\r\n", "t", 1, false, false, {}, {}, " Bag error!\n"},
        TransitionCase{"    5: t   g  ;;\r\n", "t", 0, false, false, {}, {}, ""},
        TransitionCase{"    5: t   0 g  ;;\r\n", "t", 0, true, false, {}, {}, ""},
        TransitionCase{"    5: t   0 g  ; 3 5;\r\n", "t", 0, false, false, {}, {3, 5}, ""},
        TransitionCase{"    5: t   0 v  1:2 ;\r\n", "t", 0, false, false, {{1, 2}}, {}, ""},
        TransitionCase{"    5: t   0 v  1:2 9:1 1:\r\n",
                       "t",
                       0,
                       false,
                       false,
                       {{1, 2}},
                       {},
                       " Bag error!\n Bag error!\n"},
        TransitionCase{"    5: t   0 v  ; 3 4\r\n", "t", 0, false, false, {}, {3}, ""}),
    [](const auto& info) { return std::to_string(info.index); });

TEST(NetFileRead, OnlyATransitionWithoutSignalSourcesIsGreedy) {
  NetFileBench bench;
  // Both lines describe transition 5. The first gives it the source 3, which the second does not
  // remove, so the 'g' of the second line is without effect although that line lists no sources
  // itself.
  ASSERT_TRUE(
      bench.Read(NetText("  1 0    \r\n", "", "    5: t   0 v  ; 3;\r\n    5: t   0 g  ;;\r\n")));
  const Node* t = bench.net.FindNode(5, false);
  EXPECT_FALSE(t->greedy);
  EXPECT_EQ(NumbersOf(t->signals), (std::vector<uint32_t>{3}));
}

TEST(NetFileRead, IntoANetThatIsNotEmpty) {
  NetFileBench bench;
  Net& net = bench.net;
  Node* p1 = Add(net, 1, true, "old");
  Node* p9 = Add(net, 9, true, "stays");
  Node* t1 = Add(net, 1, false, "old");
  Node* t2 = Add(net, 2, false, "stays");
  // Arcs and conditions run between nodes that the file replaces and nodes it does not mention, so
  // the checks can tell what is dropped, kept or merged.
  net.SetArc(p1, t1, 4);
  net.SetArc(t2, p9, 1);
  BagAdd(t1->conditions, p9, 2);
  BagAdd(t2->conditions, p1, 1);
  t1->priority = 6;
  t1->greedy = true;
  ListInsert(t2, t1->signals);

  // The text replaces place 1 and its arcs to transitions 2 and 3, and then describes transition 1
  // anew. Place 9 and transition 2 have no line of their own.
  ASSERT_TRUE(bench.Read(
      NetText("  1 5    2 , 3 \r\n", "    1: new      1\r\n", "    1: renamed  0 &  ; 3;\r\n")));
  // Found again by number: the reader replaces the place, so p1 must not be used after the
  // reading.
  const Node* place = net.FindNode(1, true);
  EXPECT_EQ(TrimmedName(place->name), "new");
  EXPECT_EQ(place->marking, 5u);
  EXPECT_EQ(ArcsOf(place->preArcs), (Arcs{{2, 1}}));
  EXPECT_EQ(ArcsOf(place->postArcs), (Arcs{{3, 1}}));
  // The old arc from place 1 to transition 1 is gone from the transition's side as well, so no
  // cell is left that points to the replaced place.
  EXPECT_TRUE(net.FindNode(1, false)->postArcs.empty() && net.FindNode(1, false)->preArcs.empty());
  EXPECT_EQ(TrimmedName(net.FindNode(9, true)->name), "stays");
  const Node* transition = net.FindNode(1, false);
  EXPECT_EQ(TrimmedName(transition->name), "renamed");
  EXPECT_EQ(transition->priority, 0u);
  EXPECT_FALSE(transition->greedy);
  EXPECT_TRUE(transition->conjunction);
  EXPECT_TRUE(transition->conditions.empty());
  // Signal sources are added to, not replaced: 2 was there before and 3 comes from the file.
  // Priority, mode and conditions, in contrast, take the values of the new line.
  EXPECT_EQ(NumbersOf(transition->signals), (std::vector<uint32_t>{2, 3}));
  // The replaced place went from the conditions of the other transitions.
  EXPECT_TRUE(net.FindNode(2, false)->conditions.empty());
  // The arc to place 9 stays from before, and the arc to place 1 comes from the new place line,
  // where transition 2 stands before the comma.
  EXPECT_EQ(ArcsOf(net.FindNode(2, false)->postArcs), (Arcs{{1, 1}, {9, 1}}));
}

// Counts above 100000 leave with the arc or place they belong to.
TEST(NetFileRead, HeavyArcsAndConditionsGoWithTheirPlace) {
  NetFileBench bench;
  Net& net = bench.net;
  Node* t7 = Add(net, 7, false);
  BagAdd(t7->conditions, Add(net, 1, true), 300000);
  ASSERT_TRUE(bench.Read(NetText("  1 0    3:200000 3:5 , 4:300000 \r\n")));
  // The second entry for transition 3 replaces the first, so 5 is left and not 200005. The next
  // check finds the same count on the transition's side.
  EXPECT_EQ(ArcsOf(net.FindNode(1, true)->preArcs), (Arcs{{3, 5}}));
  EXPECT_EQ(ArcsOf(net.FindNode(3, false)->postArcs), (Arcs{{1, 5}}));
  // t7 may still be used, since the file gives no line for transition 7. Only its condition on the
  // replaced place 1 is dropped.
  EXPECT_TRUE(t7->conditions.empty());
  // The same place is read again without arcs. Transitions 3 and 4 stay in the net, but their arc
  // lists must now be empty.
  ASSERT_TRUE(bench.Read(NetText("  1 0    \r\n")));
  EXPECT_TRUE(net.FindNode(3, false)->postArcs.empty());
  EXPECT_TRUE(net.FindNode(4, false)->preArcs.empty());
}

// The label names the spot where the number stands and is printed when a check fails.
struct RefusedCase {
  const char* label;
  std::string text;
};

class RefusedNumbers : public ::testing::TestWithParam<RefusedCase> {};

// A file with a node number above 65535 (4294967297 would be 1 after a
// 32-bit wrap, 65537 would be 1 in 16 bits) is refused as a whole, with one
// message on the terminal and the current output, and the net stays as it
// was: empty, or the net read before.
TEST_P(RefusedNumbers, RefuseTheWholeFileOnce) {
  const RefusedCase& c = GetParam();
  for (const bool before : {false, true}) {
    SCOPED_TRACE(before ? "into a net" : "into an empty net");
    NetFileBench bench("", 'C');
    // Covers arcs, a name, a condition, a signal source and an aggregate, so a loss in any of them
    // would change the text compared at the end.
    const std::string earlier = NetText(
        "  9 4    7 , 8:2 \r\n", "    9: nine       3\r\n", "    7: seven      2 &  9:1 ; 8;\r\n",
        "AGGREGATION:\r\nplaces:\r\n    3:c    9 \r\n@\r\ntransitions:\r\n@\r\n");
    if (before) {
      ASSERT_TRUE(bench.Read(earlier));
    }
    // Taken before the report file is opened, because Write() opens and closes an output file of
    // its own.
    const std::string written = bench.Write();
    bench.dlg.Naming().defaultName = "report.pnt";
    // Read() closes only the input, so this output stays open while the reader runs and catches
    // the message.
    bench.dlg.OpenCategoryFile(false, true, CatPetriNet + AskNot);
    EXPECT_FALSE(bench.Read(c.text)) << c.label;
    // Closed here so that the file is complete when File() reads it below.
    bench.dlg.CloseFiles(false, true);
    const std::string line = std::string(NodeNumberRefused) + "\n";
    const std::string shown = bench.Shown();
    // Equal first and last positions mean that the line does not occur twice. They are equal as
    // well when it does not occur at all, which the next check rules out.
    EXPECT_EQ(shown.find(line), shown.rfind(line)) << c.label;
    EXPECT_NE(shown.find(line), std::string::npos) << c.label;
    EXPECT_EQ(bench.File("report.pnt"), std::string(NodeNumberRefused) + "\r\n") << c.label;
    EXPECT_EQ(bench.Write(), written) << c.label;
  }
}

// Each case puts the number in another spot of the file. Correct lines stand before it, so
// refusing has to undo or hold back what was already read.
INSTANTIATE_TEST_SUITE_P(
    Numbers, RefusedNumbers,
    ::testing::Values(
        RefusedCase{"place", NetText("  2 0    \r\n 65537 1    1 , 1 \r\n")},
        RefusedCase{"wrapped place", NetText("  2 0    \r\n 4294967297 1    , 1:2 \r\n")},
        RefusedCase{"pre-arc", NetText("  2 0    65537 , 4294967297:3 \r\n")},
        RefusedCase{"place name", NetText("  2 0    \r\n", " 65538: x 1\r\n    2: two 0\r\n")},
        RefusedCase{"transition",
                    NetText("  2 0    \r\n", "", " 65537: t   0 v  ;;\r\n    1: one 0 v  ;;\r\n")},
        RefusedCase{"signal source",
                    NetText("  2 0    \r\n  1 0    \r\n", "", "    1: t   0 v  ; 65537;\r\n")},
        RefusedCase{"condition", NetText("  2 0    \r\n  1 0    \r\n", "",
                                         "    1: t   0 v  4294967297:1 ;;\r\n")},
        RefusedCase{"member",
                    NetText("  2 0    \r\n  1 0    \r\n", "", "",
                            "AGGREGATION:\r\nplaces:\r\n    1:c 65537 \r\n    2:d 4294967297 "
                            "\r\n@\r\ntransitions:\r\n@\r\n")}),
    [](const auto& info) { return std::to_string(info.index); });

TEST(NetFileRead, AggregationSection) {
  NetFileBench bench("", 'C');
  const std::string places = "  1 0    \r\n  2 0    \r\n  3 0    \r\n  4 0    \r\n";
  // Aggregate 7 takes 3 and 1. The second 7 is ignored, so place 4 stays free for aggregate 9.
  // That one lists 1, 2, 4, 2 and, after the '>' that continues the line, 3. Without the places of
  // aggregate 7 and the repeated 2 it keeps {2, 4}. Aggregate 8 has no valid member and does not
  // appear, which leaves two coloured places.
  const std::string aggregation =
      "AGGREGATION:\r\nplaces:\r\n"
      "    7:seven    3    1 \r\n"  // members sorted
      "    7:again    4 \r\n"       // number used before: ignored
      "    8:none    99 \r\n"       // no member is a place: dropped
      "    5 6\r\n"                 // numbers without ':': an error each
      "    9:nine     1    2    4    2  >\r\n"
      "                       3 \r\n"  // 1 and 3 belong to 7 already
      "@\r\ntransitions:\r\n"
      "   10:ten      1 \r\n"
      "@\r\n";
  // Transition 1 is needed here, as the aggregate 10 would otherwise have no member.
  ASSERT_TRUE(bench.Read(NetText(places, "", "    1: t   0 v  ;;\r\n", aggregation)));
  const Net& net = bench.net;
  ASSERT_EQ(net.ColouredPlaceCount(), 2u);
  EXPECT_EQ(net.ColouredPlaces()[0]->number, 7u);
  EXPECT_EQ(TrimmedName(net.ColouredPlaces()[0]->name), "seven");
  EXPECT_EQ(MembersOf(*net.ColouredPlaces()[0]), (std::vector<uint32_t>{1, 3}));
  EXPECT_EQ(MembersOf(*net.ColouredPlaces()[1]), (std::vector<uint32_t>{2, 4}));
  EXPECT_EQ(net.FindNode(4, true)->aggregate, net.ColouredPlaces()[1].get());
  EXPECT_EQ(net.FindNode(4, true)->aggregate, net.FindNode(2, true)->aggregate);
  ASSERT_EQ(net.ColouredTransitionCount(), 1u);
  EXPECT_EQ(MembersOf(*net.ColouredTransitions()[0]), (std::vector<uint32_t>{1}));
  // Two messages for the line "5 6", one for each number. The other passed-over entries, such as
  // the second 7 and the unknown place 99, are dropped silently.
  EXPECT_EQ(bench.Shown(), "\n read colours error \n read colours error \n");
}

TEST(NetFileRead, BlackTokensIgnoreTheAggregationSection) {
  // The bench has token type 'B' unless told otherwise. The section is then left unread, yet the
  // file is still accepted.
  NetFileBench bench;
  ASSERT_TRUE(bench.Read(
      NetText("  1 0    \r\n", "", "", "AGGREGATION:\r\nplaces:\r\n    7:seven 1 \r\n@\r\n")));
  EXPECT_EQ(bench.net.ColouredPlaceCount(), 0u);
}

}  // namespace
}  // namespace tirm::test
