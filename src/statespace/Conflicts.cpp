// Dynamic conflicts and false diamonds with their reports.
#include "statespace/Conflicts.h"

#include <optional>

#include "Session.h"
#include "firing/StepRule.h"
#include "statespace/GraphAnalyses.h"
#include "statespace/ReachabilityGraph.h"

namespace tirm {

namespace {

// Reports conflicts by comparing the arcs of a state in pairs. State picks the pairs, Pair decides
// from the arcs of the two successors whether one step disables the other, and TransitionConflicts
// refines this to single transitions if asked for.
class ConflictReport {
 public:
  ConflictReport(GraphAnalysisContext& ctx, bool transitions)
      : ctx_(ctx),
        s_(ctx.session),
        dlg_(ctx.session.dlg),
        store_(ctx.graph.store),
        transitions_(transitions) {}

  void State(StateNumber s) {
    dlg_.OutText("Conflicts at state");
    dlg_.OutNumber(s, 1);
    dlg_.OutText(":");
    // Also covers a state without arcs, for which first below would not be a usable index.
    if (store_.ArcCountOf(s) <= 1) {
      dlg_.OutText(" no conflicts.");
      dlg_.OutLn();
      return;
    }
    bool any = false;
    const ArcIndex first = store_.FirstArc(s);
    const ArcIndex end = first + store_.ArcCountOf(s);
    // Takes each unordered pair once, so a state with 4 arcs gives 6 pairs.
    for (ArcIndex i = first; i < end; ++i)
      for (ArcIndex j = i + 1; j < end; ++j) {
        const Arc a = store_.ArcOf(i);
        const Arc b = store_.ArcOf(j);
        // Pair needs the arcs of both successors. The first one that is unavailable ends the
        // report of this state, after any conflicts already written; Computed has then finished
        // the line.
        if (!Computed(a.target) || !Computed(b.target)) return;
        if (Pair(a, b)) any = true;
      }
    if (!any) dlg_.OutText(" no conflicts.");
    dlg_.OutLn();
  }

 private:
  bool Computed(StateNumber t) {
    // The test for 0 comes first, so IsBad is not asked about a missing successor.
    if (t != 0 && !ctx_.graph.IsBad(t)) return true;
    dlg_.OutText(t == 0 ? " Successor not computed" : " Successor is bad");
    dlg_.OutLn();
    return false;
  }

  NodeSet Transitions(uint32_t step) const { return StepTransitionSet(ctx_, step); }
  // The transitions of the steps labelling the state's arcs.
  NodeSet EnabledAt(StateNumber s) const {
    NodeSet set;
    const ArcIndex first = store_.FirstArc(s);
    for (uint32_t k = 0; first != 0 && k < store_.ArcCountOf(s); ++k)
      NodeSetUnion(set, Transitions(store_.ArcOf(first + k).step));
    return set;
  }

  void WriteStep(uint32_t step) {
    const NodeWriteOptions how = NodeWriteOptionsFor(s_.options, false);
    NodeSetWriteNodes(dlg_, s_.net, how, Transitions(step), 2000, step);
  }

  void StepNumber(uint32_t step) {
    dlg_.OutText("s");
    dlg_.OutNumber(step, 0);
  }

  // The pair of arcs a before b: true when they are in conflict.
  bool Pair(const Arc& a, const Arc& b) {
    const uint32_t h = a.step, g = b.step;
    // Two arcs with the same step are not compared as a conflict.
    if (h == g) return false;
    const bool f = store_.FindArc(b.target, h) == 0;  // h not enabled after g
    const bool e = store_.FindArc(a.target, g) == 0;  // g not enabled after h
    if (!f && !e) return false;
    WriteStep(h);
    WriteStep(g);
    dlg_.OutLn();
    if (f && e) {
      dlg_.OutText("are in symmetric conflict.");
    } else {
      // With steps 4 and 7 as h and g and just f true, this writes that s4 is not enabled after
      // s7; with just e true the two change places.
      StepNumber(f ? h : g);
      dlg_.OutText(" is not enabled after ");
      StepNumber(f ? g : h);
      dlg_.OutText(".");
    }
    if (transitions_)
      TransitionConflicts(h, g, a.target, b.target);
    else
      dlg_.OutLn();
    return true;
  }

