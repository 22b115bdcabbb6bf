// The distances dialogue: counting mode, source, minimal or maximal
// distances, and their reports.
#include <new>
#include <string>

#include "Session.h"
#include "firing/StepRule.h"
#include "statespace/Distances.h"
#include "statespace/GraphAnalyses.h"
#include "statespace/ReachabilityGraph.h"

namespace tirm {

namespace {

// Paths are kept only on graphs below this many states.
constexpr uint32_t PathStateLimit = 100000;
// Counting transition values is offered below this many steps.
constexpr uint32_t ValueStepLimit = 100000;

// Runs the whole conversation. run_.distance is allocated once in Run and reused each round;
// AskMode sets weights_ and valuesShort_, which Minimal and Maximal then read, so it has to come
// before them.
class DistancesDialogue {
 public:
  explicit DistancesDialogue(GraphAnalysisContext& ctx)
      : ctx_(ctx), dlg_(ctx.session.dlg), store_(ctx.graph.store) {}

  void Run() {
    if (store_.StateCount() == 1) return;
    try {
      // Entry 0 stays unused because states count from 1. Allocating before the first question
      // means a graph that is too large is reported before the user has answered anything.
      run_.distance.assign(std::size_t{store_.StateCount()} + 1, DistanceNotKnown);
    } catch (const std::bad_alloc&) {
      Line("Too many graph nodes to compute distances!");
      return;
    }
    do {
      const bool maximal = dlg_.AskYesNo("Compute maximal distances");
      if (!AskMode()) return;
      // Old distances must go: the minimal searches accept only smaller values and the maximal one
      // only larger, so leftovers from the last round would block or distort results.
      std::fill(run_.distance.begin(), run_.distance.end(), DistanceNotKnown);
      const uint32_t source = AskStateOrQuit(dlg_, "Source node nr.> ", store_.StateCount());
      // A 0 here ends the whole dialogue, not just this round.
      if (source == 0) return;
      if (maximal)
        Maximal(source);
      else
        Minimal(source);
      weights_.stepValues.clear();
    } while (dlg_.AskYesNo("Once more"));
  }

 private:
  void Line(std::string_view text) {
    dlg_.OutText(text);
    dlg_.OutLn();
  }
  bool Incomplete() const { return run_.Incomplete() || valuesShort_; }

  // "Count ... steps (S)?": false when the counting mode could not be had.
  bool AskMode() {
    const bool timeOffered = store_.Timed();
    const bool valuesOffered = ctx_.firing.Steps().StepCount() < ValueStepLimit;
    dlg_.TermText("Count ");
    if (timeOffered) dlg_.TermText("time units (U), ");
    if (valuesOffered) dlg_.TermText("transition values (V) or ");
    dlg_.TermText("steps (S)?");
    char key = 0;
    // Keys for modes that were not offered are ignored without echo, and the loop waits for the
    // next one.
    for (;;) {
      key = UpperLetter(static_cast<char>(dlg_.ReadKey()));
      if (key == 'S' || (key == 'U' && timeOffered) || (key == 'V' && valuesOffered)) break;
    }
    dlg_.TermChar(key);
    dlg_.TermLn();
    weights_.mode = key;
    valuesShort_ = false;
    // Resetting run_ clears the flags and the best path of the previous round. The distance vector
    // is moved out first and back afterwards, since the assignment would otherwise drop its
    // entries.
    std::vector<uint32_t> distance = std::move(run_.distance);
    run_ = DistanceRun();
    run_.distance = std::move(distance);
    if (key == 'U') Line("Counting time units");
    if (key == 'S') Line("Counting steps");
    if (key != 'V') return true;
    Line("Counting transition values");
    try {
      weights_.stepValues = AskStepValues(
          ctx_, {"Please, give the transition values  (default = 1)", "transition values "});
    } catch (const std::bad_alloc&) {
      // The round continues without a search: Minimal then knows only the source, Maximal knows
      // nothing, and Incomplete() makes both word their results accordingly.
      valuesShort_ = true;
    }
    return true;
  }

