// Edge cases of the editor's operations on the nets they change.

#include <gtest/gtest.h>

#include "EditorTestSupport.h"
#include "editor/ChangeOperations.h"
#include "editor/Composition.h"
#include "editor/DeleteOperations.h"

namespace tirm::test {
namespace {

std::string Numbers(const NodeList& list) {
  std::string text;
  for (const Node* node : list) text += (text.empty() ? "" : " ") + std::to_string(node->number);
  return text;
}

// Place 3 holds 1 token and place 7 holds 2, so the kept place ends with 3. Conditions on both
// places add up as well: t1 asks for 1 on place 3 and 4 on place 7, which becomes one condition of
// 5, not two entries.
TEST(FuseNodes, KeptPlaceTakesTokensArcsAndConditions) {
  EditorBench bench("", 'B');
  ASSERT_TRUE(
      bench.Read(CrLf({"P   M   PRE,POST  NET 1:x", "  3 1    , 1 ", "  7 2    1:2 , 2 ", "@", "@",
                       "    1: t1 0 v  3:1 7:4 ;;", "    2: t2 0 v  7:5 ;;", "@"})));
  Editor ed = bench.Ed();
  // The second argument of FuseNodes is the node that stays; the first one disappears. The flag of
  // FindNode picks the kind, true for places and false for transitions, since both kinds may use
  // the same number.
  Node* kept = FuseNodes(ed, bench.net.FindNode(7, true), bench.net.FindNode(3, true));
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->number, 3);
  EXPECT_EQ(kept->marking, 3u);
  EXPECT_EQ(bench.net.FindNode(7, true), nullptr);
  Node* t1 = bench.net.FindNode(1, false);
  Node* t2 = bench.net.FindNode(2, false);
  EXPECT_EQ(bench.net.ArcWeight(t1, kept), 2u);
  EXPECT_EQ(bench.net.ArcWeight(kept, t1), 1u);
  EXPECT_EQ(bench.net.ArcWeight(kept, t2), 1u);
  EXPECT_EQ(BagCount(kept, t1->conditions), 5u);
  EXPECT_EQ(BagCount(kept, t2->conditions), 5u);
  EXPECT_EQ(t1->conditions.size(), 1u);
}

// The signals list of a transition holds its sources. The sources 1 and 2 3 together would include
// 2, the kept transition itself, so the expected list is 1 3. In t6 the source 5 becomes 2, and t6
// stays conjunctive.
TEST(FuseNodes, KeptTransitionTakesSourcesAndWhatTheOtherSignalled) {
  EditorBench bench("", 'B');
  // t2 and t5 are fused into t2: t5's sources join, t5 signalled t6 and t2
  ASSERT_TRUE(bench.Read(
      CrLf({"P   M   PRE,POST  NET 1:x", "@", "@", "    1: t1 0 v  ;;", "    2: t2 3 v  ; 1;",
            "    3: t3 0 v  ;;", "    5: t5 9 &  ; 2 3;", "    6: t6 0 &  ; 1 5;", "@"})));
  Editor ed = bench.Ed();
  Node* kept = FuseNodes(ed, bench.net.FindNode(5, false), bench.net.FindNode(2, false));
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->number, 2);
  EXPECT_EQ(kept->priority, 9u);
  EXPECT_EQ(Numbers(kept->signals), "1 3");
  Node* t6 = bench.net.FindNode(6, false);
  EXPECT_EQ(Numbers(t6->signals), "1 2");
  EXPECT_TRUE(t6->conjunction);
}

// Both refusals return null and print an error of their own. The final comparison shows that
// neither attempt touched the net, down to the written text.
TEST(FuseNodes, KindsMustAgreeAndNodesDiffer) {
  EditorBench bench("", 'B');
  ASSERT_TRUE(bench.Read(DemoNet));
  Editor ed = bench.Ed();
  Node* p = bench.net.FindNode(1, true);
  EXPECT_EQ(FuseNodes(ed, p, bench.net.FindNode(1, false)), nullptr);
  EXPECT_EQ(FuseNodes(ed, p, p), nullptr);
  const std::string shown = bench.Shown();
  EXPECT_NE(shown.find("error1"), std::string::npos);
  EXPECT_NE(shown.find("error2"), std::string::npos);
  EXPECT_EQ(bench.Write(), DemoNet);
}

// The keys choose place 1234, give 9 as the number of the copy and quit. Of the four digits only
// 234 fits behind the padded word, which makes a name of 16 characters. Marking and arcs are
// copied too.
TEST(DoubleNode, DuplicateNameEndsInTheLastThreeDigits) {
  EditorBench bench("P1234\n9\nQ", 'B');
  ASSERT_TRUE(bench.Read(
      CrLf({"P   M   PRE,POST  NET 1:x", " 1234 2    , 1 ", "@", "@", "    1: t1 0 v  ;;", "@"})));
  Editor ed = bench.Ed();
  DoubleNode(ed);
  const Node* copy = bench.net.FindNode(9, true);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(NameText(copy->name), "duplicate____234");
  EXPECT_EQ(copy->marking, 2u);
  EXPECT_EQ(bench.net.ArcWeight(copy, bench.net.FindNode(1, false)), 1u);
}