  // A set as "s" and the step whose transitions it is, else as a list.
  void WriteSet(const NodeSet& set, uint32_t h, uint32_t g) {
    if (NodeSetEqual(set, Transitions(h))) {
      StepNumber(h);
    } else if (NodeSetEqual(set, Transitions(g))) {
      StepNumber(g);
    } else {
      const NodeWriteOptions how = NodeWriteOptionsFor(s_.options, false);
      NodeSetWriteNodes(dlg_, s_.net, how, set, ctx_.graph.results.transitionColumnWidth, 0);
      dlg_.OutLn();
    }
  }

  void NoTransitionFrom(const NodeSet& from, const NodeSet& after, uint32_t h, uint32_t g) {
    dlg_.OutLn();
    dlg_.OutText("No transition from the set ");
    WriteSet(from, h, g);
    dlg_.OutText(" is enabled after any transition from ");
    WriteSet(after, h, g);
  }

  // Compares the transitions that h and g do not share. For h = {1, 2} and g = {2, 3} these are
  // {1} and {3}; if steps at afterG contain 2 but not 1, then p = {1} and transition 1 is reported
  // as lost after g. The set q is the mirror image for g's own transitions after h.
  void TransitionConflicts(uint32_t h, uint32_t g, StateNumber afterH, StateNumber afterG) {
    NodeSet hOnly = Transitions(h);
    NodeSetMinus(hOnly, Transitions(g));
    NodeSet gOnly = Transitions(g);
    NodeSetMinus(gOnly, Transitions(h));
    // One step contains the other, so at least one side has no transition of its own to lose.
    if (hOnly.Empty() || gOnly.Empty()) {
      dlg_.OutLn();
      dlg_.OutText(" no transition conflict.");
      return;
    }
    NodeSet p = hOnly;
    NodeSetMinus(p, EnabledAt(afterG));
    if (!p.Empty()) NoTransitionFrom(p, gOnly, h, g);
    NodeSet q = gOnly;
    NodeSetMinus(q, EnabledAt(afterH));
    // When both sides lose all their own transitions, the second sentence would be the first with
    // the sets swapped, so a short phrase replaces it. An empty q leaves nothing to add.
    if (q.Empty() || (NodeSetEqual(p, hOnly) && NodeSetEqual(q, gOnly))) {
      if (!q.Empty()) {
        dlg_.OutLn();
        dlg_.OutText("and vice versa.");
      }
    } else {
      const bool namedStep =
          NodeSetEqual(gOnly, Transitions(h)) || NodeSetEqual(gOnly, Transitions(g));
      // Finishes the sentence about p, whose last part was gOnly.
      if (!p.Empty() && namedStep) dlg_.OutText(".");
      dlg_.OutLn();
      dlg_.OutText("No transition from the set ");
      WriteSet(q, h, g);
      dlg_.OutText(" is enabled after any transition from ");
      WriteSet(hOnly, h, g);
      if (NodeSetEqual(hOnly, Transitions(h)) || NodeSetEqual(hOnly, Transitions(g)))
        dlg_.OutText(".");
    }
    if (p.Empty() && q.Empty()) {
      dlg_.OutLn();
      dlg_.OutText("No transition conflicts.");
    }
  }

  GraphAnalysisContext& ctx_;
  Session& s_;
  Dialogue& dlg_;
  const GraphStore& store_;
  bool transitions_;
};

// Asks for state numbers until the input is a Q in either case. Other input that is not a number
// from 1 to the state count gets a message and a new prompt, so State receives valid numbers.
void SelectedStates(GraphAnalysisContext& ctx, ConflictReport& report) {
  Dialogue& dlg = ctx.session.dlg;
  for (;;) {
    dlg.TermText("State nr: ");
    const Dialogue::Number n = dlg.ReadNumber();
    if (!n.ok && UpperLetter(n.terminator) == 'Q') {
      dlg.TermLn();
      return;
    }
    if (n.ok && n.value >= 1 && n.value <= ctx.graph.store.StateCount()) {
      dlg.TermLn();
      report.State(n.value);
    } else {
      dlg.TermText(" not found", true);
    }
  }
}

// The false diamond report: arcs as "sA=={t1,t2}=>sB".
class DiamondWriter {
 public:
  explicit DiamondWriter(GraphAnalysisContext& ctx)
      : ctx_(ctx), dlg_(ctx.session.dlg), store_(ctx.graph.store) {}

  // A target of 0 writes an arc that does not exist: the delay and the target state are then left
  // out.
  void Arc(StateNumber from, uint32_t step, StateNumber to) {
    dlg_.OutText("s");
    dlg_.OutNumber(from, 0);
    dlg_.OutText("==");
    if (store_.Timed() && to != 0) {
      dlg_.OutNumber(store_.StateDelay(from), 0);
      dlg_.OutText(":");
    }
    WriteStepBraces(dlg_, ctx_.firing, ctx_.session.options.Coloured(), step);
    dlg_.OutText("=>");
    if (to != 0) {
      dlg_.OutText("s");
      dlg_.OutNumber(to, 0);
    }
  }

