/*
 * Drives the coloured-net dialogues with scripted keys and checks the aggregates, nodes and arcs
 * they leave in the net, along with parts of the text shown. Pure helpers for product names and
 * arc functions are tested first by tables. The input tests then build coloured places and
 * transitions, mostly through MakeColoured, and read arcs back through Weight, which counts
 * colours from 1. The folding tests start from plain nodes instead. Keys are consumed strictly in
 * order, so one key too many or too few shifts the answers to all later prompts.
 */
#include <gtest/gtest.h>

#include "TestDialogue.h"
#include "netio/Colours.h"
#include "netio/NetInput.h"

namespace tirm::test {
namespace {

// --- product colour names ----------------------------------------------------

struct ProductCase {
  const char* first;
  uint32_t j;
  const char* second;
  uint32_t k;
  const char* expected;
};

class ProductName : public ::testing::TestWithParam<ProductCase> {};

// The name is made of two halves of eight characters, each a colour name cut or filled with "_" so
// that its index ends the half. "red" with 2 gives "red____2". "longcolourname" with 10000 keeps
// three letters, "lon10000", because the index takes five places.
TEST_P(ProductName, HalvesEndInTheIndices) {
  const ProductCase& c = GetParam();
  EXPECT_EQ(NameText(ProductColourName(MakeName(c.first), c.j, MakeName(c.second), c.k)),
            c.expected);
}

INSTANTIATE_TEST_SUITE_P(Names, ProductName,
                         ::testing::Values(ProductCase{"a", 1, "a", 1, "a______1a______1"},
                                           ProductCase{"red", 2, "green", 13, "red____2green_13"},
                                           // blanks and digits taken from a name become '_'
                                           ProductCase{"p 1x", 3, "x9 y", 4, "p__x___3x__y___4"},
                                           ProductCase{"longcolourname", 10000, "abcdefghij", 7,
                                                       "lon10000abcdefg7"}));

// --- the function table of arc expressions -----------------------------------

struct FunctionCase {
  char function;
  // n is the number of transition colours, m that of place colours, and r the transition colour
  // asked for, counted from 1. The result lists place colours, also from 1.
  uint32_t shift, n, m, r;
  std::vector<uint32_t> colours;
};

class ExpressionFunction : public ::testing::TestWithParam<FunctionCase> {};

TEST_P(ExpressionFunction, PlaceColoursOfTransitionColour) {
  const FunctionCase& c = GetParam();
  EXPECT_EQ(ExpressionColours(c.function, c.shift, c.n, c.m, c.r), c.colours);
}

// For M, H and D let q = m / n. M gives (r - 1) * q + l for the l from 1 to q other than r: n = 2,
// m = 6, r = 1 gives 2 and 3. H gives (l - 1) * n + r: r = 2 gives 2 and, for l = 3, 6. D takes
// the case l = r, so with m = 4 colour 2 gives 4.
INSTANTIATE_TEST_SUITE_P(Table, ExpressionFunction,
                         ::testing::Values(
                             // identity with and without a shift
                             FunctionCase{'I', 0, 3, 3, 2, {2}}, FunctionCase{'I', 1, 3, 3, 1, {2}},
                             FunctionCase{'I', 1, 3, 3, 2, {3}}, FunctionCase{'I', 1, 3, 3, 3, {1}},
                             FunctionCase{'I', 5, 4, 2, 4, {1}}, FunctionCase{'I', 7, 3, 1, 2, {1}},
                             FunctionCase{'I', 4294967295u, 2, 3, 2, {2}},
                             // first and second component: n = 6, m = 3
                             FunctionCase{'F', 0, 6, 3, 1, {1}}, FunctionCase{'F', 0, 6, 3, 2, {1}},
                             FunctionCase{'F', 0, 6, 3, 6, {3}}, FunctionCase{'S', 0, 6, 3, 4, {1}},
                             FunctionCase{'S', 0, 6, 3, 5, {2}},
                             // mine, his, diagonal: n = 2, m = 4
                             FunctionCase{'M', 0, 2, 4, 1, {2}}, FunctionCase{'M', 0, 2, 4, 2, {3}},
                             FunctionCase{'H', 0, 2, 4, 1, {3}}, FunctionCase{'H', 0, 2, 4, 2, {2}},
                             FunctionCase{'D', 0, 2, 4, 1, {1}}, FunctionCase{'D', 0, 2, 4, 2, {4}},
                             // mine and his with q = 3: every l except r
                             FunctionCase{'M', 0, 2, 6, 1, {2, 3}},
                             FunctionCase{'H', 0, 2, 6, 2, {2, 6}}));

// --- coloured input ----------------------------------------------------------

Aggregate* MakeColoured(Net& net, bool isPlace, uint32_t number, const char* name,
                        std::vector<uint32_t> members, std::vector<const char*> names = {}) {
  // Builds an aggregate from node numbers. Nodes already in the net are reused with their names;
  // missing ones are added, with an empty name where the names list is shorter than the members.
  std::unique_ptr<Aggregate> agg = Net::NewAggregate(number, static_cast<uint32_t>(members.size()));
  agg->name = MakeName(name);
  for (std::size_t i = 0; i < members.size(); ++i) {
    Node* node = net.FindNode(members[i], isPlace);
    if (node == nullptr) node = AddNode(net, members[i], isPlace, i < names.size() ? names[i] : "");
    // Set while the aggregate is still owned here; the address does not change when ownership
    // moves to the net.
    node->aggregate = agg.get();
    agg->members[i] = node;
  }
  return net.InsertAggregate(isPlace, std::move(agg));
}

// The order of the arguments gives the direction: place first reads a pre-arc, transition first a
// post-arc. i and j start at 1 and must not exceed the member counts. No arc reads as 0.
uint32_t Weight(Net& net, Aggregate* from, uint32_t i, Aggregate* to, uint32_t j) {
  return net.ArcWeight(from->members[i - 1], to->members[j - 1]);
}

// One run through the whole dialogue: net number and name, the places until Q, then a transition
// with its pre-arcs by expression and its post-arcs by hand. An empty line at a number prompt
// accepts the number offered, which is how places 1 and 2 and transition 1 come about.
TEST(InputColouredNet, PlacesSquareSetsExpressionAndBags) {
  const std::string keys =
      "7\n"
      "cnet\n"
      "\n"
      "col\n"
      "3\n"
      "a\n"
      "1\n"
      "b\n"
      "S"
      "c\n"  // place 1: three colours, S
      "\n"
      "sq\n"
      "S"
      "1\n"
      "Z"  // place 2: square of place 1, Z
      "Q"  // end of the places
      "\n"
      "tr\n"
      "R"
      "3\n"
      "x\n"
      "y\n"
      "z\n"  // transition 1: three colours
      "E"
      "\n"
      "2*I+1\n"
      "Q"  // pre-arcs: 2*(I+1) from place 1
      "H"
      "\n"
      "3*2\n"
      "Q"  // post-arcs, colour 1: 3*2 to place 1
      "2\n"
      "1*10+1*9\n"
      "Q"   // colour 2: unknown colour, then 1*9
      "Q"   // colour 3: nothing
      "Q";  // end of the transitions
  ScriptedInput in(keys, 'C');
  InputColouredNet(in.dlg, in.net, in.options);
  EXPECT_EQ(in.net.number, 7u);
  EXPECT_EQ(TrimmedName(in.net.name), "cnet");
  ASSERT_EQ(in.net.ColouredPlaceCount(), 2u);
  ASSERT_EQ(in.net.ColouredTransitionCount(), 1u);
  Aggregate* col = in.net.FindAggregate(true, 1);
  Aggregate* sq = in.net.FindAggregate(true, 2);
  Aggregate* tr = in.net.FindAggregate(false, 1);
  // The pointers are used without further checks below, so the test has to stop here if one is
  // null.
  ASSERT_TRUE(col && sq && tr);
  ASSERT_EQ(col->MemberCount(), 3u);
  ASSERT_EQ(sq->MemberCount(), 9u);
  // running member numbers, one series per kind
  EXPECT_EQ(col->members[0]->number, 1u);
  // Place 1 took nodes 1 to 3, so the nine colours of the square run from 4 to 12. Transition
  // nodes have their own count and start at 1 again.
  EXPECT_EQ(sq->members[0]->number, 4u);
  EXPECT_EQ(sq->members[8]->number, 12u);
  EXPECT_EQ(tr->members[2]->number, 3u);
  EXPECT_EQ(sq->members[0]->aggregate, sq);
  // S gives 1 from that colour on, Z gives 0 to every colour
  EXPECT_EQ(col->members[0]->marking, 1u);
  EXPECT_EQ(col->members[1]->marking, 1u);
  EXPECT_EQ(col->members[2]->marking, 1u);
  for (Node* m : sq->members) EXPECT_EQ(m->marking, 0u);
  // the square's colours are named from the pairs (1,1) to (3,3)
  EXPECT_EQ(NameText(sq->members[0]->name), "a______1a______1");
  EXPECT_EQ(NameText(sq->members[5]->name), "b______2c______3");
  EXPECT_EQ(NameText(sq->members[8]->name), "c______3c______3");
  // 2*(I+1): transition colour 1 with place colour 2, 2 with 3, 3 with 1
  EXPECT_EQ(Weight(in.net, col, 2, tr, 1), 2u);
  EXPECT_EQ(Weight(in.net, col, 3, tr, 2), 2u);
  EXPECT_EQ(Weight(in.net, col, 1, tr, 3), 2u);
  EXPECT_EQ(Weight(in.net, col, 1, tr, 1), 0u);
  // by hand
  EXPECT_EQ(Weight(in.net, tr, 1, col, 2), 3u);
  // The square has nine colours, so 1*10 is turned down with a message. The bag stays open and the
  // following 1*9 still counts.
  EXPECT_EQ(Weight(in.net, tr, 2, sq, 9), 1u);
  EXPECT_TRUE(in.ShowedText("colour unknown; continue  + "));
  EXPECT_EQ(in.net.PlaceCount(), 12u);
  EXPECT_EQ(in.net.TransitionCount(), 3u);
}

// Coloured place 1 exists, so Y is needed to overwrite it. P then asks for the two factors, places
// 2 and 3, and makes 2 * 3 = 6 colours.
TEST(InputColouredNode, OverwriteAndProduct) {
  ScriptedInput in(
      "1\nY"
      "new\n"
      "P"
      "2\n"
      "3\n"
      "\n\n\n\n\n\n",
      'C');
  MakeColoured(in.net, true, 1, "old", {1, 2});
  MakeColoured(in.net, true, 2, "two", {3, 4}, {"u", "v"});
  MakeColoured(in.net, true, 3, "three", {5, 6, 7}, {"r", "s", "t"});
  ColourInputCounters counters;
  // Nodes 1 to 7 are in use, so the first new colour must be 8.
  counters.nextPlace = 8;
  uint32_t defaultNumber = 0;
  EXPECT_TRUE(InputColouredNode(in.dlg, in.net, in.options, true, counters, defaultNumber));
  Aggregate* agg = in.net.FindAggregate(true, 1);
  ASSERT_NE(agg, nullptr);
  EXPECT_EQ(TrimmedName(agg->name), "new");
  ASSERT_EQ(agg->MemberCount(), 6u);
  EXPECT_EQ(in.net.FindNode(1, true), nullptr);  // the old colours are gone
  EXPECT_EQ(agg->members[0]->number, 8u);
  // Pairs run with the second index fastest: member 4 is (2 - 1) * 3 + (2 - 1), the pair (2,2),
  // named from "v" and "s".
  EXPECT_EQ(NameText(agg->members[4]->name), "v______2s______2");
  // Overwriting replaces coloured place 1 and does not add a fourth.
  EXPECT_EQ(in.net.ColouredPlaceCount(), 3u);
}

TEST(InputColouredNode, EndsTheListAndKeepsExisting) {
  ScriptedInput in("@", 'C');
  ColourInputCounters counters;
  uint32_t defaultNumber = 4;
  EXPECT_FALSE(InputColouredNode(in.dlg, in.net, in.options, true, counters, defaultNumber));
  // The number offered is one above defaultNumber, hence 5. Backspaces then take the cursor back
  // so that the "@" typed overwrites it.
  EXPECT_TRUE(in.ShowedText("place nr.     5\b\b\b\b\b@     \n")) << in.console.Output();

  ScriptedInput keep("1\nN", 'C');
  MakeColoured(keep.net, false, 1, "t", {1});
  defaultNumber = 0;
  // Refusing to overwrite returns true, since the list goes on; false is kept for its end. The old
  // aggregate must be untouched.
  EXPECT_TRUE(InputColouredNode(keep.dlg, keep.net, keep.options, false, counters, defaultNumber));
  EXPECT_EQ(TrimmedName(keep.net.FindAggregate(false, 1)->name), "t");
}

TEST(ArcsByExpression, OfferedFunctionsAndBigMultiplicity) {
  // n = 2 transition colours, m = 4 place colours
  ScriptedInput in(
      "1\n"
      "F"
      "D"
      "+"
      "65535*I\n"
      "1\n"
      "M\n"
      "Q",
      'C');
  Aggregate* p = MakeColoured(in.net, true, 1, "p", {1, 2, 3, 4});
  Aggregate* t = MakeColoured(in.net, false, 1, "t", {1, 2});
  EXPECT_EQ(ArcsByExpression(in.dlg, in.net, in.options, false, false, 1), ArcMode::Quit);
  // With n = 2 and m = 4 the functions F and S are not in the offer.
  EXPECT_TRUE(in.ShowedText("functions:  (I)dentity, (M)ine, (H)is, (D)iagonal, \n"));
  EXPECT_TRUE(in.ShowedText(" multiplicity too big"));
  // F is not offered and is passed over; D joins 1 with 1 and 2 with 4
  EXPECT_EQ(Weight(in.net, t, 1, p, 1), 1u);
  EXPECT_EQ(Weight(in.net, t, 2, p, 4), 1u);
  // M: 1 with 2 and 2 with 3
  EXPECT_EQ(Weight(in.net, t, 1, p, 2), 1u);
  EXPECT_EQ(Weight(in.net, t, 2, p, 3), 1u);
  // The total guards against the refused term 65535*I: it would have joined transition colour 2
  // with place colour 2 and made five arcs. D and M together make four.
  EXPECT_EQ(p->members[0]->PreCount() + p->members[1]->PreCount() + p->members[2]->PreCount() +
                p->members[3]->PreCount(),
            4u);
}

TEST(ArcsByExpression, UnknownPlaceAndModeSwitches) {
  ScriptedInput in(
      "9\n"
      "C"
      "E"
      "H",
      'C');
  MakeColoured(in.net, true, 1, "p", {1});
  MakeColoured(in.net, false, 1, "t", {1});
  // C and E change the mode within the same call, each being shown in turn, while H returns so
  // that the caller can go on with input by hand. An unknown place is reported and the prompt
  // comes again.
  EXPECT_EQ(ArcsByExpression(in.dlg, in.net, in.options, true, false, 1), ArcMode::Hand);
  EXPECT_TRUE(in.ShowedText("  place unknown\n"));
  EXPECT_TRUE(in.ShowedText("Copy     \n"));
  EXPECT_TRUE(in.ShowedText("Expression\n"));
  EXPECT_TRUE(in.ShowedText("by hand   \n"));
  EXPECT_TRUE(in.ShowedText("Firing the transition 1.t REMOVES from\n"));
}

TEST(ArcsByExpression, CopyMode) {
  // copy the arcs p1 -> t1 onto p2 -> t2 (pre-arcs), colour by colour
  ScriptedInput in(
      "2\n"
      "Y"
      "1\n"
      "1\n"
      "3\n"
      "N"
      "1\n"
      "1\n"
      "Q",
      'C');
  Aggregate* p1 = MakeColoured(in.net, true, 1, "p1", {1, 2});
  Aggregate* p2 = MakeColoured(in.net, true, 2, "p2", {3, 4});
  MakeColoured(in.net, true, 3, "p3", {5, 6, 7});
  Aggregate* t1 = MakeColoured(in.net, false, 1, "t1", {1, 2});
  Aggregate* t2 = MakeColoured(in.net, false, 2, "t2", {3, 4});
  // This arc crosses colours, 1 to 2, so the copy must keep positions: it has to appear between
  // colour 1 of p2 and colour 2 of t2 with weight 5.
  in.net.SetArc(p1->members[0], t1->members[1], 5);
  in.net.SetArc(t1->members[0], p1->members[1], 7);  // the other direction: not copied
  EXPECT_EQ(ArcsByExpression(in.dlg, in.net, in.options, true, true, 2), ArcMode::Quit);
  EXPECT_EQ(Weight(in.net, p2, 1, t2, 2), 5u);
  EXPECT_EQ(t2->members[0]->PreCount() + t2->members[1]->PreCount(), 1u);
  EXPECT_EQ(t2->members[0]->PostCount() + t2->members[1]->PostCount(), 0u);
  // The second attempt copies from p1, with two colours, to p3, with three. It is refused, as
  // colours can only be matched one to one.
  EXPECT_TRUE(in.ShowedText("colourset sizes differ"));
}

TEST(ArcsByHand, BagsAndSwitches) {
  ScriptedInput in(
      "1\n"
      "2*1+70000*2\n"
      "Q"
      "\n"
      "\n1\n"
      "E",
      'C');
  Aggregate* p = MakeColoured(in.net, true, 1, "p", {1, 2});
  Aggregate* t = MakeColoured(in.net, false, 1, "t", {1, 2}, {"x", "y"});
  // E leaves input by hand, and the result tells the caller which mode to go on with.
  EXPECT_EQ(ArcsByHand(in.dlg, in.net, false, 1), ArcMode::Expression);
  EXPECT_EQ(Weight(in.net, t, 1, p, 1), 2u);
  EXPECT_EQ(Weight(in.net, t, 1, p, 2), 0u);  // multiplicity too big: skipped
  // The first Q closes transition colour 1. For colour 2 one Enter accepts the place offered and
  // the next stands for multiplicity 1, then colour 1 is typed.
  EXPECT_EQ(Weight(in.net, t, 2, p, 1), 1u);  // Enter alone is multiplicity 1
  EXPECT_TRUE(in.ShowedText(" multiplicity too big"));
  EXPECT_TRUE(in.ShowedText("         under colour 2.y SENDS to\n"));
}

// Q straight after a multiplicity ends an expression or a bag; the
// unfinished term sets nothing.
TEST(ArcModes, QAfterAMultiplicityEnds) {
  // The keys differ in the number of closing keys: in an expression one ends the term and one the
  // place prompt, while by hand a further Q is needed for transition colour 2. "@" after the 3
  // works like Q.
  struct Case {
    bool byHand;
    std::string keys;
  };
  const Case cases[] = {
      {false, "1\n2*I)+3QQ"},
      {false, "1\n2*I)+3@Q"},
      {true, "1\n2*1+3QQQ"},
  };
  for (const Case& c : cases) {
    ScriptedInput in(c.keys, 'C');
    Aggregate* p = MakeColoured(in.net, true, 1, "p", {1, 2});
    Aggregate* t = MakeColoured(in.net, false, 1, "t", {1, 2});
    const ArcMode end = c.byHand ? ArcsByHand(in.dlg, in.net, true, 1)
                                 : ArcsByExpression(in.dlg, in.net, in.options, true, false, 1);
    EXPECT_EQ(end, ArcMode::Quit) << c.keys;
    EXPECT_EQ(Weight(in.net, p, 1, t, 1), 2u) << c.keys;
    const uint32_t arcs = t->members[0]->PreCount() + t->members[1]->PreCount();
    EXPECT_EQ(arcs, c.byHand ? 1u : 2u) << c.keys;
  }
}

// A key that names no mode skips the arcs: nothing follows the prompt. Enter is echoed as H and
// goes straight to input by hand.
TEST(InputArcs, ModeKey) {
  ScriptedInput skip("x", 'C');
  MakeColoured(skip.net, false, 1, "t", {1});
  InputArcs(skip.dlg, skip.net, skip.options, true, 1);
  EXPECT_EQ(skip.Shown(), "Pre-arc input mode: (C)opy , (E)xpression, by (H)and > \n");

  ScriptedInput hand("\nQ", 'C');  // Enter is by hand
  MakeColoured(hand.net, false, 1, "t", {1});
  InputArcs(hand.dlg, hand.net, hand.options, false, 1);
  EXPECT_TRUE(hand.ShowedText("by (H)and > H\nFiring the transition 1.t\n         under colour"));
}

// --- folding -------------------------------------------------------------------

void FoldFixture(Net& net) {
  // The numbers have gaps on purpose of the checks: position and node number differ, so a mix-up
  // of the two shows in the results.
  AddNode(net, 2, true, "p2");
  AddNode(net, 5, true, "p5");
  AddNode(net, 9, true, "p9");
  AddNode(net, 1, false, "t1");
  AddNode(net, 4, false, "t4");
}

// Every member must be present, since null is not checked; folding gives no gaps in these tests.
std::vector<uint32_t> Members(const Aggregate& a) {
  std::vector<uint32_t> numbers;
  for (const Node* m : a.members) numbers.push_back(m->number);
  return numbers;
}

// The "x" is passed over and the small "a" is taken and echoed as "A". All places become colours
// of coloured place 1 in ascending order, and the transitions likewise.
TEST(FoldNet, OnePlaceOneTransition) {
  ScriptedInput in("xa");
  FoldFixture(in.net);
  FoldNet(in.dlg, in.net, in.options);
  ASSERT_EQ(in.net.ColouredPlaceCount(), 1u);
  ASSERT_EQ(in.net.ColouredTransitionCount(), 1u);
  const Aggregate& p = *in.net.ColouredPlaces().front();
  EXPECT_EQ(p.number, 1u);
  EXPECT_EQ(TrimmedName(p.name), "allplaces");
  EXPECT_EQ(Members(p), (std::vector<uint32_t>{2, 5, 9}));
  EXPECT_EQ(TrimmedName(in.net.ColouredTransitions().front()->name), "alltransitions");
  EXPECT_EQ(in.net.FindNode(5, true)->aggregate, &p);
  EXPECT_TRUE(in.ShowedText(" choice> A\nP/T-net folded to 1-place,1-transition CPN.\n"));
}

// Each node gets an aggregate of its own, numbered from 1 in order, so place 9 becomes coloured
// place 3. The node's name moves up to the aggregate, and the node itself is renamed "black" or
// "unique".
TEST(FoldNet, Trivially) {
  ScriptedInput in("C");
  FoldFixture(in.net);
  FoldNet(in.dlg, in.net, in.options);
  ASSERT_EQ(in.net.ColouredPlaceCount(), 3u);
  ASSERT_EQ(in.net.ColouredTransitionCount(), 2u);
  const Aggregate& third = *in.net.ColouredPlaces()[2];
  EXPECT_EQ(third.number, 3u);
  EXPECT_EQ(TrimmedName(third.name), "p9");
  EXPECT_EQ(Members(third), std::vector<uint32_t>{9});
  for (Node* p : in.net.Places()) EXPECT_EQ(TrimmedName(p->name), "black");
  for (Node* t : in.net.Transitions()) EXPECT_EQ(TrimmedName(t->name), "unique");
  EXPECT_EQ(TrimmedName(in.net.ColouredTransitions()[1]->name), "t4");
  EXPECT_TRUE(in.ShowedText("P/T-net folded to a trivially coloured CPN.\n"));
}

// Groups are formed until no place is left, then the same is done for transitions. In "9 5 7 5 x"
// the second 5 adds nothing, 7 is no node, and x ends the list, leaving 5 and 9. After N the
// numbers are free again, so 2 can be given once more.
TEST(FoldNet, ByHand) {
  const std::string keys =
      "B"
      "9 5 7 5 x"
      "Y"
      "ab\n"  // place 1: 5 and 9 (7 is no place)
      "x"     // nothing given: asked again
      "2\n\n"
      "N"       // refused: asked again
      "2@7\n@"  // '@' after a number only ends that number
      "Y"
      "cd\n"  // place 2: 2
      "4 1 ."
      "Y"
      "tt\n";  // transition 1: 1 and 4
  ScriptedInput in(keys);
  FoldFixture(in.net);
  FoldNet(in.dlg, in.net, in.options);
  ASSERT_EQ(in.net.ColouredPlaceCount(), 2u);
  EXPECT_EQ(Members(*in.net.FindAggregate(true, 1)), (std::vector<uint32_t>{5, 9}));
  EXPECT_EQ(TrimmedName(in.net.FindAggregate(true, 1)->name), "ab");
  EXPECT_EQ(Members(*in.net.FindAggregate(true, 2)), std::vector<uint32_t>{2});
  EXPECT_EQ(Members(*in.net.FindAggregate(false, 1)), (std::vector<uint32_t>{1, 4}));
  // The list of available numbers is shown before each group; at the start it holds all three
  // places.
  EXPECT_TRUE(
      in.ShowedText("places to become colours of place nr. 1\nAvailable numbers: \n"
                    "        2,   5,   9,\n"))
      << in.console.Output();
  EXPECT_TRUE(in.ShowedText("place nr. 1 will have the following colours:\n        5,   9,\n"));
  EXPECT_TRUE(in.ShowedText("P/T-net folded by hand.\n"));
}

}  // namespace
}  // namespace tirm::test
