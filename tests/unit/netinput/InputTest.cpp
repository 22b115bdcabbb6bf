#include <gtest/gtest.h>

#include "TestDialogue.h"
#include "netio/NetInput.h"

namespace tirm::test {
namespace {

// --- AskNode ---------------------------------------------------------------

struct AskCase {
  const char* keys;
  uint32_t node;    // expected node number, NoNode for none
  uint32_t colour;  // expected colour index
  const char* shown;
};

class AskNodeBlack : public ::testing::TestWithParam<AskCase> {};

TEST_P(AskNodeBlack, ChoosesByNumber) {
  const AskCase& c = GetParam();
  ScriptedInput in(c.keys);
  AddNode(in.net, 5, true, "p5 long");
  AddNode(in.net, 7, true, "p7");
  const NodeChoice choice = AskNode(in.dlg, in.net, in.options, true, false);
  EXPECT_EQ(choice.node, c.node);
  EXPECT_EQ(choice.colour, c.colour);
  EXPECT_TRUE(in.ShowedText(c.shown)) << in.console.Output();
}

INSTANTIATE_TEST_SUITE_P(Answers, AskNodeBlack,
                         ::testing::Values(AskCase{"5\n", 5, 0, "place nr. 5 \b.p5"},
                                           AskCase{"Q", NoNode, 0, "place nr. Q"},
                                           AskCase{"q", NoNode, 0, "place nr. Q"},
                                           AskCase{"A", NoNode, AllColours, "place nr. "},
                                           AskCase{"9\n7\n", 7, 0,
                                                   "   not found\nplace nr. 7 \b.p7"},
                                           // 16-bit numbers: never wrapped onto another node
                                           AskCase{"65541\nQ", NoNode, 0, "65535"},
                                           AskCase{"4294967301\nQ", NoNode, 0, "65535"},
                                           AskCase{"x7\n", 7, 0, "   not found"}));

TEST(AskNodeColoured, ChoosesAggregateAndColour) {
  ScriptedInput in("2\n3\n", 'C');
  std::unique_ptr<Aggregate> agg = Net::NewAggregate(2, 3);
  agg->name = MakeName("cp");
  for (uint32_t i = 0; i < 3; ++i) {
    agg->members[i] = AddNode(in.net, 10 + i, true, i == 2 ? "blue" : "c");
    agg->members[i]->aggregate = agg.get();
  }
  Aggregate* a = in.net.InsertAggregate(true, std::move(agg));
  NodeChoice choice = AskNode(in.dlg, in.net, in.options, true, true);
  EXPECT_EQ(choice.aggregate, 2u);
  EXPECT_EQ(choice.node, 12u);
  EXPECT_EQ(choice.colour, 3u);
  EXPECT_TRUE(in.ShowedText("     colour = 3 \b.blue")) << in.console.Output();

  in.console.AddKeys("2\n");
  choice = AskNode(in.dlg, in.net, in.options, true, false);
  EXPECT_EQ(choice.aggregate, a->number);
  EXPECT_EQ(choice.node, NoNode);
  EXPECT_EQ(choice.colour, 0u);

  // A colour out of range asks again; A then means all colours of it.
  in.console.AddKeys("2\n4\n2\nA");
  choice = AskNode(in.dlg, in.net, in.options, true, true);
  EXPECT_EQ(choice.aggregate, 2u);
  EXPECT_EQ(choice.colour, AllColours);

  // A colour whose node was deleted cannot be chosen: asked again.
  in.net.DeleteNode(in.net.FindNode(11, true));
  in.console.AddKeys("2\n2\n2\n1\n");
  choice = AskNode(in.dlg, in.net, in.options, true, true);
  EXPECT_EQ(choice.node, 10u);
  EXPECT_EQ(choice.colour, 1u);
}

// --- InputNode -------------------------------------------------------------

TEST(InputNode, PlaceWithDefaultsCreatesTheOtherNode) {
  // place 1, token load by default, pre-arc from transition 7 with the default
  // multiplicity, no post-arcs
  ScriptedInput in("1\n\n7\n\nQQ");
  EXPECT_FALSE(InputNode(in.dlg, in.net, true));
  Node* p = in.net.FindNode(1, true);
  Node* t = in.net.FindNode(7, false);
  ASSERT_NE(p, nullptr);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(p->marking, 0u);
  EXPECT_EQ(in.net.ArcWeight(t, p), 1u);
  EXPECT_EQ(t->PostCount(), 1u);
  EXPECT_TRUE(in.ShowedText("Token load (default = 0):  0")) << in.console.Output();
}

TEST(InputNode, LineWrittenWhenTheLastAnswerCarriedANumber) {
  ScriptedInput in("3\n2\n1\n\n2\n2\nQ4Q\n");
  EXPECT_FALSE(InputNode(in.dlg, in.net, true));
  Node* p = in.net.FindNode(3, true);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->marking, 2u);
  EXPECT_EQ(in.net.ArcWeight(in.net.FindNode(2, false), p), 2u);
  EXPECT_EQ(in.net.ArcWeight(p, in.net.FindNode(4, false)), 1u);
  // the current output is the terminal here
  EXPECT_TRUE(in.ShowedText("\n  3 2    1 2:2 , 4 \n")) << in.console.Output();
}

TEST(InputNode, LineContinuedAfterEveryTenthItem) {
  struct Case {
    uint32_t preArcs;  // transitions 1.. before the post-arc to transition 20
    std::string line;
  };
  const Case cases[] = {
      {8, "\n  1 0    1 2 3 4 5 6 7 8 , 20 \n"},
      {9, "\n  1 0    1 2 3 4 5 6 7 8 9 , 20 <\n     \n"},
      {10, "\n  1 0    1 2 3 4 5 6 7 8 9 10 <\n     , 20 \n"},
  };
  for (const Case& c : cases) {
    std::string keys = "1\n\n";
    for (uint32_t t = 1; t <= c.preArcs; ++t) keys += std::to_string(t) + "\n\n";
    keys += "Q20Q\n";
    ScriptedInput in(keys);
    EXPECT_FALSE(InputNode(in.dlg, in.net, true));
    EXPECT_TRUE(in.ShowedText(c.line)) << in.console.Output();
  }
}

TEST(InputNode, EndsAndOverwrites) {
  ScriptedInput in("!");
  EXPECT_TRUE(InputNode(in.dlg, in.net, true));
  ScriptedInput q("q");
  EXPECT_TRUE(InputNode(q.dlg, q.net, false));

  // transition 4 exists with arcs: N keeps it and asks again, Y replaces it
  ScriptedInput in2("4\nN4\nY1\n5\nQQ");
  Node* t = AddNode(in2.net, 4, false, "old");
  Node* p = AddNode(in2.net, 9, true);
  in2.net.SetArc(p, t, 3);
  Node* other = AddNode(in2.net, 8, false);
  ListInsert(t, other->signals);
  EXPECT_FALSE(InputNode(in2.dlg, in2.net, false));
  Node* fresh = in2.net.FindNode(4, false);
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(TrimmedName(fresh->name), "");
  EXPECT_EQ(p->PostCount(), 0u);  // the old arc went with the old node
  EXPECT_EQ(in2.net.ArcWeight(in2.net.FindNode(1, true), fresh), 5u);
  EXPECT_EQ(in2.net.ArcWeight(p, fresh), 0u);
  EXPECT_TRUE(other->signals.empty());
  const std::string& shown = in2.console.Output();
  const std::string question = "   exists already! Overwrite (Y/N) ";
  EXPECT_NE(shown.find(question), shown.rfind(question));  // asked twice
}

TEST(InputNode, NumbersAbove65535AreRefused) {
  ScriptedInput in("65536\n65537\n1\n\nQQ");
  AddNode(in.net, 0, true);
  EXPECT_FALSE(InputNode(in.dlg, in.net, true));
  EXPECT_EQ(in.net.PlaceCount(), 2u);  // 0 and the new 1, nothing wrapped
  EXPECT_NE(in.net.FindNode(1, true), nullptr);
}

TEST(InputNode, EndOfInputEndsTheDialogue) {
  ScriptedInput in("1\nxyz");
  EXPECT_THROW(InputNode(in.dlg, in.net, true), EndOfInput);
}

}  // namespace
}  // namespace tirm::test