struct ReductionCase {
  const char* name;
  std::vector<std::string_view> transitions;  // the transition lines
  std::string_view left;                      // the transitions left, as "t: sources;"
};

// Sources follow the colon and a conjunctive transition closes with "&;". Transition 10,
// conjunctive on 1 and 4, gives "10: 1 4&;".
std::string TransitionsLeft(const Net& net) {
  std::string text;
  for (const Node* t : net.Transitions()) {
    text += std::to_string(t->number) + ":";
    for (const Node* s : t->signals) text += " " + std::to_string(s->number);
    text += t->conjunction ? "&;" : ";";
  }
  return text;
}

class Reductions : public ::testing::TestWithParam<ReductionCase> {};

TEST_P(Reductions, LeaveTheTransitionsThatCanFire) {
  const ReductionCase& c = GetParam();
  // The arcs of place 1 bring transitions 1, 2 and 9 into the net even when a case has no line for
  // them. This is why 9 shows up in expected texts whose cases never define it.
  std::string text = CrLf({"P   M   PRE,POST  NET 1:x", "  1 1    , 1 2 9 ", "@", "@"});
  for (std::string_view line : c.transitions) text += std::string(line) + "\r\n";
  text += "@\r\n";
  EditorBench bench("", 'B');
  ASSERT_TRUE(bench.Read(text));
  Editor ed = bench.Ed();
  ReduceForcedTransitions(ed);
  EXPECT_EQ(TransitionsLeft(bench.net), c.left);
}

INSTANTIATE_TEST_SUITE_P(
    Editor, Reductions,
    ::testing::Values(
        // t2 conjunctive on itself and t1: dead, and t3 that hangs on t2 alone
        ReductionCase{"conjunctiveSelfForcing",
                      {"    1: t1 0 v  ;;", "    2: t2 0 &  ; 1 2;", "    3: t3 0 v  ; 2;"},
                      "1:;9:;"},
        // a disjunctive self-forcing transition only loses itself
        ReductionCase{"disjunctiveSelfForcing",
                      {"    1: t1 0 v  ;;", "    2: t2 0 v  ; 1 2;"},
                      "1:;2: 1;9:;"},
        // t8 without pre-arcs on t7 alone is merged into t7
        ReductionCase{"singleSource",
                      {"    1: t1 0 v  ;;", "    7: t7 0 v  ;;", "    8: t8 0 v  ; 7;"},
                      "1:;2:;7:;9:;"},
        // t8, disjunctive without post-arcs, hands its sources to t9
        ReductionCase{"disjunctiveSources",
                      {"    1: t1 0 v  ;;", "    7: t7 0 v  ;;", "    8: t8 0 v  ; 1 7;",
                       "    9: t9 0 v  ; 8;"},
                      "1:;2:;7:;9: 1 7;"}),
    [](const auto& info) { return std::string(info.param.name); });

// Transition 9 has no pre-arcs and hangs on 1 alone, so it is merged into 1. Place 2 got 1 token
// from t1 and 2 from t9, hence the weight 3. In the sources of t10 the 9 is replaced by 1, giving
// 1 4.
TEST(ReduceForcedTransitions, SourceProducesTheEliminatedTransitionsTokens) {
  EditorBench bench("", 'B');
  ASSERT_TRUE(bench.Read(CrLf({"P   M   PRE,POST  NET 1:x", "  1 1    , 1 ", "  2 0    1 9:2 ", "@",
                               "@", "    1: t1 0 v  ;;", "    9: t9 0 v  ; 1;",
                               "   10: t10 0 & ; 4 9;", "    4: t4 0 v  ;;", "@"})));
  Editor ed = bench.Ed();
  ReduceForcedTransitions(ed);
  EXPECT_EQ(bench.net.FindNode(9, false), nullptr);
  Node* t1 = bench.net.FindNode(1, false);
  EXPECT_EQ(bench.net.ArcWeight(t1, bench.net.FindNode(2, true)), 3u);
  EXPECT_EQ(TransitionsLeft(bench.net), "1:;4:;10: 1 4&;");
}

TEST(DeleteColours, DiagonalOfASquareColourSet) {
  // a coloured place of 4 colours (2 x 2): the diagonal is colours 4 and 1;
  // without transitions a place is meant without asking
  EditorBench bench("1\nY", 'C');
  ASSERT_TRUE(bench.Read(
      CrLf({"P   M   PRE,POST  NET 1:x", "  1 0    ", "  2 0    ", "  3 0    ", "  4 0    ", "@",
            "pl-nr.", "@", "tr-nr.", "@", "AGGREGATION:", "places:",
            "    1:P                   1     2     3     4 ", "@", "transitions:", "@"})));
  Editor ed = bench.Ed();
  DeleteColours(ed);
  const Aggregate* agg = bench.net.FindAggregate(true, 1);
  ASSERT_NE(agg, nullptr);
  // The count is asserted before the members are indexed, so a wrong deletion ends the test
  // instead of reading past the list.
  ASSERT_EQ(agg->MemberCount(), 2u);
  EXPECT_EQ(agg->members[0]->number, 2);
  EXPECT_EQ(agg->members[1]->number, 3);
}

}  // namespace
}  // namespace tirm::test
