// The construction of the reachability graph and discarding it.

#include "statespace/ReachabilityGraph.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "Session.h"
#include "firing/Predicates.h"
#include "firing/StepRule.h"
#include "firing/StubbornSetsExtensions.h"
#include "statespace/GraphReport.h"
#include "statespace/GraphSearch.h"
#include "statespace/GrowthBounds.h"
#include "statespace/ParallelGraph.h"
#include "statespace/PropertyTable.h"

namespace tirm {

namespace {

// Builds the reachability graph for the firing rule and options in force, keeps what the search
// found, and throws the graph away again. ComputeGraph prepares the firing context, reads the bad
// predicate, empties the store, and lets Search run either the sequential search or a short
// sequential try followed by the parallel construction. The search draws its steps and successors
// from FiringSource, a thin adapter over the firing context. The outcome is copied into the
// graph's results, the report is written from them, and the permission flags are set last.
// DiscardGraph undoes this, and ComputeGraph calls it first when a graph is still held.
void CopyInto(std::span<const uint32_t> from, std::vector<uint32_t>& to) {
  to.resize(from.size());
  const uint32_t* f = from.data();
  uint32_t* t = to.data();
  std::size_t i = 0;
  // The source must not be a view into the target, because memcpy needs separate memory. With 10
  // counts two blocks copy entries 0 to 7, and the loop below copies 8 and 9.
  for (; i + 4 <= from.size(); i += 4) std::memcpy(t + i, f + i, 16);
  for (; i < from.size(); ++i) t[i] = f[i];
}

// The firing context as the search's source of steps.
class FiringSource {
 public:
  explicit FiringSource(FiringContext& firing) : firing_(firing) {}
  bool Steps(std::span<const uint32_t> marking, std::span<const uint32_t> clocks,
             std::vector<uint32_t>& steps, uint32_t& delay) {
    return firing_.ComputeEnabledSteps(marking, clocks, steps, delay);
  }
  bool StepsFollowParent() const { return firing_.StepsFollowParent(); }
  bool StepsAfter(std::span<const uint32_t> parentSteps, uint32_t via,
                  std::span<const uint32_t> marking, std::span<const uint32_t> clocks,
                  std::vector<uint32_t>& steps, uint32_t& delay) {
    return firing_.ComputeEnabledStepsAfter(parentSteps, via, marking, clocks, steps, delay);
  }
  // The copy is made here, in blocks of four counts: markings are short,
  // and a library call per successor costs more than the copy itself.
  void Fire(uint32_t step, uint32_t delay, std::span<const uint32_t> marking,
            std::span<const uint32_t> clocks, std::vector<uint32_t>& nextMarking,
            std::vector<uint32_t>& nextClocks) {
    // FireStep changes the vectors in place, so the parent's marking has to be copied first and is
    // itself left alone.
    CopyInto(marking, nextMarking);
    if (firing_.Timed())
      CopyInto(clocks, nextClocks);
    else
      nextClocks.clear();
    firing_.FireStep(step, delay, nextMarking, nextClocks);
  }
  // The net change of the step's firing: without time, the sum of its
  // transitions' net changes.
  bool StepChanges(uint32_t step, std::vector<EntryChange>& changes) const {
    // With time no fixed change per step is offered, and false tells the caller so. Without time
    // the raw entries are collected first: a step whose transitions take 2 from a place and give 3
    // to it has the entries -2 and +3 there before MergeChanges.
    if (firing_.Timed()) return false;
    changes.clear();
    for (uint32_t t : firing_.Steps().StepTransitions(step)) AddChanges(t, changes);
    return MergeChanges(changes);
  }
  // A forced transition that takes tokens from an increased place, or (with
  // condition arcs) tests one, may stop the growth: no proof then.
  bool AcceptCovering(const std::vector<std::size_t>& greater) const {
    const CompiledNet& net = firing_.Compiled();
    // The increased places arrive as dense indices. Marking them in a byte per place makes each
    // arc test a single lookup, however many places grew.
    std::vector<uint8_t> inG(net.PlaceCount(), 0);
    for (std::size_t p : greater) inG[p] = 1;
    auto meets = [&](std::span<const PlaceWeight> arcs) {
      return std::any_of(arcs.begin(), arcs.end(),
                         [&](const PlaceWeight& a) { return inG[a.place]; });
    };
    const bool conditions = !net.condArcs.empty();
    for (uint32_t t = 0; t < net.TransitionCount(); ++t) {
      // A transition that is not forced cannot spoil the proof, so its arcs are not looked at.
      if (!firing_.IsForced(t)) continue;
      if (meets(net.Pre(t))) return false;
      if (conditions && meets(net.Conditions(t))) return false;
    }
    return true;
  }
  // Works on single transitions, not on steps: one list of net changes for each transition of the
  // net, from which the places that can grow are derived.
  void IncreasablePlaces(std::vector<uint8_t>& increasable) const {
    const CompiledNet& net = firing_.Compiled();
    std::vector<std::vector<EntryChange>> changes(net.TransitionCount());
    for (uint32_t t = 0; t < net.TransitionCount(); ++t) AddChanges(t, changes[t]);
    // The qualification is needed: inside the class the bare name finds this member function,
    // which takes one argument, and the call would not compile.
    increasable = tirm::IncreasablePlaces(net.PlaceCount(), changes);
  }
  // Whether the weak unboundedness test has a place to look at.
  bool AnyIncreasablePlace() const {
    std::vector<uint8_t> increasable;
    IncreasablePlaces(increasable);
    return std::find(increasable.begin(), increasable.end(), 1) != increasable.end();
  }