namespace tirm::test {
namespace {

// --- InputSESystem ---------------------------------------------------------

std::vector<uint32_t> SignalNumbers(const Node* t) {
  std::vector<uint32_t> numbers;
  for (const Node* s : t->signals) numbers.push_back(s->number);
  return numbers;
}

TEST(InputSESystem, WholeSystem) {
  const std::string keys =
      "3\n"
      "demo\n"  // net number and name
      "1\n"
      "1\n"
      "2\n"
      "\n"
      "Q"  // place 1: load 1, pre-arc from t2
      "3\n"
      "2\n"
      "Q"  //          post-arc to t3 weight 2
      "2\n"
      "\n"
      "Q"
      "Q"  // place 2 without arcs
      "Q"  // end of the places
      "5\n"
      "2\n"
      "Q"  // isolated t5; t2 exists already
      "pa\n"
      "pb\n"  // place names
      "t2\n"
      "1\n"
      "2\n"
      "9\n"
      "Q"
      "2\n"
      "Q"
      "Y"  // t2: condition, own signal, greedy
      "t3\n"
      "Q"
      "2\n"
      "Q"  // t3: one source
      "t5\n"
      "Q"
      "2\n"
      "3\n"
      "7\n"
      "Q"
      "Y"  // t5: three sources, t7 created
      "t7\n"
      "1\n"
      "0\n"
      "Q"
      "Q"
      "N";  // t7: condition of count 0
  ScriptedInput in(keys);
  in.options.greediness = true;
  InputSESystem(in.dlg, in.net, in.options);
  EXPECT_EQ(in.net.number, 3u);
  EXPECT_EQ(TrimmedName(in.net.name), "demo");
  ASSERT_EQ(in.net.PlaceCount(), 2u);
  ASSERT_EQ(in.net.TransitionCount(), 4u);
  Node* p1 = in.net.FindNode(1, true);
  Node* t2 = in.net.FindNode(2, false);
  Node* t3 = in.net.FindNode(3, false);
  Node* t5 = in.net.FindNode(5, false);
  Node* t7 = in.net.FindNode(7, false);
  ASSERT_TRUE(p1 && t2 && t3 && t5 && t7);
  EXPECT_EQ(p1->marking, 1u);
  EXPECT_EQ(TrimmedName(p1->name), "pa");
  EXPECT_EQ(TrimmedName(in.net.FindNode(2, true)->name), "pb");
  EXPECT_EQ(in.net.ArcWeight(t2, p1), 1u);
  EXPECT_EQ(in.net.ArcWeight(p1, t3), 2u);
  EXPECT_EQ(BagCount(p1, t2->conditions), 2u);
  EXPECT_TRUE(in.ShowedText(" not found"));
  EXPECT_TRUE(in.ShowedText("   exists already!"));
  // a signal from a transition to itself is ignored; greedy only without sources
  EXPECT_TRUE(t2->signals.empty());
  EXPECT_TRUE(t2->greedy);
  // one source is never conjunctive
  EXPECT_EQ(SignalNumbers(t3), std::vector<uint32_t>{2});
  EXPECT_FALSE(t3->conjunction);
  EXPECT_FALSE(t3->greedy);
  EXPECT_EQ(SignalNumbers(t5), (std::vector<uint32_t>{2, 3, 7}));
  EXPECT_TRUE(t5->conjunction);
  EXPECT_EQ(TrimmedName(t7->name), "t7");  // created through a signal, then named
  ASSERT_EQ(t7->conditions.size(), 1u);
  EXPECT_EQ(t7->conditions[0].count, 0u);
  EXPECT_FALSE(t7->greedy);
}

TEST(InputSESystem, NetNumberAnswers) {
  ScriptedInput leave("x!");
  InputSESystem(leave.dlg, leave.net, leave.options);
  EXPECT_TRUE(leave.net.Empty());
  EXPECT_EQ(leave.console.Output().find("   Net"), std::string::npos);

  // Enter gives net number 0; options bring the clock position and priority
  ScriptedInput in("\nn\n1\n\nQ2\n\nQQQp\n4\nt\n7\nQQ");
  in.net.number = 9;
  in.options.arcTimed = true;
  in.options.priorities = true;
  InputSESystem(in.dlg, in.net, in.options);
  EXPECT_EQ(in.net.number, 0u);
  EXPECT_EQ(in.net.FindNode(1, true)->icp, 4u);
  EXPECT_EQ(in.net.FindNode(2, false)->priority, 7u);
  EXPECT_TRUE(in.ShowedText("initial clock position = "));
  EXPECT_TRUE(in.ShowedText(" priority = "));
}

}  // namespace
}  // namespace tirm::test
