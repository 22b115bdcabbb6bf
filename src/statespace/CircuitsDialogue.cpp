// The circuits dialogue: the circuit options, the selection of the circuits
// found, their listing with step-invariants, livelocked transitions, length
// or cycle time, value and efficiency, and the extreme circuits.
#include <algorithm>
#include <array>
#include <new>
#include <string>

#include "Session.h"
#include "firing/StepRule.h"
#include "statespace/Circuits.h"
#include "statespace/GraphAnalyses.h"
#include "statespace/ReachabilityGraph.h"

namespace tirm {

namespace {

// Runs the circuits menu entry in rounds: ComputeCircuits lets CircuitOptions edit the options in
// the session, then a fresh CircuitRun enumerates the circuits and reports on them. For each
// circuit found, Process fills the step counts, updates the running extremes and decides whether
// Write prints it; Summary follows when the search ends. Because the decision falls during the
// search, a circuit is judged against the extremes so far, not the final ones. The transitions of
// the written circuits are collected and decide at the end whether a net property is set.
constexpr uint32_t StepLimit = 100000;
constexpr uint32_t LetterColumn = 69;
constexpr uint32_t Infinite = 4294967295u;

// The stored circuit options: V work with values, A print only selected
// circuits, B to G the selections, I not only the first of a type.
struct CircuitFlags {
  bool& values;
  bool& onlySelected;
  std::array<bool, 7>& selection;  // B C D E F G I
  bool& B() { return selection[0]; }
  bool& C() { return selection[1]; }
  bool& D() { return selection[2]; }
  bool& E() { return selection[3]; }
  bool& F() { return selection[4]; }
  bool& G() { return selection[5]; }
  bool& I() { return selection[6]; }
};

// The members are references into the session options, so a change through any CircuitFlags is
// stored at once and is still there in the next round.
CircuitFlags FlagsOf(NetOptions& o) {
  return {o.circuitFlag, o.circuitTransitionValues, o.circuitSelection};
}

class CircuitOptions {
 public:
  CircuitOptions(GraphAnalysisContext& ctx, bool delays)
      : o_(ctx.session.options),
        dlg_(ctx.session.dlg),
        delays_(delays),
        states_(ctx.graph.store.StateCount()) {}

  void Dialogue() {
    for (;;) {
      Show(false);
      if (!dlg_.AskYesNo("Reset options")) break;
      Show(true);
      dlg_.TermText("Change options by typing the corresponding letters.", true);
      dlg_.TermText(" change > ");
      // The letters are read to the end first; a typed H only asks for the state number
      // afterwards, on a line of its own.
      if (ReadLetters()) AskState();
    }
    Show(false);
  }

 private:
  void Line(const std::string& text, bool withLetters, char letter, bool ownBlanks = false) {
    std::string line = ownBlanks ? text : "      " + text;
    if (withLetters) {
      // Dots fill the line up to 68 characters, so that the letter stands in column 69; a longer
      // text just gets the letter appended.
      if (line.size() < LetterColumn - 1) line.append(LetterColumn - 1 - line.size(), '.');
      line += letter;
    }
    dlg_.TermText(line, true);
  }

  std::string PrintOr(bool on, const std::string& what, const std::string& shortWhat) const {
    return on ? "Print circuits with " + what + " "
              : "Circuits with " + shortWhat + " not to be printed ";
  }

  void Show(bool withLetters) {
    CircuitFlags f = FlagsOf(o_);
    dlg_.TermText("Current options are:", true);
    Line(std::string(f.values ? "W" : "Do not w") + "ork with transition values ", withLetters,
         'V');
    Line(f.onlySelected ? "Print only selected circuits " : "Print all circuits ", withLetters,
         'A');
    if (f.onlySelected) {
      const std::string unit = delays_ ? "cycle time" : "length";
      const std::string shortUnit = delays_ ? "time" : "length";
      Line(PrintOr(f.B(), "minimal " + unit, "minimal " + shortUnit), withLetters, 'B');
      Line(PrintOr(f.C(), "maximal " + unit, "maximal " + shortUnit), withLetters, 'C');
      // The selections by value and efficiency are shown only when values are in use, though
      // ReadLetters switches D to G in either case.
      if (f.values) {
        Line(PrintOr(f.D(), "minimal value", "minimal value"), withLetters, 'D');
        Line(PrintOr(f.E(), "maximal value", "maximal value"), withLetters, 'E');
        Line(PrintOr(f.F(), "best efficiency", "best efficiency"), withLetters, 'F');
        Line(PrintOr(f.G(), "least efficiency", "least efficiency"), withLetters, 'G');
      }
    }
    std::string state = std::to_string(o_.circuitState);
    if (state.size() < 6) state.insert(0, 6 - state.size(), ' ');
    Line("      Print only circuits containing state nr." + state + " ", withLetters, 'H', true);
    Line(f.I() ? "Print not only the first circuit of the selected type "
               : "Print only the first circuit of the selected type ",
         withLetters, 'I');
  }