  void Diamond(StateNumber s, const FalseDiamond& d) {
    // Inside this class the plain name Arc means the method, so the type has to be qualified.
    const tirm::Arc i = store_.ArcOf(d.i), j = store_.ArcOf(d.j), k = store_.ArcOf(d.k);
    dlg_.OutText("  ");
    Arc(s, i.step, i.target);
    dlg_.OutText(" and not ");
    // The missing arcs are written with target 0: step j after i here, and step i after j in the
    // last line. The arc k between them starts at s itself.
    Arc(i.target, j.step, 0);
    dlg_.OutLn();
    dlg_.OutText("  ");
    Arc(s, k.step, k.target);
    dlg_.OutLn();
    dlg_.OutText("  ");
    Arc(s, j.step, j.target);
    dlg_.OutText(" and not ");
    Arc(j.target, i.step, 0);
    dlg_.OutLn();
    dlg_.OutLn();
  }

 private:
  GraphAnalysisContext& ctx_;
  Dialogue& dlg_;
  const GraphStore& store_;
};

}  // namespace

void DynamicConflicts(GraphAnalysisContext& ctx) {
  Dialogue& dlg = ctx.session.dlg;
  if (!ctx.graph.results.graphComputed) return;
  dlg.OutText("Computation of dynamic step conflicts:");
  dlg.OutLn();
  // Stays empty unless the output was redirected; otherwise it keeps the value RedirectToTerminal
  // returned, which is handed back at the end.
  std::optional<bool> screen;
  if (dlg.AskYesNo("Write the results to the screen")) {
    dlg.OutText("Writing the results to the screen.");
    dlg.OutLn();
    screen = dlg.RedirectToTerminal(true);
  }
  const bool select = dlg.AskYesNo("Select states");
  ConflictReport report(ctx, dlg.AskYesNo("Compute transition conflicts"));
  if (select) {
    SelectedStates(ctx, report);
  } else {
    for (StateNumber s = 1; s <= ctx.graph.store.StateCount(); ++s) {
      // Leaves the loop and not the function, so the redirection is still undone below.
      if (dlg.UserInterrupt()) break;
      report.State(s);
    }
  }
  dlg.OutLn();
  if (screen) dlg.RedirectToTerminal(*screen);
}

void FalseDiamonds(GraphAnalysisContext& ctx) {
  Dialogue& dlg = ctx.session.dlg;
  const GraphStore& store = ctx.graph.store;
  if (!ctx.graph.results.graphComputed) return;
  dlg.OutText("Check for false diamonds: ");
  dlg.TermText("Check for false diamonds:", true);
  const bool separate = dlg.AskYesNo("Write to a separate file");
  if (separate) dlg.OpenCategoryFile(false, true, CatGraph);
  // Has to be worked out after the separate file is opened, since that can change where the output
  // goes. Progress is shown on the terminal when the results themselves go to neither the terminal
  // nor the session.
  const bool toFile = !dlg.OutputIsTerminal() && !dlg.SessionIsOutput();
  if (toFile) {
    dlg.TermText("State nr.");
    dlg.CounterClear();
  }
  const StepStore& steps = ctx.firing.Steps();
  const auto transitionsOf = [&steps](uint32_t step) { return steps.StepTransitions(step); };
  DiamondWriter writer(ctx);
  bool found = false;
  for (StateNumber s = 1; s <= store.StateCount(); ++s) {
    if (dlg.UserInterrupt()) break;
    if (toFile) dlg.CounterTick(true);
    for (const FalseDiamond& d : FalseDiamondsAt(store, s, transitionsOf)) {
      // The heading left its line open, so the first diamond written to the session has to end it.
      if (!found && dlg.SessionIsOutput()) dlg.OutLn();
      found = true;
      writer.Diamond(s, d);
    }
  }
  if (found) {
    if (toFile) dlg.TermText("false diamonds found", true);
  } else {
    dlg.TermText("no false diamonds found", true);
    if (toFile) {
      dlg.OutText("no false diamonds found");
      dlg.OutLn();
    }
  }
  // Closes what was opened above, but leaves the files alone if the session is serving as output.
  if (separate && !dlg.SessionIsOutput()) dlg.CloseFiles(false, true);
  dlg.OutLn();
}

}  // namespace tirm