  std::function<bool()> Interrupt() {
    return [this] { return dlg_.UserInterrupt(); };
  }

  void WriteIncompleteness() {
    if (run_.stopped) Line("Computation has been stopped!");
    if (run_.shortOfMemory || valuesShort_) Line("Not enough space to finnish!");
  }

  void WritePair(uint32_t source, uint32_t state) {
    dlg_.OutText("distance(");
    dlg_.OutNumber(source, 0);
    dlg_.OutText(",");
    dlg_.OutNumber(state, 0);
    dlg_.OutText(")");
  }

  void Minimal(uint32_t source) {
    Line("Computation of minimal distances");
    uint32_t target = 0;
    if (dlg_.AskYesNo("Specify a target node"))
      target = AskStateOrQuit(dlg_, "Target node nr.> ", store_.StateCount());
    if (!valuesShort_)
      MinimalDistances(store_, weights_, source, target, Interrupt(), run_);
    else
      run_.distance[source] = 0;
    WriteIncompleteness();
    if (target != 0)
      WriteTargetDistance(source, target);
    else
      WriteAllDistances(source);
  }

  // A search that ended early has still found the length of a real path, so its value is an upper
  // bound and prints as " <=" instead of "=". If nothing was found by then, no line is written,
  // because unreachability is not proved.
  void WriteTargetDistance(uint32_t source, uint32_t target) {
    const uint32_t d = run_.distance[target];
    if (d != DistanceNotKnown) {
      WritePair(source, target);
      if (Incomplete()) dlg_.OutText(" <");
      dlg_.OutText("=");
      dlg_.OutNumber(d, 1);
      dlg_.OutLn();
    } else if (!Incomplete()) {
      Line("The target node is not reachable from the source node.");
    }
  }

  void WriteAllDistances(uint32_t source) {
    if (dlg_.AskYesNo("Print all the distances")) {
      for (uint32_t s = 1; s <= store_.StateCount(); ++s) {
        if (run_.distance[s] == DistanceNotKnown) continue;
        if (Incomplete()) dlg_.OutText("Upper bound for ");
        WritePair(source, s);
        dlg_.OutText(" =");
        dlg_.OutNumber(run_.distance[s], 1);
        dlg_.OutLn();
      }
      return;
    }
    AskSingleDistances();
  }

  void AskSingleDistances() {
    for (;;) {
      if (Incomplete()) dlg_.TermText("Upper bound for ");
      dlg_.TermText("distance to node nr.> ");
      const Dialogue::Number n = dlg_.ReadNumber();
      // Tested before the range check, because a Q typed without a number also leaves n.ok false
      // and would be answered with "node not found".
      if (!n.ok && UpperLetter(n.terminator) == 'Q') {
        dlg_.TermLn();
        return;
      }
      if (!n.ok || n.value < 1 || n.value > store_.StateCount()) {
        dlg_.TermText(" node not found", true);
        continue;
      }
      const uint32_t d = run_.distance[n.value];
      if (d != DistanceNotKnown) {
        dlg_.TermText(" is");
        dlg_.TermNumber(d, 1);
      } else {
        dlg_.TermText(Incomplete() ? " is not known" : " node is not reachable");
      }
      dlg_.TermLn();
    }
  }

  // The states of terminal components without the target, when the
  // components are known.
  std::vector<uint8_t> CannotLead(uint32_t target) const {
    std::vector<uint8_t> cannot;
    const ComponentsState& cs = ctx_.state.components;
    if (!cs.computed || cs.components.empty()) return cannot;
    cannot.assign(std::size_t{store_.StateCount()} + 1, 0);
    for (const TerminalComponent& c : cs.components) {
      if (target >= c.first && target <= c.last) continue;
      for (StateNumber s = c.first; s <= c.last; ++s) cannot[s] = 1;
    }
    return cannot;
  }

