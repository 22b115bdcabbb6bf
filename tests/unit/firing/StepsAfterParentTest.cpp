// The steps of a successor worked out from its parent's steps: on public nets
// of many transitions, random walks compare them, numbers included, with a
// whole computation in a second firing context that sees the same states.
#include <gtest/gtest.h>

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

// The script is empty, so the file name has to come from defaultName. EXPECT is used because
// ASSERT needs a function returning void; after a failed read the function still returns a net.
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

TEST(StepsAfterParent, MatchTheWholeComputationOnRandomWalks) {
  for (const char* name : {"tokenring-005.pnt", "dekker-010.pnt", "peterson-2.pnt"}) {
    SCOPED_TRACE(name);
    ScriptConsole console{""};
    Dialogue dlg(console, ".");
    NetOptions options;
    options.firingRule = 'S';
    // Each context numbers steps by first storage on its own, so equal numbers need both to meet
    // the same states in the same order.
    FiringContext whole{dlg, options}, after{dlg, options};
    const CompiledNet net = ReadPublicNet(name);
    ASSERT_GT(net.TransitionCount(), 64u);
    whole.PrepareFiring(net);
    after.PrepareFiring(net);
    // Without this the comparison could pass on a net where the steps are not derived from the
    // parent at all.
    ASSERT_TRUE(after.StepsFollowParent());
    std::mt19937 random(5);
    std::vector<uint32_t> clocks, next, nextClocks;
    std::vector<StepNumber> parent, expected, steps;
    uint32_t delay = 0;
    for (int walk = 0; walk < 20; ++walk) {
      std::vector<uint32_t> marking = whole.InitialMarking();
      ASSERT_TRUE(whole.ComputeEnabledSteps(marking, clocks, parent, delay));
      ASSERT_TRUE(after.ComputeEnabledSteps(marking, clocks, steps, delay));
      ASSERT_EQ(steps, parent);
      for (int move = 0; move < 400 && !parent.empty(); ++move) {
        const StepNumber via = parent[random() % parent.size()];
        // One context fires and both get the same successor. The number in via also holds in the
        // other context, since the lists were asserted equal before.
        whole.FireStep(via, 0, marking, clocks, next, nextClocks);
        ASSERT_TRUE(whole.ComputeEnabledSteps(next, nextClocks, expected, delay));
        ASSERT_TRUE(after.ComputeEnabledStepsAfter(parent, via, next, nextClocks, steps, delay));
        ASSERT_EQ(steps, expected) << "walk " << walk << " move " << move;
        // Marking and parent advance together: the next call needs the step list of the very
        // marking from which via is fired.
        marking = next;
        parent = expected;
      }
    }
  }
}

}  // namespace
}  // namespace tirm
