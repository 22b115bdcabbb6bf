// The CTL driver: preparation, the formula loop, verdicts and the end of an
// on-demand session.
#include "ctl/CtlDriver.h"

#include <new>
#include <string>

#include "Session.h"
#include "ctl/CheckGraph.h"
#include "ctl/CtlOptions.h"
#include "ctl/FormulaInput.h"
#include "ctl/ModelChecker.h"
#include "firing/StepRule.h"
#include "statespace/GraphMenu.h"
#include "statespace/ReachabilityGraph.h"

namespace tirm {

namespace {

// One object serves all formulae of a call, so once a verdict has set subgraph, the later ones
// carry the suffix as well.
struct CheckCall {
  bool onDemand = false;
  bool subgraph = false;  // the result refers to a subgraph (never cleared in a call)
  bool totalChangeable = true;
};

void ShowStateCounter(Dialogue& dlg, uint32_t states) {
  // Steps back over the counter shown before, so that the new number overwrites it. The flush
  // makes it visible without a line end.
  dlg.TermText(std::string(12, '\b'));
  dlg.CounterSet(states);
  dlg.CounterShow();
  dlg.console().Flush();
}

// The qualifier of a verdict: a result on a subgraph, or under the diamond
// reduction one that the fragments do not carry over.
bool RefersToSubgraph(Session& session, const Fragments& fr, bool value, CheckCall& call) {
  // Under the diamond reduction the untruth of an ACTL formula and the truth of an ECTL formula
  // carry over. For a formula in ACTL alone, FALSE leaves the flag as it is and TRUE sets it; a
  // formula in none of the fragments sets it with either value.
  if (session.options.diamondReduction) {
    const bool none = !fr.agEf && !fr.actl && !fr.ectl;
    if (none || (value && fr.actl) || (!value && fr.ectl)) call.subgraph = true;
  }
  return call.subgraph;
}

void FragmentMessages(Session& session, const Fragments& fr) {
  Dialogue& dlg = session.dlg;
  const char rule = session.options.firingRule;
  const bool diamonds = session.options.diamondReduction;
  // AG-EF-CTL preserves both truth values, the other two fragments only one each. The tests are
  // independent, so a formula in several fragments gets several messages, before its value is
  // known.
  if ((rule == 'D' || diamonds) && fr.agEf) {
    dlg.BothText("The formula is in AG-EF-CTL.", true);
    dlg.BothText("The value of the formula applies also to the normal firing rule.", true);
  }
  if (rule != 'S' && rule != 'D' && !diamonds) return;
  if (fr.actl) {
    dlg.BothText("The formula is in ACTL.", true);
    dlg.BothText("The untruth of the formula applies also to the normal firing rule.", true);
  }
  if (fr.ectl) {
    dlg.BothText("The formula is in ECTL.", true);
    dlg.BothText("The truth of the formula applies also to the normal firing rule.", true);
  }
}

// One formula: the check of the root at state 1 with the options and the
// proofs, then the verdict.
void CheckOneFormula(Session& session, FiringContext& firing, CheckGraph& graph, ParseResult& parse,
                     CheckCall& call) {
  Dialogue& dlg = session.dlg;
  ModelCheckingOptions& options = session.options.modelChecking;
  // Has to come first: the proof file, the writer and the settings below are all derived from
  // these options.
  ModelCheckingOptionsDialogue(dlg, options, call.totalChangeable);
  const ProofOptions& proof = options;
  bool proofFile = false;
  if ((proof.paths || proof.trace) && proof.separateFile) {
    dlg.TermText("Proof ");
    proofFile = (dlg.OpenCategoryFile(false, true, CatProof) & OutputFileOpen) != 0;
  }
  // The counter moves the cursor back with backspaces, so it is shown only when the regular output
  // does not go to the terminal as well.
  if (call.onDemand && !dlg.OutputIsTerminal()) {
    dlg.TermText("States: ");
    dlg.CounterClear();
    graph.SetNewStateHook([&dlg](uint32_t s) {
      // Shows the states 4096, 8192 and so on, which keeps terminal output from slowing the
      // search.
      if ((s & 4095) == 0) ShowStateCounter(dlg, s);
    });
  }
  ProofWriter writer(dlg, parse.formula, graph.Store(), firing.Steps(), proof);
  CheckSettings settings;
  settings.total = options.total;
  settings.interrupted = [&dlg] { return dlg.UserInterrupt(); };
  CheckOutcome outcome;
  {
    // The block ends the checker's life before the output is closed; only the outcome outlives it.
    ModelChecker checker(parse.formula, graph, firing.Steps(),
                         proof.paths || proof.trace ? &writer : nullptr, settings);
    outcome = checker.Check(1);
  }
  if (call.onDemand && !dlg.OutputIsTerminal()) {
    // The hook shows multiples of 4096 only: after 5000 states the terminal still reads 4096, so
    // the final count is written here.
    ShowStateCounter(dlg, graph.StateCount());
    dlg.TermLn();
    graph.SetNewStateHook({});
  }
  dlg.OutLn();
  if (proofFile || dlg.OutputIsTerminal()) dlg.CloseFiles(false, true);
  // Tested first, because a dead node met without the permission to treat it leaves no verdict to
  // print.
  if (outcome.deadNodeMet) {
    dlg.BothText("No decision because dead graph nodes exist.", true);
  } else if (outcome.completed) {
    std::string verdict = outcome.value ? "The formula is TRUE" : "The formula is FALSE";
    if (RefersToSubgraph(session, parse.formula.fragments, outcome.value, call))
      verdict += " in the computed subgraph";
    dlg.BothText(verdict, true);
  } else if (outcome.memoryExhausted) {
    dlg.BothText("Sorry, memory exhausted.", true);
  } else {
    dlg.BothText("Sorry, something went wrong.", true);
  }
}

// Reads, parses and checks formulae until the session ends; false when no
// formula was parsed in the last round.
void FormulaLoop(Session& session, FiringContext& firing, ComputedGraph& computed,
                 CheckGraph& graph, CheckCall& call) {
  Dialogue& dlg = session.dlg;
  for (;;) {
    const FormulaSource source = ReadFormulaText(session);
    // Stays empty for a file that is too long and for a text that does not parse. The round then
    // goes on without a check, so an on-demand session can still ask for the next formula.
    std::optional<ParseResult> parse;
    if (source.tooLong) {
      dlg.BothText("The formula file is too long.", true);
    } else {
      parse = ParseFormulaText(session, source.text);
    }
    if (parse) {
      FragmentMessages(session, parse->formula.fragments);
      // Caught per formula, so running out of memory ends this check but not the session, and the
      // graph computed so far remains.
      try {
        CheckOneFormula(session, firing, graph, *parse, call);
      } catch (const std::bad_alloc&) {
        dlg.BothText("Sorry, memory exhausted.", true);
      }
    }
    // On a complete graph one round is all, whether or not the formula parsed. On demand, the
    // graph grows from formula to formula and the loop continues.
    if (!call.onDemand) return;
    // One dead state in a partial graph is enough for 'Y'. The answer 'N' needs the complete graph
    // and is left to HandOver.
    if (!computed.store.DeadStates().empty())
      session.properties.SetProperty(dlg, session.options, prop::DeadStates, 'Y');
    // With no missing targets left there is nothing more to compute on demand, so the caller takes
    // over.
    if (graph.FrontierEmpty()) return;
    if (parse && dlg.AskYesNo("WRITE the computed graph"))
      WriteGraphListing(session, firing, computed);
    if (!dlg.AskYesNo("Next formula")) return;
  }
}

// The graph was computed completely on demand: its conclusions, then the
// graph analysis menu on it.
void HandOver(Session& session, FiringContext& firing, ComputedGraph& computed) {
  Dialogue& dlg = session.dlg;
  PropertyTable& table = session.properties;
  dlg.BothText("The computed graph is complete.", true);
  // A complete graph has finitely many states, which proves boundedness.
  table.SetProperty(dlg, session.options, prop::Bounded, 'Y');
  const bool dead = !computed.store.DeadStates().empty();
  if (!dead) table.SetProperty(dlg, session.options, prop::DeadStates, 'N');
  // Must precede the comparison below: a transition that occurs in no step of the complete graph
  // is dead.
  computed.store.SetFiredTransitions(TransitionsInSteps(firing));
  const bool allFired =
      computed.store.FiredTransitions().size() == firing.Compiled().TransitionCount();
  table.SetProperty(dlg, session.options, prop::DeadTransitions, allFired ? 'N' : 'Y');
  GraphResults& r = computed.results;
  // Reset as a whole first, so that no earlier result survives beside the ones set here.
  r = GraphResults{};
  r.graphComputed = true;
  r.graphComplete = true;
  r.graphTotal = !dead;
  r.deadCount = static_cast<uint32_t>(computed.store.DeadStates().size());
  r.componentsAllowed = true;
  // Liveness analysis is left out when dead states exist and under the stubborn reduction.
  r.livenessAllowed = !dead && !session.options.stubbornReduction;
  computed.ctlHoldsGraph = false;
  // The callback holds references to objects owned by the caller and is valid only while they
  // live. As graphComplete is set, it takes the branch of CheckFormulaeOnGraph that computes no
  // states.
  computed.checkFormulae = [&session, &firing, &computed] {
    CheckFormulaeOnGraph(session, firing, computed);
  };
  GraphAnalysisSession(session, firing, computed);
}

}  // namespace

void CheckFormulaeOnGraph(Session& session, FiringContext& firing, ComputedGraph& graph) {
  Dialogue& dlg = session.dlg;
  dlg.BothText("Checking a CTL-formula", true);
  CheckCall call;
  // On a reduced graph every verdict gets the subgraph suffix from the start.
  call.subgraph = graph.results.graphReduced;
  call.totalChangeable = !graph.results.graphTotal;
  if (graph.results.graphComplete) {
    // The null firing context keeps the checker from extending a graph that is already complete.
    CheckGraph checkGraph(graph.store, nullptr);
    FormulaLoop(session, firing, graph, checkGraph, call);
    return;
  }
  // An incomplete graph is not checked as it stands: the formula is checked
  // on a graph computed on demand beside it, with the same steps.
  ComputedGraph own;
  // The separate store lives only for this call, so the states found for the formula do not enter
  // the incomplete graph.
  if (!own.store.InitGraphStore(graph.store.PlaceNumbers(), firing.Timed())) {
    dlg.BothText("Sorry, no space.", true);
    return;
  }
  CheckGraph checkGraph(own.store, &firing);
  if (!checkGraph.StoreInitialState()) {
    dlg.BothText("Sorry, no space.", true);
    return;
  }
  call.onDemand = true;
  FormulaLoop(session, firing, own, checkGraph, call);
}

void CheckFormulaeOnDemand(Session& session) {
  Dialogue& dlg = session.dlg;
  dlg.BothText("Checking a CTL-formula", true);
  FiringContext firing(dlg, session.options);
  // Requested before PrepareFiring, which builds what the later steps use.
  firing.SetDiamondRequest(session.options.diamondReduction);
  firing.PrepareFiring(session.net);
  if (!firing.FiringInitialised()) {
    dlg.BothText("Sorry, no space", true);
    return;
  }
  ComputedGraph computed;
  std::vector<uint16_t> places(firing.Compiled().placeNumbers.begin(),
                               firing.Compiled().placeNumbers.end());
  // Built on the still empty store, to which it only keeps a reference. In the condition below the
  // store is initialised first, and the initial state is stored only if that succeeded.
  CheckGraph graph(computed.store, &firing);
  if (!computed.store.InitGraphStore(places, firing.Timed()) || !graph.StoreInitialState()) {
    dlg.BothText("Sorry, no space.", true);
    computed.store.ClearGraphStore();
    firing.ReleaseFiring();
    return;
  }
  if (computed.store.IsDead(1)) {
    dlg.BothText("The initial state is dead!", true);
    session.properties.SetProperty(dlg, session.options, prop::DeadStates, 'Y');
  }
  computed.ctlHoldsGraph = true;
  CheckCall call;
  call.onDemand = true;
  call.totalChangeable = false;
  FormulaLoop(session, firing, computed, graph, call);
  if (!graph.FrontierEmpty() && dlg.AskYesNo("Complete the graph")) {
    dlg.TermText("States: ");
    dlg.CounterClear();
    graph.SetNewStateHook([&dlg](uint32_t s) {
      if ((s & 4095) == 0) ShowStateCounter(dlg, s);
    });
    // The result is not needed: after an interrupt or lack of memory arcs without targets remain,
    // and the FrontierEmpty test below then skips the hand-over.
    graph.Complete([&dlg] { return dlg.UserInterrupt(); });
    ShowStateCounter(dlg, graph.StateCount());
    dlg.TermLn();
    graph.SetNewStateHook({});
  }
  if (graph.FrontierEmpty()) {
    HandOver(session, firing, computed);
    return;  // the graph analysis menu has discarded the graph
  }
  // Reached only with an incomplete graph, which is discarded; the initial marking is restored
  // before the firing context is released.
  computed.store.ClearGraphStore();
  firing.RestoreInitialMarking();
  firing.ReleaseFiring();
}

}  // namespace tirm
