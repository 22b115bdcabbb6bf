/*
 * Checks the text that the net displays print, character by character for whole layouts and by
 * fragments where prompts are mixed in. A test builds a small net by hand and scripts the keys. It
 * then runs a display on the dialogue and compares what the console collected. ScriptedInput ties
 * these together: its dialogue writes to its console, and Shown() hands out only the output since
 * the previous call, so successive displays can be compared separately.
 */
#include <gtest/gtest.h>

#include <vector>

#include "TestDialogue.h"
#include "netio/NetInput.h"

namespace tirm::test {
namespace {

// Sends the name through the same storage and printing functions as a node name, so the expected
// texts follow the stored width instead of hard-coding it.
std::string Pad(const std::string& name) {
  return NameText(MakeName(name));
}

// place 1 "pa" with one token, t2 -> p1, p1 -2-> t3, t4 tests p1 with 2
void SmallNet(Net& net) {
  Node* p1 = AddNode(net, 1, true, "pa");
  p1->marking = 1;
  Node* t2 = AddNode(net, 2, false, "t2");
  Node* t3 = AddNode(net, 3, false, "t3");
  Node* t4 = AddNode(net, 4, false, "t4");
  // SetArc takes source, target and weight, so the argument order alone decides between a pre-arc
  // and a post-arc.
  net.SetArc(t2, p1, 1);
  net.SetArc(p1, t3, 2);
  BagAdd(t4->conditions, p1, 2);
  // t3 also receives signals from t2 and t4; with the conjunction flag this yields the signal
  // lines of the transition layout.
  ListInsert(t2, t3->signals);
  ListInsert(t4, t3->signals);
  t3->conjunction = true;
}

TEST(ShowNodeInfo, BlackPlaceLayout) {
  ScriptedInput in("");
  SmallNet(in.net);
  // Moves the mark to the end of the output, so the comparison below starts with the display
  // itself.
  in.Shown();
  ShowNodeInfo(in.dlg, in.net, in.options, true, false, false);
  // An arc of weight 1 prints the node number followed by blanks, as for t2; weight 2 is written
  // out, as in "3:   2".
  const std::string expected =
      "\nplace nr.      1." + Pad("pa") + "   load:  1" +
      "\nserves as condition for: " + "\ntransition nr.   4." + Pad("t4") +
      " with multiplicity:  2" + "\n" + std::string(73, '-') + "\nPREname" + std::string(9, ' ') +
      "         nr: mlt               nr: mlt   POSTname" + "\n" + Pad("t2") + "          2     " +
      "                3:   2 " + Pad("t3") + "\n\n";
  EXPECT_EQ(in.Shown(), expected);
}

TEST(ShowNodeInfo, BlackTransitionLayout) {
  // 3 picks the transition and Q leaves the prompt that returns after the display, hence the
  // closing "trans> Q".
  ScriptedInput in("3\nQ");
  SmallNet(in.net);
  in.options.priorities = true;
  in.net.FindNode(3, false)->priority = 5;
  // A second pre-place of weight 1 puts both multiplicity forms in the left column while the right
  // one stays empty.
  Node* p7 = AddNode(in.net, 7, true, "p7");
  in.net.SetArc(p7, in.net.FindNode(3, false), 1);
  in.Shown();
  ShowNodeInfo(in.dlg, in.net, in.options, false, false, true);
  const std::string expected =
      std::string("trans> 3 ") + "\ntransition nr.      3." + Pad("t3") + std::string(12, ' ') +
      "   priority:  5" + "\nreceives signals from:" + "\ntransition nr.    2." + Pad("t2") +
      "\ntransition nr.    4." + Pad("t4") + "\nSignals are composed by conjunction." + "\n" +
      std::string(73, '-') + "\nPREname" + std::string(9, ' ') +
      "         nr: mlt               nr: mlt   POSTname" + "\n" + Pad("pa") + "          1:   2" +
      "\n" + Pad("p7") + "          7     " + "\n" + "trans> Q";
  EXPECT_EQ(in.Shown(), expected);
}

TEST(ShowNodeInfo, NothingToShowAndUnknownNumbers) {
  ScriptedInput in("");
  ShowNodeInfo(in.dlg, in.net, in.options, true, false, false);
  EXPECT_EQ(in.Shown(), "No places present!\n");
  ShowNodeInfo(in.dlg, in.net, in.options, false, false, false);
  EXPECT_EQ(in.Shown(), "No transitions present!\n");

  // Neither number belongs to a place: 9 is unused and 70000 exceeds the 16-bit range. Each is
  // answered and the prompt returns, until '@' ends it.
  ScriptedInput sel("9\n70000\n@");
  AddNode(sel.net, 1, true, "p");
  ShowNodeInfo(sel.dlg, sel.net, sel.options, true, false, true);
  const std::string& shown = sel.console.Output();
  EXPECT_NE(shown.find("place> 9    not found"), std::string::npos) << shown;
  EXPECT_NE(shown.find("70000    not found"), std::string::npos) << shown;
}

TEST(ShowNodeInfo, CountsItsOwnLinesAndPauses) {
  // thirty places of one line of arcs each: six lines per place, so the 21st
  // line comes inside the fourth place; '3' gives three more lines.
  ScriptedInput in("3xxxxxxxxxxxxxx");
  for (uint32_t i = 1; i <= 30; ++i) {
    Node* p = AddNode(in.net, i, true);
    // Places and transitions are numbered independently, so both kinds can use i.
    Node* t = AddNode(in.net, i, false);
    in.net.SetArc(p, t, 1);
  }
  ShowNodeInfo(in.dlg, in.net, in.options, true, false, false);
  const std::string& shown = in.console.Output();
  const std::string pause = "Press a key!";
  std::vector<std::size_t> lines;  // line ends before each pause
  std::size_t from = 0;
  // Each count starts at the beginning of the output, so the entries are running totals, not
  // distances between pauses.
  for (std::size_t at; (at = shown.find(pause, from)) != std::string::npos; from = at + 1)
    lines.push_back(static_cast<std::size_t>(std::count(shown.begin(), shown.begin() + at, '\n')));
  // Must stop the test here, because the lines below index the first three entries.
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[0], 21u);  // the 21st line end pauses
  EXPECT_EQ(lines[1], 24u);  // three lines after '3'
  EXPECT_EQ(lines[2], 44u);  // twenty after any other key (21 mod 20 = 1)
}

TEST(ShowNodeInfo, TransitionsThenPlaces) {
  ScriptedInput in("QYN");  // no transition; "Show the places too": yes; "Select": no
  SmallNet(in.net);
  ShowNodeInfo(in.dlg, in.net, in.options, false, true, true);
  const std::string& shown = in.console.Output();
  EXPECT_NE(shown.find("Show the places too? Y/N Y"), std::string::npos) << shown;
  EXPECT_NE(shown.find("Select? Y/N N"), std::string::npos);
  // N to the selection lists the places without asking for numbers.
  EXPECT_NE(shown.find("place nr.      1."), std::string::npos);
}

// Coloured place 1 "cp" (colours a with two tokens, b), coloured place 2 "q"
// (colour u), coloured transition 3 "ct" (colours x, y) and coloured
// transition 4 "cz" (colour z, no conditions or signals): a -> x, b -2-> x,
// b -> y, x -3-> u, y tests u with 1 and receives a signal from x.
void SmallColouredNet(Net& net) {
  // These are node numbers; the coloured display uses aggregate number and colour index instead.
  // Node 3, u, therefore appears as "2." q with ";1." u.
  Node* a = AddNode(net, 1, true, "a");
  Node* b = AddNode(net, 2, true, "b");
  Node* u = AddNode(net, 3, true, "u");
  Node* x = AddNode(net, 1, false, "x");
  Node* y = AddNode(net, 2, false, "y");
  Node* z = AddNode(net, 3, false, "z");
  a->marking = 2;
  net.SetArc(a, x, 1);
  net.SetArc(b, x, 2);
  net.SetArc(b, y, 1);
  net.SetArc(x, u, 3);
  BagAdd(y->conditions, u, 1);
  ListInsert(x, y->signals);
  // Colour indices are member positions plus one, so the order of the list matters: b, at position
  // 1 of "cp", is colour 2.
  auto fold = [&](bool isPlace, uint32_t number, const char* name, std::vector<Node*> members) {
    auto agg = Net::NewAggregate(number, static_cast<uint32_t>(members.size()));
    agg->name = MakeName(name);
    for (std::size_t i = 0; i < members.size(); ++i) {
      agg->members[i] = members[i];
      // The raw pointer stays valid after the move below, since moving a unique_ptr does not
      // relocate the object it owns.
      members[i]->aggregate = agg.get();
    }
    net.InsertAggregate(isPlace, std::move(agg));
  };
  fold(true, 1, "cp", {a, b});
  fold(true, 2, "q", {u});
  fold(false, 3, "ct", {x, y});
  fold(false, 4, "cz", {z});
}

TEST(ShowNodeInfo, ColouredLayouts) {
  ScriptedInput in("YN", 'C');  // the places too, all of them
  SmallColouredNet(in.net);
  ShowNodeInfo(in.dlg, in.net, in.options, false, true, false);
  // Place b feeds both x and y but is listed once under "ct". Further colours of the same place
  // are indented by 22 blanks instead of repeating its name.
  const std::string transitions =
      "\nTransition:  3." + Pad("ct") + "\nColours (2): x, y" +
      "\nCondition arcs exist at colour 2." + Pad("y") + " from/to place;color:" + "\n   2." +
      Pad("q") + ";1." + Pad("u") + ";    multiplicity: 1" + "\nSignal arcs to colour 2." +
      Pad("y") + " come from transition;color:" + "\n        3." + Pad("ct") + ";1." + Pad("x") +
      "," + "\nPRE-places:" + "\n   1." + Pad("cp") + ";1." + Pad("a") + "\n" +
      std::string(22, ' ') + "2." + Pad("b") + "\nPOST-places:" + "\n   2." + Pad("q") + ";1." +
      Pad("u") + "\n" + "\nTransition:  4." + Pad("cz") + "\nColours (1): z" +
      "\nThere are no condition arcs." + "\nThere are no incoming signal arcs." +
      "\nPRE-places:" + "\nPOST-places:" + "\n\n";
  // Weights appear as count*[colour.name]: x takes one a and two b, giving 1*[1.a] + 2*[2.b]. An
  // empty marking prints as "zero".
  const std::string places =
      "\nPlace:       1." + Pad("cp") + "\nColours (2): a, b" + "\nMarking:     2*[1.a]" +
      "\nPRE-transitions:" + "\nPOST-transitions:" + "\n   3." + Pad("ct") + ";1." + Pad("x") +
      ":  1*[1.a] +  2*[2.b]" + "\n" + std::string(22, ' ') + "2." + Pad("y") + ":  1*[2.b]" +
      "\n" + "\nPlace:       2." + Pad("q") + "\nColours (1): u" + "\nMarking:     zero" +
      "\nPRE-transitions:" + "\n   3." + Pad("ct") + ";1." + Pad("x") + ":  3*[1.u]" +
      "\nPOST-transitions:" + "\n\n";
  // The dots right-align the questions: 31 + 25 and 44 + 12 characters both make 56, so each
  // answer stands in column 57.
  const std::string questions = std::string(31, '.') + "Show the places too? Y/N Y\n" +
                                std::string(44, '.') + "Select? Y/N N\n";
  EXPECT_EQ(in.Shown(), transitions + questions + places);
}

TEST(ShowNetInfo, BlackAndColoured) {
  ScriptedInput in("");
  SmallNet(in.net);
  in.net.number = 12;
  in.net.name = MakeName("small");
  ShowNetInfo(in.dlg, in.net, in.options);
  // The brackets hold the lowest and highest number in use; transitions 2, 3 and 4 give 3 and
  // [2,4].
  EXPECT_EQ(in.Shown(), "\nNetnr:  12    Netname: " + Pad("small") +
                            "\nPlaces:            1   [1,1]\nTransitions:       3   [2,4]\n");

  // The same net is now counted by aggregates, with its nodes counted as colours.
  in.options.tokenType = 'C';
  std::unique_ptr<Aggregate> agg = Net::NewAggregate(5, 1);
  agg->members[0] = in.net.FindNode(1, true);
  in.net.InsertAggregate(true, std::move(agg));
  ShowNetInfo(in.dlg, in.net, in.options);
  // Place 1 is now a colour of aggregate 5, hence [5,5] and [1,1]. No transition was folded, so
  // that count is 0 without a range, yet the three nodes still count as colours.
  EXPECT_EQ(in.Shown(), "\nNetnr:  12    Netname: " + Pad("small") +
                            "\nPlaces:            1   [5,5]\nPlace colours:     1   [1,1]" +
                            "\nTransitions:       0\nTransition colours:3   [2,4]\n");
}

TEST(NetInfoMenu, KeysAndLeaving) {
  ScriptedInput in(
      "xNP"
      "N"
      "@");
  SmallNet(in.net);
  // The menu returns the key that ended it; the unknown 'x' before it does not end the menu.
  EXPECT_EQ(NetInfoMenu(in.dlg, in.net, in.options), '@');
  const std::string& shown = in.console.Output();
  EXPECT_NE(shown.find("Information on the net (\"N\"), the places (\"P\"),\n"
                       "       the transitions (\"T\")  or quit    (\"Q\")? \n"),
            std::string::npos);
  EXPECT_NE(shown.find("Netnr:  0"), std::string::npos);
  EXPECT_NE(shown.find("place nr.      1."), std::string::npos);
  ScriptedInput q("q");
  // A lower-case q comes back as 'Q'.
  EXPECT_EQ(NetInfoMenu(q.dlg, q.net, q.options), 'Q');
}

}  // namespace
}  // namespace tirm::test
