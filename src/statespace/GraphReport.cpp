// The report after the construction and the properties it establishes.

#include "statespace/GraphReport.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "Session.h"
#include "firing/StepRule.h"
#include "net/Net.h"
#include "net/NodeContainers.h"
#include "netio/NodeValues.h"
#include "statespace/PropertyTable.h"
#include "statespace/ReachabilityGraph.h"

namespace tirm {

// Turns the results of a finished or broken-off construction into a printed report and into
// property settings. WriteGraphReport bundles everything in a ReportContext and passes it through
// the steps in a fixed order: statistics, fired transitions, column widths, tables and state
// lists, conclusions. The later steps read the fired transitions and the widths that earlier ones
// stored. What was found is recorded at once, while properties that rest on having seen the whole
// graph wait for WriteConclusions.
uint32_t ColumnWidth(uint32_t value) {
  return Dialogue::NumberWidth(value);
}

namespace {

// Holds references only, so it must not outlive the call that builds it. Since r refers to the
// graph's own results, the column widths written through it stay there after the report.
struct ReportContext {
  Session& session;
  FiringContext& firing;
  ComputedGraph& graph;
  Dialogue& dlg;
  const NetOptions& options;
  const CompiledNet& net;
  GraphResults& r;

  void Line(const std::string& text) {
    dlg.OutText(text);
    dlg.OutLn();
  }
  void Set(int entry, char value) { session.properties.SetProperty(dlg, options, entry, value); }
  // A bad state counts as well, because the search stores it without steps and does not explore
  // beyond it.
  bool Incomplete() const {
    return r.memoryExhausted || r.interruptedOrCut || r.unboundedFound || r.badCount > 0;
  }
};

// The label and the number, with one blank between unless the label ends
// with blanks itself.
void LabelledNumber(Dialogue& dlg, std::string_view label, uint32_t value) {
  dlg.OutText(label);
  if (label.ends_with(' '))
    dlg.OutNumberFit(value, 1);
  else
    dlg.OutNumber(value, 1);
}

void WriteStatistics(ReportContext& c) {
  Dialogue& dlg = c.dlg;
  GraphStore& store = c.graph.store;
  if (c.r.initialDead) {
    c.Line("The initial state is dead!");
    // Set here because WriteGraphReport skips WriteDeadAndBad when the initial state is dead.
    c.Set(prop::DeadStates, 'Y');
    return;
  }
  dlg.CounterSet(store.StateCount());
  dlg.OutText("States generated:");
  dlg.CounterOut();
  dlg.OutLn();
  if (store.Timed()) {
    LabelledNumber(dlg, "Markings:", store.MarkingCount());
    LabelledNumber(dlg, "     Clock positions:", store.ClockCount());
    dlg.OutLn();
  }
  LabelledNumber(dlg, "Arcs generated:  ", store.ArcCount());
  dlg.OutLn();
  LabelledNumber(dlg, "Steps generated: ", c.firing.Steps().StepCount());
  dlg.OutLn();
}

// Place numbers and capacities share one column, so the larger decides: with place numbers up to
// 35 and a capacity of 120 the width is 4, three digits and one more. Must run before the tables
// and node lists, which take their widths from the results.
void ComputeWidths(ReportContext& c) {
  const std::span<const uint32_t> caps = c.graph.store.Capacities();
  uint32_t largest = 2;
  for (uint32_t cap : caps) largest = std::max(largest, cap);
  for (uint32_t p : c.net.placeNumbers) largest = std::max(largest, p);
  c.r.placeColumnWidth = ColumnWidth(largest);
  uint32_t largestTransition = 0;
  for (uint32_t t : c.net.transitionNumbers) largestTransition = std::max(largestTransition, t);
  c.r.transitionColumnWidth = ColumnWidth(largestTransition);
}

// The node table of the places with the row of values (dense), in the place
// column width.
void WritePlaceTable(ReportContext& c, const char* title, const char* rowTitle,
                     std::span<const uint32_t> values) {
  std::vector<uint32_t> byNumber;
  for (std::size_t k = 0; k < values.size(); ++k) {
    const uint32_t number = c.net.placeNumbers[k];
    // Spreads the dense values over the node numbers, with 0 in the gaps: places 2 and 5 with
    // values 1 and 3 give 0 0 1 0 0 3. There must not be more values than place numbers.
    if (byNumber.size() <= number) byNumber.resize(number + 1, 0);
    byNumber[number] = values[k];
  }
  const uint32_t width = c.r.placeColumnWidth;
  const uint32_t perLine =
      WriteNodeTableHeader(c.dlg, c.session.net, c.options, title, "     ", width, true);
  // The row takes perLine from the header, so that both break at the same places.
  WriteNodeTableRow(c.dlg, c.session.net, c.options, rowTitle, "    :", width, byNumber, 'V', true,
                    0, 0, perLine);
  c.dlg.OutLn();
}

// Places or transitions by number (with names and colours as the name
// options say), then a line end.
template <typename Numbers>
void WriteNodes(ReportContext& c, bool places, const Numbers& numbers, uint32_t width) {
  NodeSet set;
  for (uint32_t n : numbers) NodeSetIncl(set, n);
  const NodeWriteOptions how = NodeWriteOptionsFor(c.options, places);
  NodeSetWriteNodes(c.dlg, c.session.net, how, set, width, 0);
  c.dlg.OutLn();
}

void WriteUnboundedness(ReportContext& c) {
  Dialogue& dlg = c.dlg;
  dlg.OutText("State nr.");
  dlg.OutNumber(c.r.coveringState, 2);
  dlg.OutText(" covers state nr.");
  dlg.OutNumber(c.r.coveredState, 2);
  dlg.OutLn();
  dlg.OutText(std::string("At least the following place") +
              (c.options.Coloured() ? " colours" : "s") + " are unbounded:");
  WriteNodes(c, true, c.r.unboundedPlaces, c.r.placeColumnWidth);
  c.Set(prop::Bounded, 'N');
}

// A refusal suppresses only the list; the callers still write the number of states.
void WriteStateSet(ReportContext& c, const char* question, const char* heading,
                   const std::vector<StateNumber>& states) {
  if (!c.dlg.AskYesNo(question)) return;
  c.dlg.OutText(heading);
  NodeSet set;
  for (StateNumber s : states) NodeSetIncl(set, s);
  NodeSetWrite(c.dlg, set, 0, 4);
  c.dlg.OutLn();
}

void WriteDeadAndBad(ReportContext& c) {
  Dialogue& dlg = c.dlg;
  // Finding no dead state is not reported here, since it proves something only for a complete
  // graph; WriteConclusions settles that.
  if (c.r.deadCount > 0) {
    WriteStateSet(c, "Write the state numbers of the dead states",
                  "Dead states:", c.graph.store.DeadStates());
    LabelledNumber(dlg, "Number of dead states found:", c.r.deadCount);
    dlg.OutLn();
    c.Set(prop::DeadStates, 'Y');
  }
  if (c.r.badCount > 0) {
    c.Line("Bad state found.");
    WriteStateSet(c, "Write the state numbers of the bad states", "Bad states:", c.r.badStates);
    LabelledNumber(dlg, "Number of bad states found:", c.r.badCount);
    dlg.OutLn();
    c.Set(prop::BadStates, 'Y');
  } else if (c.options.useBadPredicate) {
    c.Line("No bad states found.");
    c.Set(prop::BadStates, 'N');
  }
}

// Compares counts only, so the fired list must hold distinct transitions of this net, and
// SetFiredTransitions must have been called before.
bool AllFired(ReportContext& c) {
  return c.graph.store.FiredTransitions().size() == c.net.transitionNumbers.size();
}

// The transitions that no stored step contains (minus, with symmetries,
// those equivalent to fired ones).
std::vector<uint32_t> UnfiredTransitions(ReportContext& c) {
  const std::vector<uint16_t>& fired = c.graph.store.FiredTransitions();
  std::vector<uint16_t> equivalent;
  if (c.options.symmetricalReduction && c.graph.reductions.equivalentToFired)
    equivalent = c.graph.reductions.equivalentToFired(fired);
  std::vector<uint32_t> unfired;
  for (uint32_t t : c.net.transitionNumbers)
    if (!std::binary_search(fired.begin(), fired.end(), t) &&
        std::find(equivalent.begin(), equivalent.end(), t) == equivalent.end())
      unfired.push_back(t);
  return unfired;
}

// Chooses the strongest wording that the reductions allow. A stubborn reduction leaves out steps,
// so a transition missing from its graph need not be dead. With symmetries, deadness is claimed
// only if the initial marking is symmetric and the stubborn reduction is off. Thus symmetrical and
// stubborn reduction together always give "have no fired equivalent transition", and the property
// stays unset.
void WriteUnfired(ReportContext& c, const std::vector<uint32_t>& unfired) {
  Dialogue& dlg = c.dlg;
  const bool symmetric = c.options.symmetricalReduction;
  const bool initialSymmetric =
      symmetric && c.graph.reductions.initialSymmetric && c.graph.reductions.initialSymmetric();
  std::string text =
      std::string("The following transition") + (c.options.Coloured() ? ".colours" : "s");
  bool dead = false;
  if (symmetric && !(initialSymmetric && !c.options.stubbornReduction)) {
    text += " have no fired equivalent transition:";
  } else if (!symmetric && c.options.stubbornReduction) {
    text += " have not been fired:";
  } else {
    text += " are dead at the initial marking:";
    dead = true;
  }
  dlg.OutText(text);
  WriteNodes(c, false, unfired, c.r.transitionColumnWidth);
  if (dead) c.Set(prop::DeadTransitions, 'Y');
}

void WriteConclusions(ReportContext& c) {
  // An incomplete graph cannot show that something is absent, so no property is set from here on.
  if (c.Incomplete()) {
    c.Line("The computed graph is not complete.");
    return;
  }
  // This holds under the stubborn reduction too, which preserves dead states; boundedness and
  // safety below are concluded only without it.
  if (c.r.deadCount == 0) c.Set(prop::DeadStates, 'N');
  if (!c.options.stubbornReduction) {
    c.Set(prop::Bounded, 'Y');
    if (c.options.useBadPredicate) c.Set(prop::BadStates, 'N');
    const auto caps = c.graph.store.Capacities();
    // Capacities 1, 1, 0 give 'Y'; a single 2 gives 'N'.
    const bool safe = std::all_of(caps.begin(), caps.end(), [](uint32_t x) { return x <= 1; });
    c.Set(prop::Safe, safe ? 'Y' : 'N');
  }
  if (AllFired(c)) {
    c.Set(prop::DeadTransitions, 'N');
    return;
  }
  const std::vector<uint32_t> unfired = UnfiredTransitions(c);
  const bool symmetric = c.options.symmetricalReduction;
  const bool initialSymmetric =
      symmetric && c.graph.reductions.initialSymmetric && c.graph.reductions.initialSymmetric();
  if (!unfired.empty())
    WriteUnfired(c, unfired);
  else if (!symmetric || initialSymmetric)
    c.Set(prop::DeadTransitions, 'N');
  else
    c.Line("No transition without fired equivalent transition.");
}

}  // namespace

void WriteGraphReport(Session& session, FiringContext& firing, ComputedGraph& graph) {
  ReportContext c{session,           firing,       graph, session.dlg, session.options,
                  firing.Compiled(), graph.results};
  WriteStatistics(c);
  // Has to come before AllFired and UnfiredTransitions, which read this list from the store.
  graph.store.SetFiredTransitions(TransitionsInSteps(firing));
  ComputeWidths(c);
  if (!c.r.initialDead) {
    c.dlg.OutText(std::string("Capacities needed") + (c.Incomplete() ? " so far" : "") + ":");
    WritePlaceTable(c, "Place", " Cap", graph.store.Capacities());
    if (c.r.unboundedFound) WriteUnboundedness(c);
    WriteDeadAndBad(c);
    // A firing once seen is proof even in an incomplete graph, for which WriteConclusions returns
    // before it looks at the transitions.
    if (AllFired(c)) c.Set(prop::DeadTransitions, 'N');
  }
  WriteConclusions(c);
}

}  // namespace tirm