  // The letters until the line end or Q; true when H was typed.
  bool ReadLetters() {
    CircuitFlags f = FlagsOf(o_);
    bool stateAsked = false;
    for (;;) {
      const char key = UpperLetter(static_cast<char>(dlg_.ReadKey()));
      if (key == EOL || key == 0) break;
      dlg_.TermChar(key);
      if (key == 'Q') break;
      if (key == 'V') {
        f.values = !f.values;
      } else if (key == 'A') {
        f.onlySelected = !f.onlySelected;
        if (!f.onlySelected) f.selection.fill(true);
      } else if (key >= 'B' && key <= 'G') {
        bool& flag = f.selection[static_cast<std::size_t>(key - 'B')];
        flag = !flag;
      } else if (key == 'I') {
        f.I() = !f.I();
      } else if (key == 'H') {
        stateAsked = true;
      } else {
        // The key was echoed before it was checked, so an unknown one is rubbed out again.
        dlg_.TermText("\b \b");
      }
    }
    dlg_.TermLn();
    return stateAsked;
  }

  void AskState() {
    dlg_.TermText("Select all circuits by setting  state nr. := 0.", true);
    dlg_.TermText("State nr. = ");
    const Dialogue::Number n = dlg_.ReadNumber();
    dlg_.TermLn();
    // A number beyond the last state becomes 0, which means no restriction by state; input that is
    // not a number keeps the old setting.
    if (n.ok) o_.circuitState = n.value > states_ ? 0 : n.value;
  }

  NetOptions& o_;
  // The qualified name is needed because the member function Dialogue hides the class name in this
  // scope.
  tirm::Dialogue& dlg_;
  bool delays_;
  uint32_t states_;
};

// The running extremes of one search.
struct Extremes {
  // The minima start above any value that Process and Values let through, so the first circuit
  // examined replaces them. The maxima start at 0, so a circuit with 0 only equals them and the
  // number stays 1.
  uint32_t minLength = Infinite, maxLength = 0, minLengthNr = 1, maxLengthNr = 1;
  uint32_t minValue = Infinite, maxValue = 0, minValueNr = 1, maxValueNr = 1;
  // least starts as infinite, so any finite efficiency is smaller; best starts at 0 and gives way
  // to any efficiency that compares above it.
  Efficiency best{0, 100, false}, least{0, 1, true};
  uint32_t bestNr = 1, leastNr = 1;
};

class CircuitRun {
 public:
  CircuitRun(GraphAnalysisContext& ctx, bool delays)
      : ctx_(ctx),
        s_(ctx.session),
        dlg_(ctx.session.dlg),
        store_(ctx.graph.store),
        delays_(delays),
        counts_(std::size_t{ctx.firing.Steps().StepCount()} + 1, 0) {}

  void Run() {
    CircuitFlags f = FlagsOf(s_.options);
    withValues_ = f.values;
    if (withValues_) {
      try {
        stepValues_ = AskStepValues(
            ctx_, {"Please, give the transition values (default = 1)", "transition values "});
      } catch (const std::bad_alloc&) {
        Line("Sorry, not enough space.");
        return;
      }
    }
    dlg_.TermText("Circuit nr. ");
    dlg_.CounterClear();
    // The visitor runs inside the search, so circuits are written while it is still going on.
    // After an interruption or a lack of memory the extremes found so far remain, and Summary
    // still reports them.
    const CircuitSearchEnd end = EnumerateCircuits(
        store_,
        [this](std::span<const CircuitCell> cells, std::size_t from) { Process(cells, from); },
        [this] { return dlg_.UserInterrupt(); });
    if (end.interrupted) dlg_.TermText(" Stopped", true);
    if (end.shortOfMemory) Line("Sorry, not enough space.");
    dlg_.TermLn();
    Summary();
  }

  // Tests the transitions of this run's written circuits only; a circuit that was found but not
  // selected for writing adds nothing.
  bool AllTransitionsWritten() const {
    for (uint32_t n : ctx_.firing.Compiled().transitionNumbers)
      if (!NodeSetHas(writtenTransitions_, n)) return false;
    return true;
  }

