// Stubborn sets and diamond-reduced steps on small nets worked out by hand.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "firing/StepRule.h"
#include "firing/StubbornSetsExtensions.h"
#include "netio/Options.h"
#include "shell/Console.h"
#include "shell/Dialogue.h"

namespace tirm {
namespace {

using Steps = std::vector<std::vector<uint32_t>>;

class Reductions : public ::testing::Test {
 protected:
  Reductions() : dlg(console, ".") { dlg.EnableTerminal(true); }

  Steps Enabled(CompiledNet net, bool stubborn, bool diamond = false) {
    firing.SetStubbornRequest(stubborn);
    firing.SetDiamondRequest(diamond);
    firing.PrepareFiring(std::move(net));
    return EnabledNow();
  }
  Steps EnabledNow() {
    std::vector<StepNumber> numbers;
    uint32_t delay = 0;
    if (!firing.FiringInitialised()) return {};
    std::vector<uint32_t> marking = firing.InitialMarking(), clocks;
    firing.ComputeEnabledSteps(marking, clocks, numbers, delay);
    Steps steps;
    for (StepNumber n : numbers) steps.push_back(firing.Steps().StepTransitionNumbers(n));
    return steps;
  }

  ScriptConsole console{""};
  Dialogue dlg;
  NetOptions options;
  FiringContext firing{dlg, options};
};

// Transition i moves the token of place 2i-1 to place 2i.
CompiledNetBuilder Components(uint32_t n) {
  CompiledNetBuilder b;
  for (uint32_t i = 1; i <= n; ++i) {
    b.Place(2 * i - 1, 1);
    b.Place(2 * i, 0);
    b.Transition(i);
    b.Pre(2 * i - 1, i);
    b.Post(i, 2 * i);
  }
  return b;
}

TEST_F(Reductions, StubbornSetOfIndependentTransitionsIsTheFirstOne) {
  EXPECT_EQ(Enabled(Components(3).Build(), true), (Steps{{1}}));
}

TEST_F(Reductions, StubbornSetHoldsTheTransitionsInConflict) {
  // t1 and t2 share place 1, t3 is apart
  CompiledNetBuilder b;
  b.Place(1, 1);
  b.Place(2, 1);
  for (uint32_t t = 1; t <= 3; ++t) b.Transition(t);
  b.Pre(1, 1);
  b.Pre(1, 2);
  b.Pre(2, 3);
  // the component {t1, t2} is completed when t2 returns to t1: popped t2, t1
  EXPECT_EQ(Enabled(b.Build(), true), (Steps{{2}, {1}}));
}

TEST_F(Reductions, DisabledStepLeadsToTheTransitionsThatFillItsPlace) {
  // t1 (enabled) shares place 1 with t2, which also needs place 3; t3 fills
  // place 3 from place 4. The search goes t1 -> t2 -> markup of 3 -> t3,
  // whose component {t3} is completed first.
  CompiledNetBuilder b;
  b.Place(1, 1);
  b.Place(2, 0);
  b.Place(3, 0);
  b.Place(4, 1);
  for (uint32_t t = 1; t <= 3; ++t) b.Transition(t);
  b.Pre(1, 1);
  b.Post(1, 2);
  b.Pre(1, 2);
  b.Pre(3, 2);
  b.Pre(4, 3);
  b.Post(3, 3);
  EXPECT_EQ(Enabled(b.Build(), true), (Steps{{3}}));
}

TEST_F(Reductions, StubbornStatesWithoutChoice) {
  // one enabled transition: its step without search; a dead state: none
  EXPECT_EQ(Enabled(Components(1).Build(), true), (Steps{{1}}));
  firing.ReleaseFiring();
  CompiledNetBuilder b;
  b.Place(1, 0);
  b.Place(2, 0);
  b.Transition(1);
  b.Pre(1, 1);
  b.Post(1, 2);
  EXPECT_EQ(Enabled(b.Build(), true), Steps{});
}

TEST_F(Reductions, StubbornStepsAreExtendedBySignals) {
  // t1 and t2 independent; t1 signals the forced t3 on place 3
  auto b = Components(2);
  b.Place(5, 1);
  b.Transition(3);
  b.Pre(5, 3);
  b.Signal(1, 3);
  EXPECT_EQ(Enabled(b.Build(), true), (Steps{{1, 3}}));
}

TEST_F(Reductions, WithoutApproximationTheStepsCarryTheirForcedTransitions) {
  // rule S, whole steps: t1 starts with the forced t3 it signals ({1, 3});
  // its conflict successors are {1} and {1, 3}; {1} is not maximal (t3 can
  // join it) and leads back to {1, 3} by the markdown of place 5
  auto b = Components(2);
  b.Place(5, 1);
  b.Transition(3);
  b.Pre(5, 3);
  b.Signal(1, 3);
  options.firingRule = 'S';
  firing.PrepareFiring(b.Build());
  StubbornOf(firing).ToggleApproximation();
  firing.SetStubbornRequest(true);
  EXPECT_EQ(EnabledNow(), (Steps{{1, 3}}));
}

TEST_F(Reductions, DiamondStepsFollowTheDependencies) {
  // a forced transition with roots t1 and t2 ties them together: the
  // maximal set {1, 2} gives itself and its splits (pushed to the front:
  // {1}, {2}, {1, 2}); the signal extension puts {1, 2, 3} first
  auto b = Components(2);
  b.Transition(3);
  b.Signal(1, 3);
  b.Signal(2, 3);
  b.Conjunction(3);
  options.firingRule = 'D';
  EXPECT_EQ(Enabled(b.Build(), false), (Steps{{1, 2, 3}, {1}, {2}}));
  EXPECT_NE(console.Output().find("Initializing diamond reduction...done.\n"), std::string::npos);
}

TEST_F(Reductions, DiamondStepsOfIndependentTransitionsAreSingle) {
  // t3 reads place 1, which t1 takes: t1 disturbs t3, but without a cycle
  // of dependencies the net is not sensitive
  auto b = Components(3);
  b.Condition(1, 3);
  options.firingRule = 'D';
  EXPECT_EQ(Enabled(b.Build(), false), (Steps{{3}, {2}, {1}}));
  EXPECT_NE(console.Output().find("The net is not sensitive to simultaneous execution of steps."),
            std::string::npos);
}

TEST_F(Reductions, GoalMarkingKeepsTheStepsTowardsTheTarget) {
  // the target asks for a token on place 4: only t2 leads there
  firing.PrepareFiring(Components(3).Build());
  StubbornOf(firing).SetGoalMarking({1, 0, 0, 1, 1, 0}, {});
  firing.SetStubbornRequest(true);
  EXPECT_EQ(EnabledNow(), (Steps{{2}}));
  StubbornOf(firing).ClearGoal();
}

}  // namespace
}  // namespace tirm
