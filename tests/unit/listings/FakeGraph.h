/*
 * Serves a graph held in plain vectors through GraphListingAccess, so that listing and menu code
 * can run without a real graph store. A test fills the vectors and points dlg at a dialogue; state
 * and step numbers count from 1 and are shifted to indices inside. LoadState picks the state that
 * PlaceLoads, WritePlaceTable and EvaluatePredicate work on, so it has to come before them.
 * Questions to the user take prepared answers, and some calls leave a trace in public fields for
 * the test to check.
 */
#pragma once
// A small graph written out by hand, seen through the listings' view.

#include <algorithm>
#include <new>
#include <string>
#include <vector>

#include "statespace/GraphMenu.h"

namespace tirm::testing {

// tokens needs an entry for each place of the graph, since PlaceLoads indexes it unchecked;
// clockPositions may be shorter, and the missing entries read as 0.
struct FakeState {
  std::vector<uint32_t> tokens;  // per place, in place order
  std::vector<GraphArc> arcs;
  uint32_t marking = 0;  // MarkingNumber (0: the state number)
  uint32_t clocks = 0;
  uint32_t delay = Infinite32;
  std::vector<uint32_t> clockPositions;  // per place, timed graphs only
};

inline FakeState State(std::vector<uint32_t> tokens, std::vector<GraphArc> arcs) {
  FakeState s;
  s.tokens = std::move(tokens);
  s.arcs = std::move(arcs);
  return s;
}

class FakeGraph : public GraphListingAccess {
 public:
  // Not owned, and null until the test sets it; the Write and Show methods use it without a check.
  Dialogue* dlg = nullptr;
  std::vector<uint32_t> places;              // place numbers, ascending
  std::vector<FakeState> states;             // state n at index n - 1
  std::vector<std::vector<uint32_t>> steps;  // step n at index n - 1
  std::vector<uint32_t> dead, bad;
  GraphMenuFlags flags{true, true, false};
  uint32_t placeWidth = 2;
  std::vector<TransitionColour> colours;
  // Answers of the dialogues owned by other modules.
  std::vector<std::vector<uint32_t>> transitionAnswers;
  bool predicateGiven = true;
  bool stepsExhaustMemory = false;   // StepTransitions throws std::bad_alloc
  std::vector<uint32_t> satisfying;  // states where the predicate holds
  // What the menu did.
  uint32_t loaded = 0;
  std::vector<StateConjunction> written;
  bool discarded = false;
  int nameDialogues = 0;

  uint32_t StateCount() const override { return static_cast<uint32_t>(states.size()); }
  uint32_t ArcCountOf(uint32_t s) const override {
    return static_cast<uint32_t>(states[s - 1].arcs.size());
  }
  GraphArc ArcOf(uint32_t s, uint32_t k) const override { return states[s - 1].arcs[k]; }
  // States share a marking when they name the same nonzero number; 0 falls back to the state's own
  // number.
  uint32_t MarkingNumberOf(uint32_t s) const override {
    return states[s - 1].marking ? states[s - 1].marking : s;
  }
  uint32_t ClockNumberOf(uint32_t s) const override { return states[s - 1].clocks; }
  uint32_t DelayOf(uint32_t s) const override { return states[s - 1].delay; }
  const std::vector<uint32_t>& DeadStates() const override { return dead; }
  const std::vector<uint32_t>& BadStates() const override { return bad; }
  GraphMenuFlags Results() const override { return flags; }
  uint32_t PlaceColumnWidth() const override { return placeWidth; }
  uint32_t LargestTransitionNumber() const override {
    uint32_t largest = 0;
    for (const auto& step : steps)
      for (uint32_t t : step) largest = std::max(largest, t);
    return largest;
  }
  void LoadState(uint32_t s) override { loaded = s; }
  // The node table without line breaks (the fake nets are small).
  void WritePlaceTable(uint32_t width, bool withTime) override {
    // value picks the field of a PlaceLoad to print, so the rows share one loop and one column
    // width.
    auto row = [&](const char* title, auto value) {
      dlg->OutLn();
      dlg->OutText(title);
      for (const PlaceLoad& p : PlaceLoads()) dlg->OutNumber(value(p), width);
    };
    row("P.nr:", [](const PlaceLoad& p) { return p.place; });
    row("toks:", [](const PlaceLoad& p) { return p.tokens; });
    if (withTime) row("time:", [](const PlaceLoad& p) { return p.clock; });
  }
  std::vector<PlaceLoad> PlaceLoads() const override {
    std::vector<PlaceLoad> loads;
    // loaded starts at 0, so without an earlier LoadState the index would wrap to 4294967295.
    const FakeState& state = states[loaded - 1];
    for (std::size_t i = 0; i < places.size(); ++i) {
      uint32_t clock = i < state.clockPositions.size() ? state.clockPositions[i] : 0;
      loads.push_back({places[i], state.tokens[i], clock});
    }
    return loads;
  }
  uint32_t StepCount() const override { return static_cast<uint32_t>(steps.size()); }
  std::vector<uint32_t> StepTransitions(uint32_t n) const override {
    // Lets a test see how the caller copes when memory runs out while a step is fetched; StepCount
    // and WriteStep still answer.
    if (stepsExhaustMemory) throw std::bad_alloc();
    return steps[n - 1];
  }
  void WriteStep(uint32_t n, uint32_t width) override {
    dlg->OutText("[step " + std::to_string(n) + " width " + std::to_string(width) + "]");
  }
  void WriteAllSteps(uint32_t width) override {
    dlg->OutText("[all steps width " + std::to_string(width) + "]");
  }
  std::vector<TransitionColour> TransitionColours() const override { return colours; }
  void NameOptionsDialogue() override { ++nameDialogues; }
  std::vector<uint32_t> AskTransitions() override {
    // Answers are handed out front first and removed, so successive dialogues get successive
    // entries; once they are used up, the reply is an empty list.
    if (transitionAnswers.empty()) return {};
    std::vector<uint32_t> answer = transitionAnswers.front();
    transitionAnswers.erase(transitionAnswers.begin());
    return answer;
  }
  bool ReadPredicate() override { return predicateGiven; }
  bool EvaluatePredicate() override {
    return std::find(satisfying.begin(), satisfying.end(), loaded) != satisfying.end();
  }
  void FreePredicate() override {}
  bool WriteStatePredicate(const std::vector<StateConjunction>& c) override {
    written = c;
    return true;
  }
  void ShowPropertyLine() override { dlg->TermText("[properties]", true); }
  void ShowSessionReport() override { dlg->TermText("[session report]", true); }
  void DiscardGraph() override { discarded = true; }
};

// p1 -t1-> p2, p2 -t2-> p3, p2 -t3-> p1, starting with one token on p1:
// 1 (1,0,0) -t1-> 2 (0,1,0); 2 -t2-> 3 (0,0,1), dead; 2 -t3-> 1.
inline FakeGraph ChainGraph() {
  FakeGraph g;
  g.places = {1, 2, 3};
  // Each step holds the one transition of the same number, so in the arc {2, 3} the 2 is both step
  // and transition, and 3 is the target state.
  g.steps = {{1}, {2}, {3}};
  g.states = {
      State({1, 0, 0}, {{1, 2}}),
      State({0, 1, 0}, {{2, 3}, {3, 1}}),
      State({0, 0, 1}, {}),
  };
  // Set by hand, as the fake does not derive it from the empty arc list of state 3; a change to
  // the arcs must be matched here.
  g.dead = {3};
  return g;
}

}  // namespace tirm::testing