 private:
  // Appends transition t's net change, one entry per place it changes.
  void AddChanges(uint32_t t, std::vector<EntryChange>& changes) const {
    // The weight is widened to a signed 64-bit value before the minus, so a weight of 3 becomes -3
    // and cannot wrap round as an unsigned negation would.
    for (const PlaceWeight& a : firing_.NetTakes(t))
      changes.push_back({a.place, -int64_t{a.weight}});
    for (const PlaceWeight& a : firing_.NetGives(t))
      changes.push_back({a.place, int64_t{a.weight}});
  }

  FiringContext& firing_;
};

std::vector<uint16_t> PlaceNumbers(const CompiledNet& net) {
  return {net.placeNumbers.begin(), net.placeNumbers.end()};
}

// The combined reductions are tested before the single ones, otherwise the plain symmetrical
// branch would catch them. When stubborn and diamond reduction are both on, only the stubborn one
// is named. Without any reduction the second line is left out.
void WriteHeading(Dialogue& dlg, const NetOptions& o) {
  dlg.OutText("Computation of a reachability graph");
  dlg.OutLn();
  const char* using_ = nullptr;
  if (o.symmetricalReduction && o.stubbornReduction)
    using_ = "using symmetrical and stubborn reduction.";
  else if (o.symmetricalReduction && o.diamondReduction)
    using_ = "using symmetrical and diamond reduction.";
  else if (o.symmetricalReduction)
    using_ = "using symmetrical reduction.";
  else if (o.stubbornReduction)
    using_ = "using stubborn reduction.";
  else if (o.diamondReduction)
    using_ = "using diamond reduction.";
  if (using_) {
    dlg.OutText(using_);
    dlg.OutLn();
  }
}

// The bad predicate, when the option asks for one; false when the initial
// state is bad (the construction then fails).
bool ReadBadPredicate(Session& session, const FiringContext& firing, Predicate& bad) {
  NetOptions& options = session.options;
  if (!options.useBadPredicate) return true;
  // When no predicate could be read, the option itself is switched off, so that Search installs no
  // bad-state test, and the construction goes on without one.
  if (!ReadPredicate(session.dlg, session.net, options, bad, "")) {
    options.useBadPredicate = false;
    return true;
  }
  uint32_t number = 0;
  const CompiledNet& net = firing.Compiled();
  if (!EvaluatePredicate(bad, net.marking, net.clocks, number)) return true;
  Dialogue& dlg = session.dlg;
  dlg.OutText("The initial state is bad: Conjunction nr.");
  dlg.OutNumber(number, 2);
  dlg.OutText(" is true.");
  dlg.OutLn();
  return false;
}

// The user is asked only when the test could be used: not for a net already known to be bounded,
// nor with arc times, priorities or a depth limit. The question is put the other way round, so
// "yes" means no test.
bool UnboundednessTestWanted(Session& session) {
  const NetOptions& o = session.options;
  if (session.properties.Is(prop::Bounded, 'Y') || o.arcTimed || o.priorities ||
      o.maxDepth != NoNode)
    return false;
  return !session.dlg.AskYesNo("Omit weak unboundedness test");
}

// The first interrupt during a stubborn search ends only the reduction, and the user may go on
// without it. As stubbornActive is then off, the next interrupt stops the search at once. The
// option stays on, so SetResultFlags still treats the graph as reduced and refuses the liveness
// analysis.
SearchSettings::Poll PollInterrupt(Session& session, ComputedGraph& graph) {
  Dialogue& dlg = session.dlg;
  if (!dlg.UserInterrupt()) return SearchSettings::Poll::None;
  if (!graph.results.stubbornActive) return SearchSettings::Poll::Stop;
  if (graph.reductions.stubbornRelease) graph.reductions.stubbornRelease();
  graph.results.stubbornActive = false;
  if (!dlg.AskYesNo("......Stubborn reduction aborted, continue without"))
    return SearchSettings::Poll::Stop;
  dlg.TermText("States generated: ");
  dlg.CounterShow();
  return SearchSettings::Poll::GoOn;
}

// Graphs of at most this many states are built by the sequential search
// alone, even where the parallel construction would suit.
constexpr uint32_t SequentialStates = 16384;

// A net that the parallel construction suits is searched sequentially up to
// SequentialStates first: a small graph is then done, and a larger one is
// built again with every thread. Nothing when the sequential search must
// build it from the start after all (the store is empty again).
std::optional<SearchOutcome> SearchWithThreads(FiringContext& firing, GraphStore& store,
                                               FiringSource& source, const SearchSettings& settings,
                                               unsigned threads) {
  SearchSettings first = settings;
  first.stateLimit = SequentialStates;
  const CompiledNet& net = firing.Compiled();
  SearchOutcome outcome =
      GraphSearch<FiringSource>(source, store, first).Run(net.marking, net.clocks);
  // Without the limit being reached the outcome is final, whether the graph is finished or the
  // search ended early for another reason.
  if (!outcome.stateLimitReached) return outcome;
  // The states of the first search are dropped here: the parallel construction starts from an
  // empty store and again from the initial state.
  if (store.InitGraphStore(PlaceNumbers(net), false)) {
    ParallelSettings parallel;
    parallel.threads = threads;
    parallel.explorationMemory = ExplorationMemoryFor(store);
    // the counter goes on from the states the first search counted
    SearchSettings again = settings;
    if (settings.progress)
      again.progress = [&settings](uint32_t n) {
        // While the second construction is still below the limit the counter stands at 16384
        // instead of jumping back: 500 states are shown as 16384, 20000 as 20000.
        settings.progress(std::max(n, SequentialStates));
      };
    if (std::optional<SearchOutcome> o = BuildGraphInParallel(firing, store, again, parallel))
      return o;
    // The parallel construction gave up. The store is emptied once more, and the missing value
    // sends Search on to its own sequential run, which has no state limit.
    if (store.InitGraphStore(PlaceNumbers(net), false)) return std::nullopt;
  }
  // Reached only when the store could not be set up again. This is reported as exhausted memory,
  // and the limit flag, which is internal to this function, is cleared.
  outcome.stateLimitReached = false;
  outcome.memoryExhausted = true;
  return outcome;
}

// Gathers the settings and chooses the construction. The callbacks hold references to the session,
// the graph and the predicate, so these must stay alive until the search has returned.
SearchOutcome Search(Session& session, FiringContext& firing, ComputedGraph& graph,
                     const Predicate& bad, bool unboundednessTest) {
  Dialogue& dlg = session.dlg;
  SearchSettings settings;
  settings.maxDepth = session.options.maxDepth;
  settings.timed = firing.Timed();
  settings.unboundednessTest = unboundednessTest;
  settings.interrupt = [&] { return PollInterrupt(session, graph); };
  settings.progress = [&dlg](uint32_t states) { ShowSearchProgress(dlg, states); };
  if (session.options.symmetricalReduction) settings.findSymmetric = graph.reductions.findSymmetric;
  if (session.options.useBadPredicate)
    settings.isBad = [&bad](std::span<const uint32_t> m, std::span<const uint32_t> c) {
      uint32_t number = 0;
      return EvaluatePredicate(bad, m, c, number);
    };
  dlg.TermText("States generated: ");
  dlg.CounterClear();
  FiringSource source(firing);
  const unsigned threads = GraphThreads();
  // The cheaper questions come first: the net's increasable places are computed only if the
  // parallel construction pays and the unboundedness test is wanted.
  const bool parallel =
      ParallelGraphPays(firing, threads) &&
      ParallelGraphApplies(firing, settings, unboundednessTest && source.AnyIncreasablePlace());
  if (parallel) {
    if (std::optional<SearchOutcome> outcome =
            SearchWithThreads(firing, graph.store, source, settings, threads)) {
      dlg.TermLn();
      return *outcome;
    }
  }
  GraphSearch<FiringSource> search(source, graph.store, settings);
  const CompiledNet& net = firing.Compiled();
  SearchOutcome outcome = search.Run(net.marking, net.clocks);
  dlg.TermLn();
  return outcome;
}

// Turns the search's outcome into the form the listings read. A bad state counts as a cut, since
// the graph is then not complete. The places that grew are translated from dense indices to place
// numbers: with the numbers 2, 5, 9 the index 1 becomes 5.
void KeepOutcome(const SearchOutcome& o, const FiringContext& firing, GraphResults& r) {
  r.memoryExhausted = o.memoryExhausted;
  r.interruptedOrCut = o.interrupted || o.cut || o.badCount > 0;
  r.initialDead = o.initialDead;
  r.unboundedFound = o.unboundedFound;
  r.coveringState = o.coveringState;
  r.coveredState = o.coveredState;
  r.unboundedPlaces.clear();
  for (std::size_t p : o.greaterPlaces)
    r.unboundedPlaces.push_back(static_cast<uint16_t>(firing.Compiled().placeNumbers[p]));
  r.deadCount = o.deadCount;
  r.badCount = o.badCount;
  r.badStates = o.badStates;
}

// Must follow KeepOutcome, whose findings it combines. A fully built graph with two dead states is
// complete but not total: components may be computed, liveness not. Unboundedness makes a graph
// incomplete without marking it as reduced, and the diamond reduction alone does not mark it
// either.
void SetResultFlags(const NetOptions& o, GraphResults& r) {
  r.graphComputed = true;
  r.graphComplete =
      !(r.memoryExhausted || r.interruptedOrCut || r.unboundedFound || r.badCount > 0);
  r.graphTotal = r.graphComplete && r.badCount == 0 && r.deadCount == 0;
  r.graphReduced =
      o.symmetricalReduction || o.stubbornReduction || r.interruptedOrCut || r.memoryExhausted;
  r.componentsAllowed = r.graphComplete;
  r.livenessAllowed = r.graphComplete && r.deadCount == 0 && !o.stubbornReduction;
}

}  // namespace

// Both messages keep a reference to the dialogue, which must therefore outlive their use by the
// store.
void SetGraphStoreMessages(Dialogue& dlg, GraphStore& store) {
  store.SetMessages({[&dlg] {
                       dlg.OutText("|");
                       dlg.OutLn();
                       dlg.TermLn();
                       dlg.TermText("Memory exhausted!", true);
                     },
                     [&dlg] { dlg.TermText("Diagram error", true); }});
}

// The counter of stored states, redrawn in place now and then and pushed
// to the screen: the terminal output stays small, the user sees the search
// advance, and the last value shown is exact.
void ShowSearchProgress(Dialogue& dlg, uint32_t states) {
  dlg.TermText(std::string(12, '\b'));
  dlg.CounterSet(states);
  dlg.CounterShow();
  dlg.console().Flush();
}

ComputedGraph::ComputedGraph() = default;

// The binary search relies on badStates being in ascending order; anything that fills the list
// must keep it so.
bool ComputedGraph::IsBad(StateNumber s) const {
  return std::binary_search(results.badStates.begin(), results.badStates.end(), s);
}

bool ComputeGraph(Session& session, FiringContext& firing, ComputedGraph& graph) {
  // This refusal comes before anything is changed. The later failures come after an old graph was
  // discarded, so no graph is held after them.
  if (graph.ctlHoldsGraph) return false;
  if (graph.results.graphComputed) DiscardGraph(session, firing, graph);
  Dialogue& dlg = session.dlg;
  WriteHeading(dlg, session.options);
  // The reductions are requested from the firing rule; the stubborn sets
  // search for no goal here.
  firing.SetDiamondRequest(session.options.diamondReduction);
  firing.SetStubbornRequest(session.options.stubbornReduction);
  StubbornOf(firing).ClearGoal();
  // The stubborn sets read the current number of stored states through this reference, so the
  // graph object must outlive the firing context's use of it.
  ReductionsOf(firing).generatedStates = [&graph] { return graph.store.StateCount(); };
  firing.PrepareFiring(session.net);
  if (!firing.FiringInitialised()) return false;
  Predicate bad;
  if (!ReadBadPredicate(session, firing, bad)) {
    firing.ReleaseFiring();
    return false;
  }
  SetGraphStoreMessages(dlg, graph.store);
  if (!graph.store.InitGraphStore(PlaceNumbers(firing.Compiled()), firing.Timed())) {
    graph.store.ClearGraphStore();
    firing.ReleaseFiring();
    return false;
  }
  graph.results = GraphResults{};
  // Has to be set before the search starts, since PollInterrupt decides by it what an interrupt
  // means.
  graph.results.stubbornActive = session.options.stubbornReduction;
  const bool unboundednessTest = UnboundednessTestWanted(session);
  SearchOutcome outcome = Search(session, firing, graph, bad, unboundednessTest);
  // Exhausted memory is not a failure of the function: the part built so far is kept and reported,
  // the result is true, and graphComplete becomes false.
  if (outcome.memoryExhausted) {
    dlg.OutText("Memory exhausted!");
    dlg.OutLn();
  }
  KeepOutcome(outcome, firing, graph.results);
  // A report that runs out of memory is broken off, but the predicate is still freed and the flags
  // are still set. The graph therefore counts as held, and DiscardGraph can free it.
  try {
    WriteGraphReport(session, firing, graph);
  } catch (const std::bad_alloc&) {
    dlg.OutText("Memory exhausted!");
    dlg.OutLn();
  }
  FreePredicate(bad);
  SetResultFlags(session.options, graph.results);
  return true;
}

bool ReachabilityGraph(Session& session, FiringContext& firing, ComputedGraph& graph) {
  GraphOptionsDialogue(session, graph);
  return ComputeGraph(session, firing, graph);
}

// Does nothing when no graph is held, so a second call has no effect. The components are freed
// before the store is cleared, and the initial marking is restored before the firing context is
// released.
void DiscardGraph(Session& session, FiringContext& firing, ComputedGraph& graph) {
  if (!graph.results.graphComputed) return;
  session.properties.SetEntryUnknown(prop::BadStates);
  if (graph.reductions.freeComponents) graph.reductions.freeComponents();
  graph.results = GraphResults{};
  graph.store.ClearGraphStore();
  firing.RestoreInitialMarking();
  firing.ReleaseFiring();
  // With arc times and symmetrical reduction together the symmetries go with the graph; the status
  // '?' makes them unknown again.
  if (session.options.arcTimed && session.options.symmetricalReduction &&
      graph.reductions.freeSymmetries) {
    graph.reductions.freeSymmetries();
    graph.reductions.symmetryStatus = '?';
  }
}

void LoadState(FiringContext& firing, const ComputedGraph& graph, StateNumber s) {
  // An invalid state number is ignored silently, and the current marking stays as it was.
  if (!graph.store.ValidState(s)) return;
  const std::size_t places = graph.store.PlaceCount();
  // Without time the clock vector is empty rather than filled with zeros.
  std::vector<uint32_t> marking(places), clocks(graph.store.Timed() ? places : 0);
  graph.store.LoadState(s, marking, clocks);
  firing.WriteStateToNet(marking, clocks);
  firing.ComputeConditionBag(marking);
}

// Step numbers start at 1, hence the bounds of the loop. Flags by dense index remove repeated
// transitions: the steps {0, 2} and {2} with the transition numbers 1, 4, 7 give 1 and 7.
std::vector<uint16_t> TransitionsInSteps(FiringContext& firing) {
  const StepStore& steps = firing.Steps();
  std::vector<uint8_t> seen(firing.Compiled().TransitionCount(), 0);
  for (StepNumber n = 1; n <= steps.StepCount(); ++n)
    for (uint32_t t : steps.StepTransitions(n)) seen[t] = 1;
  std::vector<uint16_t> fired;
  for (uint32_t t = 0; t < seen.size(); ++t)
    if (seen[t]) fired.push_back(static_cast<uint16_t>(firing.Compiled().transitionNumbers[t]));
  return fired;
}

}  // namespace tirm