 private:
  void Line(std::string_view text) {
    dlg_.OutText(text);
    dlg_.OutLn();
  }

  // The arc taken from a cell.
  Arc ArcFrom(const CircuitCell& c) const { return store_.ArcOf(c.next - 1); }

  void Process(std::span<const CircuitCell> cells, std::size_t from) {
    ++count_;
    dlg_.CounterTick(true);
    uint64_t length = 0;
    // With the selection on and a state number set, the circuit must contain that state; the loop
    // below looks for it while it adds up the length.
    bool selected = !FlagsOf(s_.options).onlySelected || s_.options.circuitState == 0;
    for (std::size_t k = from; k < cells.size(); ++k) {
      const uint32_t step = ArcFrom(cells[k]).step;
      // Write prints these counts as the step-invariant, so they must be complete before it is
      // called. Entry 0 is spare, as the output starts with step 1.
      if (step < counts_.size()) ++counts_[step];
      length += delays_ ? DelayOf(cells[k].state) : 1;
      if (cells[k].state == s_.options.circuitState) selected = true;
    }
    // The cap keeps the length below Infinite, the start value of minLength.
    const uint32_t len = static_cast<uint32_t>(std::min<uint64_t>(length, Infinite - 1));
    bool mark = false;
    uint32_t value = 0;
    if (withValues_ && selected) mark = Values(cells, from, len, value) || mark;
    // Lengths stands left of the || on purpose: it updates the extremes, and with mark first it
    // would be skipped once the values had marked the circuit. The same holds for Values above.
    if (selected) mark = Lengths(len) || mark;
    // The first circuit found is written if it is selected, whichever of the extremes B to G are
    // switched on.
    if ((selected && count_ == 1) || !FlagsOf(s_.options).onlySelected) mark = true;
    if (mark) Write(cells, from, len, value);
    // Only the steps of this circuit are reset, so the cost follows its length and not the number
    // of steps in the net.
    for (std::size_t k = from; k < cells.size(); ++k) {
      const uint32_t step = ArcFrom(cells[k]).step;
      if (step < counts_.size()) counts_[step] = 0;
    }
  }

  uint32_t DelayOf(StateNumber s) const {
    const uint32_t d = store_.StateDelay(s);
    // A state without a delay adds nothing, so a cycle time can be 0; the efficiency is then
    // infinite for a value above 0.
    return d == NoDelay ? 0 : d;
  }

  // The value extremes; true when the circuit is to be written.
  bool Values(std::span<const CircuitCell> cells, std::size_t from, uint32_t length,
              uint32_t& value) {
    CircuitFlags f = FlagsOf(s_.options);
    uint64_t sum = 0;
    for (std::size_t k = from; k < cells.size(); ++k) {
      const uint32_t step = ArcFrom(cells[k]).step;
      sum += step < stepValues_.size() ? stepValues_[step] : 0;
    }
    // The return comes before any update, so an overflowing sum leaves the value and efficiency
    // extremes as they were.
    if (sum > Infinite - 1) {
      Line("value overflow!!!");
      return false;
    }
    value = static_cast<uint32_t>(sum);
    bool mark = false;
    if (value < x_.minValue) {
      x_.minValue = value;
      x_.minValueNr = count_;
      mark = mark || f.D();
    } else if (value == x_.minValue) {
      mark = mark || (f.D() && f.I());
    }
    if (value > x_.maxValue) {
      x_.maxValue = value;
      x_.maxValueNr = count_;
      mark = mark || f.E();
    } else if (value == x_.maxValue) {
      mark = mark || (f.E() && f.I());
    }
    const Efficiency e = EfficiencyOf(value, length);
    // The comparison uses the coarser scale of the two, so efficiencies that differ only in the
    // digits lost there count as equal.
    const int toLeast = CompareEfficiency(e, x_.least);
    if (toLeast < 0) {
      x_.least = e;
      x_.leastNr = count_;
      mark = mark || f.G();
    } else if (toLeast == 0) {
      mark = mark || (f.G() && f.I());
    }
    const int toBest = CompareEfficiency(e, x_.best);
    if (toBest > 0) {
      x_.best = e;
      x_.bestNr = count_;
      mark = mark || f.F();
    } else if (toBest == 0) {
      mark = mark || (f.F() && f.I());
    }
    return mark;
  }

