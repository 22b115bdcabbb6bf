// The minimal path dialogue of the analysis menu: the cost measure, the
// goal, the options of the search, the search with its report and the path.
#include <algorithm>
#include <new>
#include <optional>
#include <string>

#include "Session.h"
#include "firing/Predicates.h"
#include "firing/StepRule.h"
#include "firing/StubbornSetsExtensions.h"
#include "netio/NodeValues.h"
#include "statespace/GraphAnalyses.h"
#include "statespace/MinimalPaths.h"
#include "statespace/ReachabilityGraph.h"
#include "statespace/SymmetriesGraph.h"

namespace tirm {

namespace {

// Runs the console dialogue that finds a cheapest path to a goal state and prints it.
// MinimalPathDialogue asks for the measure, then the goal, then the options through PathOptions,
// and any refusal ends the run before the search. The answers are kept by node number and turned
// into dense indices once the firing context is prepared, since the numbering comes from there.
// SearchPath then fills the store, which must stay filled until the report has listed the path.
// Both classes work directly on the session's options, so what is changed or switched off here
// stays so after the dialogue.
constexpr uint32_t LetterColumn = 71;

// An empty function counts as not usable; calling it unchecked would throw.
bool Usable(const std::function<bool()>& usable) {
  return usable && usable();
}

// The options of the search: the stubborn and diamond reductions and the
// bad predicate, shown as the graph options show them.
class PathOptions {
 public:
  PathOptions(Session& session, const GraphReductions& reductions)
      : s_(session), dlg_(session.dlg), r_(reductions) {}

  // Show also clears options that cannot be used, so each round of typed letters is corrected by
  // the Show that follows, before the user is asked again.
  void Dialogue() {
    for (;;) {
      Show(false);
      if (!dlg_.AskYesNo("Reset options")) break;
      Show(true);
      dlg_.TermText("Change options by typing the corresponding letters.", true);
      dlg_.TermText(" change > ");
      ReadLetters();
    }
    Show(false);
  }

 private:
  // Pads with dots so that the letter stands in column 71: "no stubborn reduction " with its
  // indent has 27 characters, 43 dots bring it to 70, and the letter follows.
  void Line(const std::string& text, bool withLetters, char letter) {
    std::string line = "     " + text;
    if (withLetters) {
      // The difference is unsigned and would wrap for a text longer than the column, so such a
      // text gets its letter directly behind it.
      if (line.size() < LetterColumn - 1) line.append(LetterColumn - 1 - line.size(), '.');
      line += letter;
    }
    dlg_.TermText(line, true);
  }

  // Does more than print: a reduction that is not usable is switched off in the session's options
  // and its line is left out.
  void Show(bool withLetters) {
    NetOptions& o = s_.options;
    dlg_.TermText("Current options are:", true);
    if (Usable(r_.stubbornUsable))
      Line(std::string(o.stubbornReduction ? "" : "no ") + "stubborn reduction ", withLetters, 'U');
    else
      o.stubbornReduction = false;
    // Diamond reduction is offered only while the stubborn one is off. With the stubborn one on,
    // its flag is neither shown nor changed.
    if (!o.stubbornReduction) {
      if (o.EffectiveRule() != 'N' || !Usable(r_.diamondUsable))
        o.diamondReduction = false;
      else
        Line(std::string(o.diamondReduction ? "" : "no ") + "diamond reduction ", withLetters, 'I');
    }
    Line(std::string(o.useBadPredicate ? "" : "do not ") + "use a \"bad\" predicate ", withLetters,
         'B');
  }

  // Toggles options until end of line, a zero key or Q. The changes take effect at once, so Q ends
  // the input but does not undo them.
  void ReadLetters() {
    NetOptions& o = s_.options;
    for (;;) {
      const char key = UpperLetter(static_cast<char>(dlg_.ReadKey()));
      if (key == EOL || key == 0) break;
      dlg_.TermChar(key);
      if (key == 'Q') break;
      // Toggled without asking whether it is usable; the next Show clears it if it is not.
      if (key == 'U')
        o.stubbornReduction = !o.stubbornReduction;
      else if (key == 'I')
        o.diamondReduction = !o.diamondReduction && Usable(r_.diamondUsable);
      else if (key == 'B')
        o.useBadPredicate = !o.useBadPredicate;
      else
        dlg_.TermText("\b \b");
    }
    dlg_.TermLn();
  }

  Session& s_;
  tirm::Dialogue& dlg_;
  const GraphReductions& r_;
};

class MinimalPathDialogue {
 public:
  // firing_ is built from dlg_ and s_, so those members must stay declared before it.
  MinimalPathDialogue(Session& session, bool toPredicate)
      : s_(session), dlg_(session.dlg), toPredicate_(toPredicate), firing_(dlg_, s_.options) {
    InstallGraphReductions(s_, firing_, holder_);
  }

