// The menu choices of the analyses that read the whole computed graph.
#include "statespace/GraphAnalyses.h"

#include "Session.h"
#include "firing/ConcessionPredicate.h"
#include "firing/StepRule.h"
#include "netio/NodeValues.h"
#include "statespace/Circuits.h"
#include "statespace/Conflicts.h"
#include "statespace/Distances.h"
#include "statespace/ReachabilityTest.h"

namespace tirm {

// Routes the keys of the whole-graph analyses and supplies their helpers: a step's transitions as
// a set or as text, a prompt for a state number, and one value per step. Values flow from
// AskStepValues, which reads a number for each transition, into StepValuesOf, which adds them up
// for each step in the store. Steps are numbered from 1 and belong to the firing context, so its
// step store must be filled before these helpers are called.
NodeSet StepTransitionSet(const GraphAnalysisContext& ctx, uint32_t step) {
  return ctx.firing.Steps().StepTransitionSet(step);
}

void WriteStepBraces(Dialogue& dlg, const FiringContext& firing, bool coloured, uint32_t step) {
  const CompiledNet& net = firing.Compiled();
  dlg.OutText("{");
  bool first = true;
  for (uint32_t t : firing.Steps().StepTransitions(step)) {
    if (!first) dlg.OutText(",");
    first = false;
    const TransitionLabel& label = net.transitionLabels[t];
    dlg.OutText("t");
    // An aggregate of 0 means the transition has no coloured form, so its plain number is written
    // even in a coloured net. Here t is an index into the compiled net, which transitionNumbers
    // turns into a number.
    if (coloured && label.aggregate != 0) {
      dlg.OutNumber(label.aggregate, 0);
      dlg.OutText(";c");
      dlg.OutNumber(label.colour, 0);
    } else {
      dlg.OutNumber(net.transitionNumbers[t], 0);
    }
  }
  dlg.OutText("}");
}

uint32_t AskStateOrQuit(Dialogue& dlg, std::string_view prompt, uint32_t stateCount) {
  for (;;) {
    dlg.TermText(prompt);
    const Dialogue::Number n = dlg.ReadNumber();
    if (n.ok && n.value >= 1 && n.value <= stateCount) {
      dlg.TermLn();
      return n.value;
    }
    if (!n.ok && UpperLetter(n.terminator) == 'Q') {
      dlg.TermLn();
      // Zero can stand for quitting because states are numbered from 1.
      return 0;
    }
    if (!n.ok && n.terminator == EOL) continue;
    dlg.TermText(" not found", true);
  }
}

std::vector<uint32_t> StepValuesOf(const GraphAnalysisContext& ctx,
                                   const std::vector<uint32_t>& transitionValues) {
  const StepStore& steps = ctx.firing.Steps();
  // One extra slot lets a step number be the index; slot 0 stays 0.
  std::vector<uint32_t> values(std::size_t{steps.StepCount()} + 1, 0);
  for (uint32_t step = 1; step <= steps.StepCount(); ++step) {
    uint64_t sum = 0;
    for (uint32_t t : steps.StepTransitionNumbers(step)) {
      // A number beyond the table counts as 1, the default of the value dialogue.
      const uint32_t v = t < transitionValues.size() ? transitionValues[t] : 1;
      // The 64-bit sum cannot wrap, since the loop stops once NoNode is reached. Values 2 and 3
      // give 5; 2 and NoNode give WeightInfinite.
      sum = v == NoNode ? uint64_t{NoNode} : sum + v;
      if (sum >= NoNode) break;
    }
    values[step] = sum >= NoNode ? WeightInfinite : static_cast<uint32_t>(sum);
  }
  return values;
}

std::vector<uint32_t> AskStepValues(GraphAnalysisContext& ctx, const TransitionValueTexts& texts) {
  Session& s = ctx.session;
  std::vector<uint32_t> values;
  NodeSet selection;
  NodeValueTexts t{"Write the values to a file", ": value := ", texts.heading, texts.label};
  AskNodeValues(s.dlg, s.net, s.options, values, CatValues, selection, t, 65535, 1, false);
  return StepValuesOf(ctx, values);
}

void RunGraphAnalysis(GraphAnalysisContext& ctx, char key) {
  switch (key) {
    case 'V':
      ComputeComponents(ctx, true);
      break;
    case 'L':
      CheckLiveness(ctx);
      break;
    case 'A':
      ComputeDistances(ctx);
      break;
    case 'R':
      ReachabilityTests(ctx);
      break;
    case 'Y':
      DynamicConflicts(ctx);
      break;
    case 'U':
      FalseDiamonds(ctx);
      break;
    case 'E':
      ConcessionPredicate(ctx.session.dlg, ctx.session.net, ctx.session.options);
      break;
    case 'K':
      ComputeCircuits(ctx);
      break;
    default:
      break;
  }
}

}  // namespace tirm
