// The step rule on small nets whose step lists are worked out by hand.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "firing/StepRule.h"
#include "net/Net.h"
#include "netio/Options.h"
#include "shell/Console.h"
#include "shell/Dialogue.h"

namespace tirm {
namespace {

using Steps = std::vector<std::vector<uint32_t>>;

class FiringRule : public ::testing::Test {
 protected:
  FiringRule() : dlg(console, ".") { dlg.EnableTerminal(true); }

  // Prepares the net and returns the enabled steps of its initial state as
  // transition numbers, in list order; numbers gets their StepNumbers.
  Steps Enabled(CompiledNet net) {
    firing.PrepareFiring(std::move(net));
    return EnabledNow();
  }
  Steps EnabledNow() {
    numbers.clear();
    if (!firing.FiringInitialised()) return {};
    marking = firing.InitialMarking();
    clocks = firing.InitialClocks();
    firing.ComputeEnabledSteps(marking, clocks, numbers, delay);
    return AsTransitions(numbers);
  }
  Steps AsTransitions(const std::vector<StepNumber>& list) {
    Steps steps;
    for (StepNumber n : list) steps.push_back(firing.Steps().StepTransitionNumbers(n));
    return steps;
  }

  ScriptConsole console{""};
  Dialogue dlg;
  NetOptions options;
  FiringContext firing{dlg, options};
  std::vector<uint32_t> marking, clocks;
  std::vector<StepNumber> numbers;
  uint32_t delay = 0;
};

// Places 1..n with the given tokens; transition i consumes from place i.
CompiledNetBuilder Independent(std::vector<uint32_t> tokens) {
  CompiledNetBuilder b;
  for (uint32_t i = 1; i <= tokens.size(); ++i) {
    b.Place(i, tokens[i - 1]);
    b.Transition(i);
    b.Pre(i, i);
  }
  return b;
}

// t1 and t2 share place 1; t3 takes from place 2.
CompiledNetBuilder ConflictPlusOne() {
  CompiledNetBuilder b;
  b.Place(1, 1);
  b.Place(2, 1);
  for (uint32_t t = 1; t <= 3; ++t) b.Transition(t);
  b.Pre(1, 1);
  b.Pre(1, 2);
  b.Pre(2, 3);
  return b;
}

TEST_F(FiringRule, RuleNGivesEverySubsetOfTheMaximalSteps) {
  EXPECT_EQ(Enabled(Independent({1, 1}).Build()), (Steps{{1, 2}, {2}, {1}}));
  EXPECT_EQ(numbers, (std::vector<StepNumber>{1, 2, 3}));
}

TEST_F(FiringRule, RuleNWithAConflictKeepsTheEarlierSubsetsAndSkipsRepeats) {
  // maximal subsets {2,3}, {1,3}; {3} is only taken once
  EXPECT_EQ(Enabled(ConflictPlusOne().Build()), (Steps{{1, 3}, {1}, {2, 3}, {3}, {2}}));
  EXPECT_EQ(numbers, (std::vector<StepNumber>{1, 2, 3, 4, 5}));
}

TEST_F(FiringRule, RuleSGivesSingleTransitionsInDescendingOrder) {
  options.firingRule = 'S';
  EXPECT_EQ(Enabled(ConflictPlusOne().Build()), (Steps{{3}, {2}, {1}}));
}

TEST_F(FiringRule, SortForDisplayOrdersByStepNumber) {
  auto net = ConflictPlusOne().Build();
  Enabled(net);
  // a second state where only t3 and t2 remain: {2,3} is step 3, {3} 4, {2} 5
  marking = firing.InitialMarking();
  firing.SetSortForDisplay(true);
  std::vector<StepNumber> list;
  firing.ComputeEnabledSteps(marking, clocks, list, delay);
  EXPECT_EQ(list, (std::vector<StepNumber>{1, 2, 3, 4, 5}));
  EXPECT_EQ(firing.Steps().StepCount(), 5u);
}

TEST_F(FiringRule, MaximalSubsetsOfAThreeWayConflict) {
  // place 1 holds 2 tokens, t1, t2, t3 take one each: any two fire together
  CompiledNetBuilder b;
  b.Place(1, 2);
  for (uint32_t t = 1; t <= 3; ++t) {
    b.Transition(t);
    b.Pre(1, t);
  }
  firing.PrepareFiring(b.Build());
  StepList maximal;
  std::vector<uint32_t> all{0, 1, 2};
  firing.MaximalEnabledSubsets(all, firing.InitialMarking(), firing.InitialMarking(), maximal);
  // work list {3},{2},{1},{2,3},{1,2},{1,3}: the extended ones are emptied
  ASSERT_EQ(maximal.Size(), 3u);
  EXPECT_EQ(std::vector<uint32_t>(maximal[0].begin(), maximal[0].end()),
            (std::vector<uint32_t>{1, 2}));
  EXPECT_EQ(std::vector<uint32_t>(maximal[1].begin(), maximal[1].end()),
            (std::vector<uint32_t>{0, 1}));
  EXPECT_EQ(std::vector<uint32_t>(maximal[2].begin(), maximal[2].end()),
            (std::vector<uint32_t>{0, 2}));
}

struct SignalCase {
  const char* name;
  bool conjunction;
  uint32_t forcedTokens;
  Steps expected;
};

// t1, t2 spontaneous; t3 forced by t1 and t2, taking from place 3.
CompiledNet TwoSources(bool conjunction, uint32_t forcedTokens) {
  auto b = Independent({1, 1, forcedTokens});
  b.Signal(1, 3);
  b.Signal(2, 3);
  if (conjunction) b.Conjunction(3);
  return b.Build();
}

class SignalComposition : public FiringRule, public ::testing::WithParamInterface<SignalCase> {};

TEST_P(SignalComposition, ForcedTransitionJoinsTheSignallingSteps) {
  const auto& c = GetParam();
  EXPECT_EQ(Enabled(TwoSources(c.conjunction, c.forcedTokens)), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SignalComposition,
    ::testing::Values(
        // disjunction: each step with a source takes t3; new entries go to the front
        SignalCase{"disjunction", false, 1, {{1, 3}, {2, 3}, {1, 2, 3}}},
        // conjunction: only the step with both sources
        SignalCase{"conjunction", true, 1, {{1, 2, 3}, {2}, {1}}},
        // t3 without its token joins nothing
        SignalCase{"blocked", false, 0, {{1, 2}, {2}, {1}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FiringRule, SignalsReachAlongChains) {
  // t1 signals t2, t2 signals t3
  auto b = Independent({1, 1, 1});
  b.Signal(1, 2);
  b.Signal(2, 3);
  EXPECT_EQ(Enabled(b.Build()), (Steps{{1, 2, 3}}));
}

TEST_F(FiringRule, ABrokenChainDropsTheRest) {
  auto b = Independent({1, 0, 1});
  b.Signal(1, 2);
  b.Signal(2, 3);
  EXPECT_EQ(Enabled(b.Build()), (Steps{{1}}));
}

TEST_F(FiringRule, SignalCircuitIsReportedAndItsMembersJoin) {
  auto b = Independent({1, 1, 1});
  b.Signal(1, 2);
  b.Signal(3, 2);
  b.Signal(2, 3);
  EXPECT_EQ(Enabled(b.Build()), (Steps{{1, 2, 3}}));
  EXPECT_NE(console.Output().find("Warning: There is a signal circuit!"), std::string::npos);
}

TEST_F(FiringRule, ForcedTransitionsCompeteForTokensOfTheStep) {
  // t1 signals t2 and t3; both take the one token of place 2
  CompiledNetBuilder b;
  b.Place(1, 1);
  b.Place(2, 1);
  for (uint32_t t = 1; t <= 3; ++t) b.Transition(t);
  b.Pre(1, 1);
  b.Pre(2, 2);
  b.Pre(2, 3);
  b.Signal(1, 2);
  b.Signal(1, 3);
  EXPECT_EQ(Enabled(b.Build()), (Steps{{1, 3}, {1, 2}}));
}

TEST_F(FiringRule, ConditionsAreTestedAgainstTheStartMarking) {
  // t1 tests place 1, t2 consumes its only token: both fire together
  CompiledNetBuilder b;
  b.Place(1, 1);
  b.Transition(1);
  b.Transition(2);
  b.Condition(1, 1);
  b.Pre(1, 2);
  EXPECT_EQ(Enabled(b.Build()), (Steps{{1, 2}, {2}, {1}}));
}

TEST_F(FiringRule, FewMarkedPlacesStillFindTransitionsWithoutPrePlaces) {
  // twelve transitions on their own places, one marked; t13 has no pre-place
  std::vector<uint32_t> tokens(12, 0);
  tokens[4] = 1;
  auto b = Independent(tokens);
  b.Transition(13);
  b.Post(13, 1);
  EXPECT_EQ(Enabled(b.Build()), (Steps{{5, 13}, {13}, {5}}));
}

TEST_F(FiringRule, ConditionNotMetBlocks) {
  CompiledNetBuilder b;
  b.Place(1, 1);
  b.Transition(1);
  b.Condition(1, 1, 2);
  EXPECT_TRUE(Enabled(b.Build()).empty());
  EXPECT_TRUE(firing.FiringInitialised());
}

TEST_F(FiringRule, GreedyTransitionInEveryStep) {
  options.greediness = true;
  auto b = Independent({1, 1, 1});
  b.Greedy(1);
  EXPECT_EQ(Enabled(b.Build()), (Steps{{1, 2, 3}, {1, 3}, {1, 2}, {1}}));
}

TEST_F(FiringRule, MaximalStepsWithoutTheEnabledGreedyAreSkipped) {
  // maximal steps {2,3} and {1,3}; only the second holds the greedy t1
  options.greediness = true;
  auto b = ConflictPlusOne();
  b.Greedy(1);
  EXPECT_EQ(Enabled(b.Build()), (Steps{{1, 3}, {1}}));
}

TEST_F(FiringRule, ForcedConditionsSeeTheStartMarking) {
  // t1 takes the token of place 1 and signals t2, which tests place 1
  CompiledNetBuilder b;
  b.Place(1, 1);
  b.Transition(1);
  b.Transition(2);
  b.Pre(1, 1);
  b.Condition(1, 2);
  b.Signal(1, 2);
  EXPECT_EQ(Enabled(b.Build()), (Steps{{1, 2}}));
}

TEST_F(FiringRule, GreedyUnderRuleSRestrictsToTheGreedy) {
  options.greediness = true;
  options.firingRule = 'S';
  auto b = Independent({1, 1, 1});
  b.Greedy(2);
  EXPECT_EQ(Enabled(b.Build()), (Steps{{2}}));
}

TEST_F(FiringRule, GreedinessOfAllSpontaneousIsIgnored) {
  options.greediness = true;
  auto b = Independent({1, 1});
  b.Greedy(1);
  b.Greedy(2);
  EXPECT_EQ(Enabled(b.Build()), (Steps{{1, 2}, {2}, {1}}));
  EXPECT_NE(console.Output().find("Greediness of transitions can be ignored."), std::string::npos);
  EXPECT_FALSE(firing.GreedyInUse());
}

TEST_F(FiringRule, OnlyTheHighestPriorityFires) {
  options.priorities = true;
  auto b = Independent({1, 1, 1, 1});
  b.Priority(1, 1);
  b.Priority(2, 2);
  b.Priority(3, 2);
  b.Signal(1, 4);
  b.Priority(4, 5);
  EXPECT_EQ(Enabled(b.Build()), (Steps{{2, 3}, {3}, {2}}));
  EXPECT_EQ(firing.Compiled().priority[3], 0u);
  EXPECT_NE(console.Output().find("Priorities of forced transitions will be ignored (set to 0):\n"
                                  "       4,"),
            std::string::npos);
}

TEST_F(FiringRule, EqualPrioritiesCanBeIgnored) {
  options.priorities = true;
  auto b = Independent({1, 1});
  b.Priority(1, 3);
  b.Priority(2, 3);
  Enabled(b.Build());
  EXPECT_NE(console.Output().find("Priorities of transitions can be ignored.\n"),
            std::string::npos);
  EXPECT_FALSE(firing.PrioritiesMatter());
}

TEST_F(FiringRule, RuleDOnAnInsensitiveNetGivesSingleSteps) {
  options.firingRule = 'D';
  EXPECT_EQ(Enabled(Independent({1, 1}).Build()), (Steps{{2}, {1}}));
  EXPECT_NE(console.Output().find("The net is not sensitive to simultaneous execution of steps.\n"),
            std::string::npos);
}

// t1 takes the condition place of t2: t1 disturbs t2, but without a cycle
// of dependencies the net is not sensitive and rule D fires single steps.
TEST_F(FiringRule, RuleDOnANetWithoutDependencyCycleGivesSingleSteps) {
  options.firingRule = 'D';
  auto b = Independent({1, 1});
  b.Condition(1, 2);
  EXPECT_EQ(Enabled(b.Build()), (Steps{{2}, {1}}));
}

TEST_F(FiringRule, EqualStepsOfTwoStatesShareANumber) {
  auto net = Independent({1, 1}).Build();
  Enabled(net);
  std::vector<uint32_t> m{0, 1};
  std::vector<StepNumber> list;
  firing.ComputeEnabledSteps(m, clocks, list, delay);
  EXPECT_EQ(list, (std::vector<StepNumber>{2}));
}

TEST_F(FiringRule, FireStepMovesTokens) {
  CompiledNetBuilder b;
  b.Place(1, 2);
  b.Place(2, 0);
  b.Transition(1);
  b.Pre(1, 1, 2);
  b.Post(1, 2, 3);
  Enabled(b.Build());
  std::vector<uint32_t> next, nextClocks;
  firing.FireStep(numbers[0], 0, marking, clocks, next, nextClocks);
  EXPECT_EQ(next, (std::vector<uint32_t>{0, 3}));
  EXPECT_TRUE(nextClocks.empty());
}

// One place read and written by one transition: the successor's load for
// each pair of weights (the gain saturates at the largest load).
TEST_F(FiringRule, FireStepOnAPlaceBothTakenFromAndGivenTo) {
  struct Case {
    uint32_t tokens, take, give, after;
  };
  const Case cases[] = {
      {3, 2, 2, 3}, {3, 3, 1, 1}, {1, 1, 3, 3}, {0xFFFFFFF0u, 1, 0xFFu, 0xFFFFFFFFu}};
  for (const Case& c : cases) {
    CompiledNetBuilder b;
    b.Place(1, c.tokens);
    b.Place(2, 1);
    b.Transition(1);
    b.Pre(1, 1, c.take);
    b.Post(1, 1, c.give);
    b.Pre(2, 1);
    Enabled(b.Build());
    ASSERT_EQ(numbers.size(), 1u);
    std::vector<uint32_t> next, nextClocks;
    firing.FireStep(numbers[0], 0, marking, clocks, next, nextClocks);
    EXPECT_EQ(next, (std::vector<uint32_t>{c.after, 0})) << c.tokens << " " << c.take;
    firing.ReleaseFiring();
  }
}

// Rule S numbers single steps in order of first storage however the enabled
// transitions are found (all tested, or looked up from the marked places in
// a large net), and lists them descending, transitions without pre-places
// included.
TEST_F(FiringRule, RuleSNumbersSingleStepsInOrderOfFirstStorage) {
  options.firingRule = 'S';
  for (uint32_t size : {4u, 100u}) {
    std::vector<uint32_t> tokens(size, 0);
    tokens[1] = 1;
    tokens[2] = 1;
    auto b = Independent(tokens);
    b.Transition(size + 1);
    b.Post(size + 1, 1);
    EXPECT_EQ(Enabled(b.Build()), (Steps{{size + 1}, {3}, {2}})) << size;
    EXPECT_EQ(numbers, (std::vector<StepNumber>{1, 2, 3}));
    std::vector<uint32_t> m(size, 0);
    m[0] = 1;
    m[2] = 1;
    std::vector<StepNumber> list;
    firing.ComputeEnabledSteps(m, clocks, list, delay);
    EXPECT_EQ(AsTransitions(list), (Steps{{size + 1}, {3}, {1}})) << size;
    EXPECT_EQ(list, (std::vector<StepNumber>{1, 2, 4}));
    firing.ReleaseFiring();
  }
}

TEST_F(FiringRule, PreparationFailures) {
  Enabled(CompiledNetBuilder().Build());
  EXPECT_FALSE(firing.FiringInitialised());
  EXPECT_NE(console.Output().find("No space for firing.\n"), std::string::npos);

  auto b = Independent({1, 1});
  b.Signal(1, 2);
  b.Signal(2, 1);
  Enabled(b.Build());
  EXPECT_FALSE(firing.FiringInitialised());
  EXPECT_NE(console.Output().find(" No spontaneous transition found!\n"), std::string::npos);
}

TEST_F(FiringRule, ExplodingStepListEndsCleanly) {
  std::vector<uint32_t> tokens(40, 1);
  firing.SetListLimit(1 << 16);
  EXPECT_TRUE(Enabled(Independent(tokens).Build()).empty());
  EXPECT_FALSE(firing.FiringInitialised());
  EXPECT_NE(console.Output().find(" steplist exploded "), std::string::npos);
  // released afterwards, it can be prepared again
  firing.ReleaseFiring();
  EXPECT_EQ(Enabled(Independent({1}).Build()), (Steps{{1}}));
}

}  // namespace
}  // namespace tirm

namespace tirm {
namespace {

class TimedFiring : public FiringRule {
 protected:
  TimedFiring() { options.arcTimed = true; }
};

// p1 -> t1 [2,5] -> p3; p2 -> t2 [3,oo]; p4 (marked, untouched) -> t3 [0,1]
CompiledNet TimedNet() {
  CompiledNetBuilder b;
  b.Place(1, 1);
  b.Place(2, 1);
  b.Place(3, 0);
  b.Place(4, 1);
  for (uint32_t t = 1; t <= 3; ++t) b.Transition(t);
  b.Pre(1, 1);
  b.Post(1, 3);
  b.Pre(2, 2);
  b.Pre(4, 3);
  b.Pre(3, 3);
  b.ArcTime(1, 1, 2, 5);
  b.ArcTime(2, 2, 3, InfiniteDelay);
  b.ArcTime(4, 3, 0, 1);
  b.ArcTime(3, 3, 0, 1);
  return b.Build();
}

TEST_F(TimedFiring, ClockStopTimesAreWritten) {
  firing.PrepareFiring(TimedNet());
  EXPECT_EQ(firing.ClockStopTimes(), (std::vector<uint32_t>{6, 3, 2, 2}));
  EXPECT_NE(console.Output().find("Clock stop times\n PL:   1   2   3   4\nCST:   6   3   2   2\n"),
            std::string::npos);
}

TEST_F(TimedFiring, EarliestStepAndClockUpdate) {
  EXPECT_EQ(Enabled(TimedNet()), (Steps{{1}}));
  EXPECT_EQ(delay, 2u);
  std::vector<uint32_t> next, nextClocks;
  firing.FireStep(numbers[0], delay, marking, clocks, next, nextClocks);
  EXPECT_EQ(next, (std::vector<uint32_t>{0, 1, 1, 1}));
  // p1 and p3 touched, p2 aged by 2, p4 aged up to its stop time 2
  EXPECT_EQ(nextClocks, (std::vector<uint32_t>{0, 2, 0, 2}));
  // t2 waits one more unit; t3 (clock of p4 is 2 > lft 1) can no longer fire
  EXPECT_EQ(firing.TransitionDelay(1, nextClocks), 1u);
  EXPECT_EQ(firing.TransitionDelay(2, nextClocks), InfiniteDelay);
  std::vector<StepNumber> list;
  uint32_t d = 0;
  firing.ComputeEnabledSteps(next, nextClocks, list, d);
  EXPECT_EQ(d, 1u);
  EXPECT_EQ(AsTransitions(list), (Steps{{2}}));
}

TEST_F(TimedFiring, ATokenPastEveryLftMakesTheStateDead) {
  CompiledNetBuilder b;
  b.Place(1, 1, 9);
  b.Transition(1);
  b.Pre(1, 1);
  b.ArcTime(1, 1, 2, 5);
  EXPECT_TRUE(Enabled(b.Build()).empty());
  EXPECT_EQ(delay, InfiniteDelay);
  EXPECT_TRUE(firing.FiringInitialised());
}

// A clock at the top of the 32-bit range plus the delay of another arc
// passes the end of the range; an unbounded lft still lets the token fire.
TEST_F(TimedFiring, AnUnboundedLftHoldsBeyondThe32BitRange) {
  CompiledNetBuilder b;
  b.Place(1, 1, InfiniteDelay);
  b.Place(2, 1, 0);
  b.Transition(1);
  b.Pre(1, 1);
  b.Pre(2, 1);
  b.ArcTime(2, 1, 100, InfiniteDelay);
  EXPECT_EQ(Enabled(b.Build()), (Steps{{1}}));
  EXPECT_EQ(delay, 100u);
}

// Intervals typed at the preparation of a net are taken as typed: an eft of
// 4294967295 is no unset arc turned into 0, the token waits for ever.
TEST_F(TimedFiring, TypedIntervalsAreTakenAsTyped) {
  struct Case {
    const char* keys;  // eft, lft, then no file
    uint32_t delay;
  };
  const Case cases[] = {{"!3\n7\nN", 3}, {"!4294967295\n\nN", InfiniteDelay}};
  for (const Case& c : cases) {
    Net net;
    Node* p = net.NewNode(1, true);
    p->marking = 1;
    net.SetArc(p, net.NewNode(1, false), 1);
    ScriptConsole keys{c.keys};
    Dialogue typed(keys, ".");
    typed.EnableTerminal(true);
    FiringContext timed{typed, options};
    timed.PrepareFiring(net);
    ASSERT_TRUE(timed.FiringInitialised()) << c.keys;
    EXPECT_EQ(timed.InitialEarliestDelay(), c.delay) << c.keys;
  }
}

TEST_F(TimedFiring, UnmarkedPlacesStartWithClockZero) {
  CompiledNetBuilder b;
  b.Place(1, 0, 7);
  b.Place(2, 1, 4);
  b.Transition(1);
  b.Pre(2, 1);
  firing.PrepareFiring(b.Build());
  EXPECT_EQ(firing.InitialClocks(), (std::vector<uint32_t>{0, 4}));
}

}  // namespace
}  // namespace tirm