  void Run() {
    dlg_.OutText("Computation of a minimal path to a state");
    dlg_.OutText(toPredicate_ ? " satisfying a predicate:" : ":");
    dlg_.OutLn();
    if (!AskMeasure()) return;
    if (measure_ == 'V' && !AskValues()) return;
    if (!AskGoal()) return;
    if (!Usable(holder_.reductions.stubbornUsable)) s_.options.stubbornReduction = false;
    PathOptions(s_, holder_.reductions).Dialogue();
    // The predicate is read only when the option is on. If reading fails or gives an empty one,
    // the option goes off, and the search then gets no bad predicate and the report no line on
    // excluded states.
    if (s_.options.useBadPredicate &&
        (!ReadPredicate(dlg_, s_.net, s_.options, bad_, "") || bad_.Empty()))
      s_.options.useBadPredicate = false;
    Search();
    // Freed only after Search, because the goal and the search settings point to these two
    // members.
    FreePredicate(goalPredicate_);
    FreePredicate(bad_);
  }

 private:
  void Line(std::string_view text) {
    dlg_.OutText(text);
    dlg_.OutLn();
  }

  bool AskMeasure() {
    const bool timed = s_.options.arcTimed;
    dlg_.TermText("\"minimal\" to be understood as minimal length........L", true);
    if (timed) dlg_.TermText("\"minimal\" to be understood as minimal time..........T", true);
    dlg_.TermText("\"minimal\" to be understood as minimal value.........V", true);
    dlg_.TermText("choice> ");
    // Other keys are ignored without an echo, and T is accepted only for an arc-timed net.
    char key = 0;
    do {
      key = UpperLetter(static_cast<char>(dlg_.ReadKey()));
    } while (key != 'L' && key != 'V' && key != 'Q' && !(key == 'T' && timed));
    dlg_.TermChar(key);
    dlg_.TermLn();
    measure_ = key;
    if (key == 'L') Line("Path with minimal length.");
    if (key == 'T') Line("Path with minimal time.");
    if (key == 'V') {
      Line("Path with minimal value:");
      Line("The value of a path is the sum of the values of the fired transitions.");
    }
    return key != 'Q';
  }

  bool AskValues() {
    NodeSet selection;
    const NodeValueTexts texts{"Write the values to a file",
                               ": value := ", "Please, give the transition values  - if # 1 -",
                               "Transition values "};
    try {
      AskNodeValues(dlg_, s_.net, s_.options, values_, CatValues, selection, texts, 65535, 1,
                    false);
    } catch (const std::bad_alloc&) {
      Line("No space");
      return false;
    }
    return true;
  }

  // An empty predicate counts as no goal and ends the dialogue, just as a failed input does.
  bool AskGoal() {
    if (toPredicate_)
      return ReadPredicate(dlg_, s_.net, s_.options, goalPredicate_, "") && !goalPredicate_.Empty();
    const NodeValueTexts texts{"Write the (sub)marking to a file", "token = ",
                               "Please, specify the target (sub)marking:", "(Sub)marking "};
    try {
      AskNodeValues(dlg_, s_.net, s_.options, target_, CatMarking, counted_, texts, 65535, 0, true);
    } catch (const std::bad_alloc&) {
      Line("No space");
      return false;
    }
    return true;
  }

  // The goal and the values on the prepared net's dense indices.
  PathGoal Goal() const {
    PathGoal goal;
    // The goal only points to the member, so it must not outlive this object or the freeing of the
    // predicate.
    if (toPredicate_) {
      goal.predicate = &goalPredicate_;
      return goal;
    }
    const CompiledNet& net = firing_.Compiled();
    for (uint32_t p : net.placeNumbers) {
      // Places beyond the end of target_ get 0 tokens: with place numbers 3 and 7, five entries in
      // target_ and target_[3] = 2, the marking is {2, 0}.
      goal.marking.push_back(p < target_.size() ? target_[p] : 0);
      // With nothing selected, counted stays empty, which means that all places count.
      if (!counted_.Empty()) goal.counted.push_back(NodeSetHas(counted_, p) ? 1 : 0);
    }
    return goal;
  }
  std::vector<uint32_t> DenseValues() const {
    std::vector<uint32_t> dense;
    // A transition beyond the end of values_ costs 1. An entry of NoNode is passed on unchanged
    // and makes the steps with that transition unusable.
    for (uint32_t t : firing_.Compiled().transitionNumbers)
      dense.push_back(t < values_.size() ? values_[t] : 1);
    return dense;
  }

  bool Reduced() const { return s_.options.stubbornReduction || s_.options.diamondReduction; }