  bool Lengths(uint32_t length) {
    CircuitFlags f = FlagsOf(s_.options);
    bool mark = false;
    if (f.B() && length <= x_.minLength) {
      if (f.I()) mark = true;
      if (length < x_.minLength) mark = true;
    }
    if (f.C() && length >= x_.maxLength) {
      if (f.I()) mark = true;
      if (length > x_.maxLength) mark = true;
    }
    if (length < x_.minLength) {
      x_.minLength = length;
      x_.minLengthNr = count_;
    }
    if (length > x_.maxLength) {
      x_.maxLength = length;
      x_.maxLengthNr = count_;
    }
    return mark;
  }

  void Wrap(uint32_t& column, uint32_t width) {
    // The break comes before the item is written, so an item is not split across two lines.
    if (column + width > dlg_.LineLength()) {
      dlg_.OutLn();
      column = 0;
    }
    column += width;
  }

  void Write(std::span<const CircuitCell> cells, std::size_t from, uint32_t length,
             uint32_t value) {
    written_ = true;
    dlg_.OutLn();
    dlg_.OutText("Circuit nr. ");
    dlg_.OutNumber(count_, 0);
    dlg_.OutText(":");
    dlg_.OutLn();
    std::string text = "n" + std::to_string(cells[from].state);
    dlg_.OutText(text);
    uint32_t column = static_cast<uint32_t>(text.size());
    // The circuit is written against its arcs, from the last cell back to the first. If step 1
    // leads from state 1 to 2 and step 3 back, the line reads n1<-s3--n2<-s1--n1. Decrementing
    // inside the test lets the loop end properly when from is 0.
    for (std::size_t k = cells.size(); k-- > from;) {
      text = "<-s" + std::to_string(ArcFrom(cells[k]).step);
      // The delay printed with a step is that of the state it leaves, the same amount Process
      // added to the length.
      if (delays_) text += ":" + std::to_string(DelayOf(cells[k].state));
      text += "--n" + std::to_string(cells[k].state);
      Wrap(column, static_cast<uint32_t>(text.size()));
      dlg_.OutText(text);
    }
    dlg_.OutLn();
    WriteCounts();
    WriteLivelocked();
    dlg_.OutText(delays_ ? "Cycle time =" : "Circuit length =");
    dlg_.OutNumber(length, 1);
    if (withValues_) {
      dlg_.OutText("    value =");
      dlg_.OutNumber(value, 3);
      dlg_.OutText("   ");
      if (length == 0 && value == 0)
        dlg_.OutText(" undefined efficiency");
      else
        WriteEfficiency(EfficiencyOf(value, length));
    }
    dlg_.OutLn();
  }

  void WriteCounts() {
    dlg_.OutText("Corresponding ");
    dlg_.OutText("step-invariant:");
    dlg_.OutLn();
    uint32_t column = 0;
    const StepStore& steps = ctx_.firing.Steps();
    for (uint32_t step = 1; step < counts_.size(); ++step) {
      Wrap(column, 3);
      dlg_.OutNumber(counts_[step], 3);
      // Besides printing, this adds the transitions of the steps used to the set that
      // AllTransitionsWritten checks after the run.
      if (counts_[step] != 0) NodeSetUnion(writtenTransitions_, steps.StepTransitionSet(step));
    }
    dlg_.OutLn();
  }

  void WriteLivelocked() {
    NodeSet used;
    const StepStore& steps = ctx_.firing.Steps();
    // A transition counts as used if it belongs to any step on the circuit; those left over are
    // the livelocked ones.
    for (uint32_t step = 1; step < counts_.size(); ++step)
      if (counts_[step] != 0) NodeSetUnion(used, steps.StepTransitionSet(step));
    NodeSet livelocked;
    for (uint32_t n : ctx_.firing.Compiled().transitionNumbers)
      if (!NodeSetHas(used, n)) NodeSetIncl(livelocked, n);
    dlg_.OutText("Livelocked transitions:");
    if (livelocked.Empty()) {
      dlg_.OutText(" none");
    } else {
      const NodeWriteOptions how = NodeWriteOptionsFor(s_.options, false);
      NodeSetWriteNodes(dlg_, s_.net, how, livelocked, ctx_.graph.results.transitionColumnWidth, 0);
    }
    dlg_.OutLn();
  }

  void WriteEfficiency(const Efficiency& e) {
    dlg_.OutText(" efficiency =");
    if (e.infinite) {
      dlg_.OutText(" oo");
    } else {
      dlg_.OutNumber(e.scaled / e.scale, 3);
      if (e.scale > 1) {
        const uint32_t fraction = e.scaled % e.scale;
        dlg_.OutText(",");
        // At scale 100 the fraction has two digits: 203 is written as 3,03 only if the whole part
        // were 3, so 203 gives 2 and the padded 03, that is 2,03. At scale 10 one digit is enough.
        if (e.scale == 100 && fraction < 10) dlg_.OutText("0");
        dlg_.OutNumber(fraction, 0);
      }
    }
    dlg_.OutText(".");
  }

