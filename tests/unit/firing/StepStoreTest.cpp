// The step store: numbering, lookup and the written form of steps.
#include <gtest/gtest.h>

#include <vector>

#include "firing/StepStore.h"
#include "shell/Console.h"
#include "shell/Dialogue.h"

namespace tirm {
namespace {

using Ts = std::vector<uint32_t>;

// {1,3} gets number 1 and {3} number 2; storing {1,3} again returns 1 and leaves the count at 2.
TEST(StepStore, NumbersInOrderOfFirstStorage) {
  StepStore store;
  EXPECT_EQ(store.StoreStep(Ts{1, 3}), 1u);
  EXPECT_EQ(store.StoreStep(Ts{3}), 2u);
  EXPECT_EQ(store.StoreStep(Ts{1, 3}), 1u);
  EXPECT_EQ(store.StepCount(), 2u);
  // Number 0 stands for no step: the empty step and a failed search both give it, and the empty
  // step uses up no number, so 3 is still free below.
  EXPECT_EQ(store.StoreStep(Ts{}), 0u);
  EXPECT_EQ(store.FindStep(Ts{3}), 2u);
  EXPECT_EQ(store.FindStep(Ts{1}), 0u);
  EXPECT_FALSE(store.StepByNumber(0));
  EXPECT_TRUE(store.StepByNumber(2));
  EXPECT_FALSE(store.StepByNumber(3));
  auto t = store.StepTransitions(1);
  EXPECT_EQ(Ts(t.begin(), t.end()), (Ts{1, 3}));
  // After a reset the numbering starts again: {3}, number 2 before, now becomes 1.
  store.ResetStepStore();
  EXPECT_EQ(store.StepCount(), 0u);
  EXPECT_EQ(store.StoreStep(Ts{3}), 1u);
}

TEST(StepStore, ManyStepsKeepTheirNumbersWhileTheTableGrows) {
  StepStore store;
  for (uint32_t i = 0; i < 5000; ++i) ASSERT_EQ(store.StoreStep(Ts{i, i + 7}), i + 1);
  // Searching again after all 5000 insertions shows that growth neither lost nor renumbered the
  // early steps.
  for (uint32_t i = 0; i < 5000; ++i) ASSERT_EQ(store.FindStep(Ts{i, i + 7}), i + 1);
  auto t = store.StepTransitions(101);
  EXPECT_EQ(Ts(t.begin(), t.end()), (Ts{100, 107}));
}

// The limit leaves room for the first step but not the second. A refused step returns 0 like the
// empty one, so OutOfMemory tells the two apart; a step already stored is still found by
// StoreStep.
TEST(StepStore, FullStoreFailsWithoutLosingSteps) {
  StepStore store;
  store.SetWordLimit(3);
  EXPECT_EQ(store.StoreStep(Ts{1, 2}), 1u);
  EXPECT_EQ(store.StoreStep(Ts{4, 5}), 0u);
  EXPECT_TRUE(store.OutOfMemory());
  EXPECT_EQ(store.StoreStep(Ts{1, 2}), 1u);
  EXPECT_EQ(store.StepCount(), 1u);
}

// A label's position in the list is the index by which steps name the transition: with labels 7,
// 12, 300 the step {0,2} means transitions 7 and 300.
std::vector<TransitionLabel> Labels(std::vector<std::pair<uint32_t, std::string>> items) {
  std::vector<TransitionLabel> labels;
  for (auto& [number, name] : items) {
    TransitionLabel l;
    l.number = number;
    l.name = name;
    labels.push_back(l);
  }
  return labels;
}

TEST(StepStore, WrittenStepWithNamesAndBreaks) {
  StepStore store;
  const auto labels = Labels({{7, "go"}, {12, ""}, {300, "stop"}});
  store.SetLabels(labels);
  const StepNumber n = store.StoreStep(Ts{0, 1, 2});
  EXPECT_EQ(store.StepText(false, false, n, 4, 4, 80, false), "   1:   7,  12, 300,");
  EXPECT_EQ(store.StepText(true, false, n, 4, 4, 80, false), "   1:   7.go,  12, 300.stop,");
  // line length 30: a named entry needs column + width + 18 within it
  EXPECT_EQ(store.StepText(true, false, n, 4, 4, 30, false),
            "   1:   7.go,\n       12,\n      300.stop,");
}

TEST(StepStore, ColouredStepsByColouredTransitionAndColour) {
  // transitions 3 and 4 are colours 2 and 1 of coloured transition 9
  std::vector<TransitionLabel> labels(2);
  labels[0] = {3, "x", 9, "move", 2};
  labels[1] = {4, "y", 9, "move", 1};
  StepStore store;
  store.SetLabels(labels);
  const StepNumber n = store.StoreStep(Ts{0, 1});
  // Index 0 has colour 2 and index 1 colour 1, so the entries come out by colour and not in the
  // order of the step.
  EXPECT_EQ(store.StepText(false, false, n, 3, 4, 80, true), "   1:  9;1,  9;2,");
  EXPECT_EQ(store.StepText(true, true, n, 3, 4, 80, true), "   1:  9.move;1.y,  9.move;2.x,");
}

TEST(StepStore, TransitionsByNumber) {
  StepStore store;
  const auto labels = Labels({{7, ""}, {12, ""}, {300, ""}});
  store.SetLabels(labels);
  const StepNumber n = store.StoreStep(Ts{0, 2});
  EXPECT_EQ(store.StepTransitionNumbers(n), (Ts{7, 300}));
  const NodeSet set = store.StepTransitionSet(n);
  EXPECT_EQ(Ts(set.begin(), set.end()), (Ts{7, 300}));
}

TEST(StepStore, WriteStepGoesToTheTerminalWhenAsked) {
  ScriptConsole console("");
  Dialogue dlg(console, ".");
  dlg.EnableTerminal(true);
  StepStore store;
  const auto labels = Labels({{5, "a"}});
  store.SetLabels(labels);
  store.StoreStep(Ts{0});
  store.WriteStep(dlg, true, false, false, 1, 3);
  EXPECT_EQ(console.Output(), "\n   1:  5,");
}

}  // namespace
}  // namespace tirm
