// The trap test, the state equation and the structural boundedness on small
// nets whose tableaus and pivots are worked out by hand.
#include "analysis/StateEquation.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "StructuralSupport.h"
#include "analysis/StructuralBoundedness.h"

namespace tirm {
namespace {

// Checks NonReachabilityTest, TrapViolated and DecideStructuralBoundedness on nets of one or two
// transitions. The table tests build each net in a new NetFixture, run the analysis on its
// session, compare the verdict and then look for text fragments in what the session wrote. The
// other two tests cover a trap with too few tokens and a computation cut short by the console.
// Expected values follow from the arc weights, so changing a net means working out its verdict
// again.
NodeSet SetOf(std::initializer_list<uint32_t> members) {
  NodeSet s;
  for (uint32_t m : members) NodeSetIncl(s, m);
  return s;
}

// p1 (marked) -> t1 -> p2.
void Line(test::NetFixture& f) {
  // The one token only moves from p1 to p2, so p1 + p2 stays 1 and two tokens on p2 are out of
  // reach.
  Node* t = f.T(1);
  f.Arc(f.P(1, 1), t);
  f.Arc(t, f.P(2));
}

// p1 (marked) -> t1 -> p2 -> t2 -> p1.
void Cycle(test::NetFixture& f) {
  // Each firing passes the single token on, so p1 + p2 stays 1 here too.
  Node *p1 = f.P(1, 1), *p2 = f.P(2), *t1 = f.T(1), *t2 = f.T(2);
  f.Arc(p1, t1);
  f.Arc(t1, p2);
  f.Arc(p2, t2);
  f.Arc(t2, p1);
}

TEST(StateEquation, VerdictsAndSolutions) {
  struct Case {
    const char* name;
    std::function<void(test::NetFixture&)> build;
    // Index 0 is a filler since the nets number their places from 1: {0, 1, 0} asks for one token
    // on p1 and none on p2.
    std::vector<uint32_t> target;  // by place number
    std::vector<uint32_t> fixed;
    // True means proved not reachable; false only means that nothing was proved.
    bool decided;
    std::vector<std::string> shown;  // in this order
  } cases[] = {
      {"the initial marking",
       Line,
       {0, 1, 0},
       {1, 2},
       false,
       {"target marking:\n   1:   1;   2:   0;\n", "The state equation is solvable:\n",
        "All coefficients are zero.\n", "No conclusion on non-reachability possible.\n"}},
      {"more tokens than the line can carry",
       Line,
       {0, 0, 2},
       {2},
       true,
       {"target submarking:\n   2:   2;\n", "The marking is not reachable.\n"}},
      {"one firing of t1 around the cycle",
       Cycle,
       {0, 0, 1},
       {1, 2},
       false,
       {"The state equation is solvable:\n", "t1: 1    \n",
        "No conclusion on non-reachability possible.\n"}},
      {"a marked trap left empty",
       [](test::NetFixture& f) {
         // t gives back the token it takes from p1, so p1 can never become empty, whatever is
         // asked of p2.
         Node *p1 = f.P(1, 1), *t = f.T(1);
         f.Arc(p1, t);
         f.Arc(t, p1);
         f.Arc(t, f.P(2));
       },
       {0, 0, 5},
       {1, 2},
       true,
       {"By violation of the trap property the marking is not reachable.\n"}},
      {"a trap fed with weight 2 holding one token",
       [](test::NetFixture& f) {
         // t takes 2 and returns 2, so p1 stays at 2. The target of 1 is not zero, yet it lies
         // below the weight 2 and counts as a violation.
         Node *p1 = f.P(1, 2), *t = f.T(1);
         f.Arc(p1, t, 2);
         f.Arc(t, p1, 2);
       },
       {0, 1},
       {1},
       true,
       {"By violation of the trap property the marking is not reachable.\n"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::NetFixture f;
    c.build(f);
    NodeSet fixed;
    for (uint32_t p : c.fixed) NodeSetIncl(fixed, p);
    EXPECT_EQ(NonReachabilityTest(f.session, c.target, fixed), c.decided);
    const std::string text = f.Written();
    // Moves behind each hit, so the fragments must appear in the order listed and cannot overlap.
    std::size_t at = 0;
    for (const std::string& s : c.shown) {
      const std::size_t found = text.find(s, at);
      // Must be an ASSERT: going on after a miss would compute the next position from npos.
      ASSERT_NE(found, std::string::npos) << s << "\nin\n" << text;
      at = found + s.size();
    }
    // Searches the whole text again, because a decided case may not report a solution anywhere.
    if (c.decided) {
      EXPECT_EQ(text.find("solvable"), std::string::npos);
    }
  }
}

TEST(StateEquation, TheTrapNeedsAnInitialTokenAtItsWeight) {
  test::NetFixture f;
  Node *p1 = f.P(1, 1), *t = f.T(1);
  f.Arc(p1, t, 2);
  f.Arc(t, p1, 2);
  // One token is less than the weight 2, so t cannot fire and the trap does not count as marked.
  // The target equals the initial marking, which makes true a wrong answer.
  EXPECT_FALSE(TrapViolated(f.net(), {0, 1}, SetOf({1})));
}

TEST(StateEquation, AnInterruptAbortsTheSimplex) {
  test::InterruptingConsole console;
  Session session(console, ".");
  session.dlg.EnableTerminal(true);
  Node *p1 = session.net.NewNode(1, true), *t = session.net.NewNode(1, false);
  p1->marking = 1;
  session.net.SetArc(p1, t, 1);
  session.net.SetArc(t, session.net.NewNode(2, true), 1);
  // The same net and target are decided as not reachable in the table above; an aborted
  // computation proves nothing, so here the answer must be false.
  EXPECT_FALSE(NonReachabilityTest(session, {0, 0, 2}, SetOf({2})));
  EXPECT_NE(console.Output().find("computation aborted\n"), std::string::npos) << console.Output();
}

TEST(StructuralBoundedness, WeightingsAndVerdicts) {
  struct Case {
    const char* name;
    std::function<void(test::NetFixture&)> build;
    // 'Y' when a covering was found, '?' when the question stays open.
    char property;
    std::vector<std::string> shown;
  } cases[] = {
      {"conservative: no artificial variable",
       Cycle,
       'Y',
       {"The net is covered by semipositive place sub-invariants.\n", " 1 2\n 1 1\n"}},
      {"weights 2 and 1 around a cycle",
       [](test::NetFixture& f) {
         // t1 turns two tokens of p1 into one of p2 and t2 reverses this, so p2 must weigh twice
         // as much as p1: 2*1 = 1*2.
         Node *p1 = f.P(1, 1), *p2 = f.P(2), *t1 = f.T(1), *t2 = f.T(2);
         f.Arc(p1, t1, 2);
         f.Arc(t1, p2, 1);
         f.Arc(p2, t2, 1);
         f.Arc(t2, p1, 2);
       },
       'Y',
       {"The net is covered by semipositive place sub-invariants.\n", " 1 2\n 1 2\n"}},
      {"a fraction scaled to integers",
       [](test::NetFixture& f) {
         // With p2 at weight 1, t1 needs 2*y1 >= 3, so y1 is 3/2 and scaling by 2 gives 3 and 2.
         // t1 then keeps the sum (6 to 6) and t2 lowers it (3 to 2), which a sub-invariant allows.
         Node *p1 = f.P(1, 1), *p2 = f.P(2), *t1 = f.T(1), *t2 = f.T(2);
         f.Arc(p1, t1, 2);
         f.Arc(t1, p2, 3);
         f.Arc(p1, t2, 1);
         f.Arc(t2, p2, 1);
       },
       'Y',
       {"The net is covered by semipositive place sub-invariants.\n", " 1 2\n 3 2\n"}},
      {"a transition that doubles its place",
       [](test::NetFixture& f) {
         // Each firing adds a token to p1, so no positive weight keeps the sum from growing.
         Node *p1 = f.P(1, 1), *t = f.T(1);
         f.Arc(p1, t, 1);
         f.Arc(t, p1, 2);
       },
       '?',
       {"The Petri net is not covered by semipositive place sub-invariants.\n",
        "No conclusion on the boundedness of the S/E-net possible.\n"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::NetFixture f;
    c.build(f);
    DecideStructuralBoundedness(f.session);
    EXPECT_EQ(f.session.properties.Get(prop::StructurallyBounded), c.property);
    const std::string text = f.Written();
    // Position 0 requires the heading to come before all other output.
    EXPECT_EQ(text.find("Deciding structural boundedness\n"), 0u) << text;
    std::size_t at = 0;
    for (const std::string& s : c.shown) {
      const std::size_t found = text.find(s, at);
      ASSERT_NE(found, std::string::npos) << s << "\nin\n" << text;
      at = found + s.size();
    }
  }
}

}  // namespace
}  // namespace tirm