  void Search() {
    const NetOptions& o = s_.options;
    if (o.arcTimed)
      Line("Sorry, transient states are considered as non-reachable!");
    else if (measure_ == 'L' && o.EffectiveRule() == 'N' && Reduced())
      Line("Only upper bound of minimal length will be computed due to reduction.");
    firing_.SetDiamondRequest(o.diamondReduction);
    firing_.SetStubbornRequest(o.stubbornReduction);
    // A goal is given in dense indices, so an earlier one is dropped before the net is prepared
    // and the new one is set only afterwards.
    StubbornOf(firing_).ClearGoal();
    firing_.PrepareFiring(s_.net);
    // InitStore reads the compiled net, so it may run only after the context is initialised; the
    // order of the two tests matters.
    if (!firing_.FiringInitialised() || !InitStore()) {
      Line("No space");
      End();
      return;
    }
    const PathGoal goal = Goal();
    if (toPredicate_)
      StubbornOf(firing_).SetGoalPredicate(&goalPredicate_);
    else
      StubbornOf(firing_).SetGoalMarking(goal.marking, goal.counted);
    RunSearch(goal);
    End();
  }

  // The store takes the places in the order of the compiled net, so a dense index means the same
  // place in both. Place numbers must fit in 16 bits.
  bool InitStore() {
    std::vector<uint16_t> places;
    for (uint32_t p : firing_.Compiled().placeNumbers) places.push_back(static_cast<uint16_t>(p));
    return store_.InitGraphStore(places, firing_.Timed());
  }

  // Also called when the preparation failed, hence the test before the context is released.
  // Listing the path writes its states into the net, so the initial marking is put back here.
  void End() {
    StubbornOf(firing_).ClearGoal();
    StubbornOf(firing_).Release();
    firing_.SetStubbornRequest(false);
    store_.ClearGraphStore();
    if (firing_.FiringInitialised()) {
      firing_.RestoreInitialMarking();
      firing_.ReleaseFiring();
    }
  }

  // The callbacks capture this object, so the settings must not be used after it is gone.
  PathSearchSettings Settings() {
    PathSearchSettings settings;
    settings.measure = measure_;
    if (measure_ == 'V') settings.transitionValues = DenseValues();
    if (s_.options.useBadPredicate) settings.bad = &bad_;
    settings.interrupted = [this] { return dlg_.UserInterrupt(); };
    // The reduction is ended before the question is put, so it is off whatever the answer; yes
    // only lets the search go on.
    settings.continueWithoutStubborn = [this] {
      StubbornOf(firing_).Release();
      firing_.SetStubbornRequest(false);
      if (!dlg_.AskYesNo("......Stubborn reduction aborted, continue without")) return false;
      dlg_.TermText("States generated: ");
      dlg_.CounterShow();
      return true;
    };
    settings.progress = [this](uint32_t generated) {
      // Steps back over the count shown before, so that the new one overwrites it on the same
      // line.
      dlg_.TermText(std::string(12, '\b'));
      dlg_.CounterSet(generated);
      dlg_.CounterShow();
      dlg_.console().Flush();
    };
    return settings;
  }

  void RunSearch(const PathGoal& goal) {
    dlg_.TermText("States generated: ");
    dlg_.CounterClear();
    // Noted before the search, because an interrupt may withdraw the request midway although some
    // states were already generated under the reduction.
    const bool stubbornAtStart = firing_.StubbornRequest();
    const PathSearchResult r = SearchPath(firing_, store_, goal, Settings());
    dlg_.TermLn();
    dlg_.OutLn();
    dlg_.OutText("States generated:");
    dlg_.CounterSet(r.generated);
    dlg_.CounterOut();
    dlg_.OutLn();
    if (s_.options.useBadPredicate) {
      dlg_.OutNumberFit(r.excluded, 1);
      Line(" bad states excluded.");
    }
    // A goal that was found is reported even after an abort. Without one, only a search that ran
    // to its end justifies a negative answer.
    if (r.found)
      ReportFound(r, stubbornAtStart);
    else if (r.aborted || r.memoryExhausted)
      Line("Computation aborted: No decision possible.");
    else
      Line(toPredicate_       ? "The predicate is not satisfyable."
           : counted_.Empty() ? "The marking is not reachable."
                              : "The submarking is not reachable.");
    if (r.deadReached) s_.properties.SetProperty(dlg_, s_.options, prop::MinimalPath, 'Y');
  }