  void Maximal(uint32_t source) {
    Line("Computation of a maximal (loop-free) distance");
    Line(" is NP-hard, if the graph is");
    Line("not circuit-free. If a graph with circuits is assumed to be circuit-free,");
    Line("then only a lower bound for the maximal distance is (faster) computed.");
    MaximalDistanceSettings settings;
    settings.source = source;
    settings.assumeCircuitFree = dlg_.AskYesNo("Assume the graph to be circuit-free");
    if (settings.assumeCircuitFree) Line("Assuming the graph to be circuit-free!");
    settings.target = AskStateOrQuit(dlg_, "Target node nr.> ", store_.StateCount());
    // Leaves only this round; Run still asks "Once more".
    if (settings.target == 0) return;
    settings.cannotLead = CannotLead(settings.target);
    // Recording copies the entire current path at each improvement, so larger graphs get the
    // length alone.
    settings.keepPath = store_.StateCount() < PathStateLimit;
    settings.interrupted = Interrupt();
    settings.pathFound = [this] { dlg_.CounterTick(true); };
    dlg_.TermText("Pathes: ");
    dlg_.CounterClear();
    if (!valuesShort_) MaximalDistance(store_, weights_, settings, run_);
    dlg_.TermLn();
    WriteIncompleteness();
    // Under the assumption a state is entered again only by a longer path. With circuits, a
    // shorter way in may leave states free that the longer one has used up, so once a circuit was
    // met the result is only a lower bound.
    const bool lowerBound = Incomplete() || (settings.assumeCircuitFree && run_.circuitMet);
    WriteMaximalResult(settings.target, lowerBound);
  }

  void WriteMaximalResult(uint32_t target, bool lowerBound) {
    const uint32_t d = run_.distance[target];
    if (d == DistanceNotKnown) {
      Line(lowerBound ? "No path found." : "The target is not reachable.");
      return;
    }
    if (lowerBound) dlg_.OutText("Lower bound for ");
    dlg_.OutText("maximal distance = ");
    dlg_.OutNumber(d, 0);
    dlg_.OutLn();
    // Empty when recording was off, or when source and target coincide and the distance is 0.
    if (run_.bestPath.empty()) return;
    Line(lowerBound ? "A best path found:" : "A maximal path:");
    WritePath();
    dlg_.TermText("Path written to session.vrk", true);
  }

  // Breaks lines between states. With width 4 and line length 80 the limit is 70: the first state
  // takes 4 columns, each further one 7, so ten fill 67 and the eleventh starts a new line with
  // its arrow.
  void WritePath() {
    const uint32_t width = Dialogue::NumberWidth(store_.StateCount());
    // Guards the unsigned subtraction against wrapping. With limit 0, the column > 0 test below
    // still lets one state onto each line.
    const uint32_t limit = dlg_.LineLength() > 10 ? dlg_.LineLength() - 10 : 0;
    uint32_t column = 0;
    for (std::size_t i = 0; i < run_.bestPath.size(); ++i) {
      const uint32_t item = width + (i == 0 ? 0 : 3);
      if (column > 0 && column + item > limit) {
        dlg_.OutLn();
        column = 0;
      }
      if (i > 0) dlg_.OutText("==>");
      dlg_.OutNumber(run_.bestPath[i], width);
      column += item;
    }
    dlg_.OutLn();
  }

  GraphAnalysisContext& ctx_;
  Dialogue& dlg_;
  const GraphStore& store_;
  ArcWeights weights_;
  DistanceRun run_;
  // Set when the transition values did not fit in memory; no search runs in that round.
  bool valuesShort_ = false;
};

}  // namespace

void ComputeDistances(GraphAnalysisContext& ctx) {
  DistancesDialogue(ctx).Run();
}

}  // namespace tirm
