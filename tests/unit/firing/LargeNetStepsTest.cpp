// The single steps of a plain net of many transitions, followed from marking
// to marking: on public and random nets, walks that fire steps and jump back
// to earlier markings compare each step list with the transitions that have
// concession, tested one by one, and check that new steps are numbered in
// the order in which the list meets them.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "firing/StepRule.h"
#include "net/Net.h"
#include "netio/NetFile.h"
#include "netio/Options.h"
#include "shell/Console.h"
#include "shell/Dialogue.h"

namespace tirm {
namespace {

CompiledNet ReadPublicNet(const std::string& name) {
  ScriptConsole console{""};
  Dialogue dlg(console, TIRM_NETS);
  Net net;
  dlg.Naming().defaultName = name;
  EXPECT_NE(dlg.OpenCategoryFile(true, false, CatPetriNet + AskNot) & InputFileOpen, 0u);
  EXPECT_TRUE(ReadNetFile(dlg, net, false));
  dlg.CloseFiles(true, false);
  return CompileNet(net, false);
}

// Transitions with up to four pre-arcs of weight 1 to 3 (a place may occur
// twice) and up to three post-arcs, on few places: many consumers per place
// (the public nets have few).
CompiledNet RandomNet(std::mt19937& random, uint32_t places, uint32_t transitions) {
  CompiledNetBuilder b;
  for (uint32_t p = 1; p <= places; ++p) b.Place(p, random() % 4);
  for (uint32_t t = 1; t <= transitions; ++t) {
    b.Transition(t);
    for (uint32_t k = random() % 5; k > 0; --k) b.Pre(1 + random() % places, t, 1 + random() % 3);
    for (uint32_t k = random() % 4; k > 0; --k) b.Post(t, 1 + random() % places, 1 + random() % 2);
  }
  return b.Build();
}

class LargeNetWalk {
 public:
  LargeNetWalk(const CompiledNet& net, uint32_t seed) : random_(seed) {
    options_.firingRule = 'S';
    firing_.PrepareFiring(net);
  }

  // Steps of a marking, checked against the transitions with concession.
  void Check(const std::vector<StepNumber>& steps, const std::vector<uint32_t>& marking) {
    std::vector<uint32_t> expected;
    for (uint32_t t = firing_.Compiled().TransitionCount(); t-- > 0;)
      if (firing_.HasConcession(t, false, 0, marking, marking, {})) expected.push_back(t);
    std::vector<uint32_t> got;
    for (StepNumber n : steps) {
      auto step = firing_.Steps().StepTransitions(n);
      ASSERT_EQ(step.size(), 1u);
      got.push_back(step[0]);
      // a step seen for the first time takes the next free number
      if (n > highest_) {
        EXPECT_EQ(n, highest_ + 1);
        highest_ = n;
      }
    }
    EXPECT_EQ(got, expected);
  }

  void Run(int walks, int moves) {
    ASSERT_TRUE(firing_.FiringInitialised());
    std::vector<uint32_t> clocks, next, nextClocks;
    std::vector<StepNumber> parent, steps;
    std::vector<std::vector<uint32_t>> seen;
    uint32_t delay = 0;
    for (int walk = 0; walk < walks; ++walk) {
      SCOPED_TRACE(walk);
      // a walk starts from the initial marking or from one met earlier
      std::vector<uint32_t> marking =
          seen.empty() || walk % 2 == 0 ? firing_.InitialMarking() : seen[random_() % seen.size()];
      ASSERT_TRUE(firing_.ComputeEnabledSteps(marking, clocks, parent, delay));
      Check(parent, marking);
      for (int move = 0; move < moves && !parent.empty(); ++move) {
        const StepNumber via = parent[random_() % parent.size()];
        firing_.FireStep(via, 0, marking, clocks, next, nextClocks);
        ASSERT_TRUE(firing_.ComputeEnabledStepsAfter(parent, via, next, nextClocks, steps, delay));
        Check(steps, next);
        if (::testing::Test::HasFailure()) return;
        if (move % 16 == 0) seen.push_back(next);
        marking = next;
        parent = steps;
      }
    }
  }

 private:
  std::mt19937 random_;
  ScriptConsole console_{""};
  Dialogue dlg_{console_, "."};
  NetOptions options_;
  FiringContext firing_{dlg_, options_};
  StepNumber highest_ = 0;
};

TEST(LargeNetSteps, PublicNetsOnWalksAndJumps) {
  for (const char* name : {"tokenring-005.pnt", "dekker-010.pnt", "peterson-2.pnt"}) {
    SCOPED_TRACE(name);
    const CompiledNet net = ReadPublicNet(name);
    ASSERT_GT(net.TransitionCount(), 64u);
    LargeNetWalk(net, 5).Run(20, 400);
  }
}

TEST(LargeNetSteps, RandomNetsWithWeightsOnWalksAndJumps) {
  std::mt19937 random(11);
  for (int round = 0; round < 30; ++round) {
    SCOPED_TRACE(round);
    const CompiledNet net = RandomNet(random, 3 + random() % 8, 100 + random() % 200);
    LargeNetWalk(net, round).Run(10, 200);
    if (HasFailure()) return;
  }
}

}  // namespace
}  // namespace tirm