  void ReportFound(const PathSearchResult& r, bool reducedAtStart) {
    Line(toPredicate_       ? "The predicate is satisfyable."
         : counted_.Empty() ? "The marking is reachable."
                            : "The submarking is reachable.");
    // An aborted search makes any cost a mere upper bound. Otherwise only a length under rule N
    // with a reduction is one; time and value are then reported as minimal.
    const bool upperBound = r.aborted || r.memoryExhausted ||
                            (measure_ == 'L' && s_.options.EffectiveRule() == 'N' &&
                             (reducedAtStart || s_.options.diamondReduction));
    dlg_.OutText(upperBound ? "The not necessarily minimal " : "The minimal ");
    dlg_.OutText(measure_ == 'L' ? "length is:" : measure_ == 'T' ? "time is:" : "value is:");
    dlg_.OutNumber(r.cost, 1);
    if (measure_ == 'T') dlg_.OutText(" units.");
    dlg_.OutLn();
    if (!dlg_.AskYesNo("Write the trace")) return;
    // Stays empty when no separate file is opened, so that CloseFiles runs only for a file opened
    // here.
    std::optional<uint32_t> opened;
    if (dlg_.AskYesNo("to a separate file")) {
      dlg_.TermText("Trace ");
      opened = dlg_.OpenCategoryFile(false, true, CatTrace);
    }
    // Caught here so that the trace file is still closed and Search still reaches End.
    try {
      WritePath(r);
    } catch (const std::bad_alloc&) {
      Line("No space");
    }
    if (opened) dlg_.CloseFiles(false, true);
  }

  // One width for the whole table: it must suit place numbers as well as token counts, so
  // capacities up to 15 and places up to 120 give the width of 120.
  uint32_t Width() const {
    uint32_t largest = 2;
    for (uint32_t c : store_.Capacities()) largest = std::max(largest, c);
    for (uint16_t p : store_.PlaceNumbers()) largest = std::max<uint32_t>(largest, p);
    return Dialogue::NumberWidth(largest);
  }

  void WriteState(StateNumber s, uint32_t systemTime) {
    dlg_.OutText("State nr.");
    dlg_.OutNumber(s, 5);
    if (store_.Timed()) {
      dlg_.OutText("   System time =");
      dlg_.OutNumber(systemTime, 5);
    }
    std::vector<uint32_t> marking(store_.PlaceCount()), clocks(store_.Timed() ? marking.size() : 0);
    store_.LoadState(s, marking, clocks);
    // The table rows below take their values from the net, so the state must be written there
    // first.
    firing_.WriteStateToNet(marking, clocks);
    const uint32_t w = Width();
    const NetOptions& o = s_.options;
    const uint32_t perLine = WriteNodeTableHeader(dlg_, s_.net, o, "P.nr:", "    :", w, true);
    WriteNodeTableRow(dlg_, s_.net, o, "toks", "    :", w, {}, 'M', true, 0, 0, perLine);
    if (store_.Timed())
      WriteNodeTableRow(dlg_, s_.net, o, "time", "    :", w, {}, 'P', true, 0, 0, perLine);
    dlg_.OutLn();
  }

  // The delay belongs to the state that is left and the step to the state that is reached: for 4
  // to 7 these are delay[4] and step[7]. This is right only for neighbours on the path.
  void WriteArc(const PathSearchResult& r, StateNumber from, StateNumber to) {
    dlg_.OutNumberMarked(from, 4, 's');
    dlg_.OutText("==");
    if (store_.Timed()) {
      dlg_.OutNumber(r.delay[from], 0);
      dlg_.OutText(":");
    }
    WriteStepBraces(dlg_, firing_, s_.options.Coloured(), r.step[to]);
    dlg_.OutText("==> s");
    dlg_.OutNumber(to, 0);
    dlg_.OutLn();
  }

  // The system time of a state is the sum of the delays before it; NoDelay adds nothing. Delays 2,
  // NoDelay and 3 give the times 0, 2, 2 and 5.
  void WritePath(const PathSearchResult& r) {
    const std::vector<StateNumber> path = r.Path();
    uint64_t systemTime = 0;
    for (std::size_t i = 0; i < path.size(); ++i) {
      // The sum is kept in 64 bits and capped below NoDelay, so a long path cannot wrap or show
      // that mark as a time.
      WriteState(path[i], static_cast<uint32_t>(std::min<uint64_t>(systemTime, NoDelay - 1)));
      // The last state has no arc leaving it, and path[i + 1] would lie past the end.
      if (i + 1 == path.size()) break;
      WriteArc(r, path[i], path[i + 1]);
      if (r.delay[path[i]] != NoDelay) systemTime += r.delay[path[i]];
    }
  }

  Session& s_;
  tirm::Dialogue& dlg_;
  bool toPredicate_;
  FiringContext firing_;
  ComputedGraph holder_;  // the reductions' usability, as the graph sees it
  GraphStore store_;
  char measure_ = 'L';
  std::vector<uint32_t> values_;  // by transition number
  std::vector<uint32_t> target_;  // by place number
  NodeSet counted_;
  Predicate goalPredicate_;
  Predicate bad_;
};

}  // namespace

void MinimalPath(Session& session, bool toPredicate) {
  MinimalPathDialogue(session, toPredicate).Run();
}

}  // namespace tirm