  void SummaryLine(uint32_t nr, std::string_view text, uint32_t value) {
    dlg_.OutText("Circuit nr.");
    dlg_.OutNumber(nr, 3);
    dlg_.OutText(text);
    dlg_.OutNumber(value, 1);
    dlg_.OutText(".");
    dlg_.OutLn();
  }

  void EfficiencyLine(uint32_t nr, std::string_view text, const Efficiency& e) {
    dlg_.OutText("Circuit nr.");
    dlg_.OutNumber(nr, 3);
    dlg_.OutText(text);
    WriteEfficiency(e);
    dlg_.OutLn();
  }

  void Summary() {
    // Circuits may have been counted without being written, for example when none contains the
    // chosen state; the extremes are then not reported.
    if (count_ == 0 || !written_) {
      Line("no selected circuits found");
      return;
    }
    CircuitFlags f = FlagsOf(s_.options);
    const std::string unit = delays_ ? "cycle time =" : "length =";
    if (f.B()) SummaryLine(x_.minLengthNr, " has minimal " + unit, x_.minLength);
    if (f.C()) SummaryLine(x_.maxLengthNr, " has maximal " + unit, x_.maxLength);
    // minValue is still Infinite if no value was recorded, for example when each sum overflowed;
    // there is then no extreme to name.
    if (withValues_ && x_.minValue != Infinite) {
      if (x_.minValue == x_.maxValue) {
        dlg_.OutText("All circuits have value =");
        dlg_.OutNumber(x_.minValue, 1);
        Line(".");
      } else {
        if (f.D()) SummaryLine(x_.minValueNr, " has minimal value =", x_.minValue);
        if (f.E()) SummaryLine(x_.maxValueNr, " has maximal value =", x_.maxValue);
      }
      if (f.G()) EfficiencyLine(x_.leastNr, " has minimal", x_.least);
      if (f.F()) EfficiencyLine(x_.bestNr, " has maximal", x_.best);
    }
  }

  GraphAnalysisContext& ctx_;
  Session& s_;
  Dialogue& dlg_;
  const GraphStore& store_;
  bool delays_;
  bool withValues_ = false;
  std::vector<uint32_t> counts_;  // per step, of the circuit at hand
  std::vector<uint32_t> stepValues_;
  Extremes x_;
  uint32_t count_ = 0;
  bool written_ = false;
  NodeSet writtenTransitions_;
};

}  // namespace

void ComputeCircuits(GraphAnalysisContext& ctx) {
  Dialogue& dlg = ctx.session.dlg;
  dlg.OutText("Computation of the circuits");
  // The check comes before any question, since CircuitRun holds a counter per step and prints one
  // for each step of every written circuit.
  if (ctx.firing.Steps().StepCount() >= StepLimit) {
    dlg.OutText(" is not possible.");
    dlg.OutLn();
    return;
  }
  dlg.OutLn();
  bool allWritten = false;
  do {
    // The question is put only for a graph with times; otherwise the length is the number of arcs.
    const bool delays = ctx.graph.store.Timed() && dlg.AskYesNo("Count time delays");
    CircuitOptions(ctx, delays).Dialogue();
    const bool separate = dlg.AskYesNo("Write the circuits to a separate file");
    // The code is below AskNot, so the file name is asked for. If the session report is the
    // current output, it is closed for this.
    if (separate) dlg.OpenCategoryFile(false, true, CatCircuits);
    try {
      CircuitRun run(ctx, delays);
      run.Run();
      // Each run starts with an empty set, so one round alone must have written circuits covering
      // all transitions; partial covers from several rounds are not added up.
      allWritten = allWritten || run.AllTransitionsWritten();
    } catch (const std::bad_alloc&) {
      dlg.OutText("Sorry, not enough space.");
      dlg.OutLn();
    }
    // This stands after the catch so that the circuits file is closed and the session report
    // reopened even when memory ran out.
    if (separate) dlg.CloseFiles(false, true);
  } while (dlg.AskYesNo("Once more"));
  // Only a positive result is recorded: a round with a narrow selection or an interruption proves
  // nothing against the property.
  if (allWritten)
    ctx.session.properties.SetProperty(dlg, ctx.session.options, prop::CoveredByTInvariants, 'Y');
}

}  // namespace tirm
