// Converting a set of states into a predicate, and showing result files.
#include <algorithm>
#include <new>
#include <string_view>

#include "statespace/GraphMenu.h"

namespace tirm {

namespace {

// Lets the user pick a set of states of a computed graph and writes them as a predicate, and shows
// result files on the current output. For the conversion, a menu key selects a routine that
// returns state numbers; each state is then loaded and its places become one conjunction, while an
// empty list ends the command with nothing written. For the result files, a key is looked up in a
// table of categories, and the copying routine relies on its caller to open the input file before
// and close it after.
char ReadUpperKey(Dialogue& dlg) {
  char key = UpperLetter(static_cast<char>(dlg.ReadKey()));
  if (static_cast<unsigned char>(key) >= ' ') dlg.TermChar(key);
  dlg.TermLn();
  return key;
}

std::vector<uint32_t> AllStates(const GraphListingAccess& graph) {
  std::vector<uint32_t> states(graph.StateCount());
  // States are numbered from 1, so a graph of 3 states gives 1, 2, 3.
  for (uint32_t i = 0; i < states.size(); ++i) states[i] = i + 1;
  return states;
}

// "State nr: " until Q; valid numbers are collected, sorted and unique.
std::vector<uint32_t> AskStateNumbers(Dialogue& dlg, uint32_t count) {
  std::vector<uint32_t> states;
  dlg.TermText("Please, give the state numbers:", true);
  for (;;) {
    dlg.TermText("State nr: ");
    Dialogue::Number n = dlg.ReadNumber();
    // With 10 states, 0 and 11 are both refused with the message below, and the prompt comes
    // again.
    if (n.ok && n.value >= 1 && n.value <= count) {
      states.push_back(n.value);
      dlg.TermLn();
      continue;
    }
    // Q counts only when no number was read; other failed entries get the message and a new
    // prompt.
    if (!n.ok && UpperLetter(n.terminator) == 'Q') break;
    dlg.TermText(" not found", true);
  }
  // unique drops only neighbouring duplicates, hence the sort first: 5, 2, 5 becomes 2, 5.
  std::sort(states.begin(), states.end());
  states.erase(std::unique(states.begin(), states.end()), states.end());
  return states;
}

std::vector<uint32_t> AskTransitionList(GraphListingAccess& graph) {
  std::vector<uint32_t> transitions;
  for (;;) {
    std::vector<uint32_t> given = graph.AskTransitions();
    // An empty answer ends the input; until then each answer adds to the list.
    if (given.empty()) break;
    transitions.insert(transitions.end(), given.begin(), given.end());
  }
  // StepSelected searches this list with std::includes, which needs ascending order. Duplicates
  // must go too: 4, 4 would look like two transitions and ask a step to hold 4 twice.
  std::sort(transitions.begin(), transitions.end());
  transitions.erase(std::unique(transitions.begin(), transitions.end()), transitions.end());
  return transitions;
}

// With together, the step must contain all the transitions, otherwise one is enough. Step 2, 5, 7
// against 5, 9 fails the first test and passes the second. Both lists must be ascending.
bool StepSelected(const std::vector<uint32_t>& step, const std::vector<uint32_t>& transitions,
                  bool together) {
  if (together)
    return std::includes(step.begin(), step.end(), transitions.begin(), transitions.end());
  for (uint32_t t : transitions)
    if (std::binary_search(step.begin(), step.end(), t)) return true;
  return false;
}

std::vector<uint32_t> StatesWithSelectedSteps(const GraphListingAccess& graph,
                                              const std::vector<bool>& selected) {
  std::vector<uint32_t> states;
  uint32_t count = graph.StateCount();
  for (uint32_t s = 1; s <= count; ++s) {
    uint32_t arcs = graph.ArcCountOf(s);
    for (uint32_t k = 0; k < arcs; ++k) {
      uint32_t step = graph.ArcOf(s, k).step;
      // A step number beyond the vector counts as not selected instead of being read out of range.
      if (step < selected.size() && selected[step]) {
        states.push_back(s);
        // One matching arc is enough; going on could enter the same state twice.
        break;
      }
    }
  }
  return states;
}

// The selected steps, indexed by StepNumber; empty when none is selected.
std::vector<bool> SelectSteps(const GraphListingAccess& graph,
                              const std::vector<uint32_t>& transitions, bool together) {
  uint32_t steps = graph.StepCount();
  // Steps count from 1, so one extra slot is needed and slot 0 stays false.
  std::vector<bool> selected(steps + 1, false);
  bool any = false;
  for (uint32_t n = 1; n <= steps; ++n) {
    if (StepSelected(graph.StepTransitions(n), transitions, together)) selected[n] = any = true;
  }
  // The vector has at least one slot even without a match, so it must be cleared for the caller's
  // empty() test to work.
  if (!any) selected.clear();
  return selected;
}

std::vector<uint32_t> AskFiringStates(Dialogue& dlg, GraphListingAccess& graph) {
  dlg.TermText("Please, give the transitions", true);
  std::vector<uint32_t> transitions = AskTransitionList(graph);
  if (transitions.empty()) return {};
  // For a single transition both readings select the same steps, so the question is left out.
  bool together = transitions.size() > 1 && dlg.AskYesNo("All transitions to be fired together");
  std::vector<bool> selected = SelectSteps(graph, transitions, together);
  if (selected.empty()) {
    dlg.OutText("No corresponding steps found.");
    dlg.OutLn();
    return {};
  }
  return StatesWithSelectedSteps(graph, selected);
}

std::vector<uint32_t> ChooseStates(Dialogue& dlg, GraphListingAccess& graph) {
  bool dead = !graph.DeadStates().empty();
  dlg.TermText("Do You want to convert the set of all", true);
  dlg.TermText("     computed states .................................A", true);
  if (dead) dlg.TermText("     dead states .....................................D", true);
  dlg.TermText("     states where a set of transitions is fireable ...T", true);
  dlg.TermText("     states with numbers to be given .................N", true);
  dlg.TermText("convert> ");
  switch (ReadUpperKey(dlg)) {
    case 'A':
      return AllStates(graph);
    case 'D':
      // D can be typed even when the menu does not offer it; the empty list then converts nothing.
      return dead ? graph.DeadStates() : std::vector<uint32_t>{};
    case 'N':
      return AskStateNumbers(dlg, graph.StateCount());
    case 'T':
      return AskFiringStates(dlg, graph);
    default:
      return {};
  }
}

}  // namespace

void ConvertStatesToPredicate(Dialogue& dlg, const NetOptions& options, GraphListingAccess& graph) {
  std::vector<uint32_t> states = ChooseStates(dlg, graph);
  if (states.empty()) return;
  bool written = false;
  try {
    std::vector<StateConjunction> conjunctions(states.size());
    // Built from the highest state down; held in ascending state order.
    for (std::size_t i = states.size(); i-- > 0;) {
      // PlaceLoads takes no state number, so the state has to be loaded before its places are
      // read.
      graph.LoadState(states[i]);
      conjunctions[i].state = states[i];
      conjunctions[i].places = graph.PlaceLoads();
      // Without arc times the clocks are set to 0, so no clock value reaches the predicate.
      if (!options.arcTimed)
        for (PlaceLoad& p : conjunctions[i].places) p.clock = 0;
    }
    // A false result ends in the same memory message as an allocation failure caught below.
    written = graph.WriteStatePredicate(conjunctions);
  } catch (const std::bad_alloc&) {
    written = false;
  }
  if (written) return;
  dlg.OutText("|");
  dlg.OutLn();
  dlg.TermLn();
  dlg.TermText("Memory exhausted!", true);
}

// ---------------------------------------------------------------------------
// Result files

namespace {

struct ResultFileKind {
  char key;
  uint32_t category;
};

// The keys match the menu lines of InspectResultFile, and the first match wins, so a new entry
// needs its own key and menu line. Q and R are tested before the table and cannot be used here.
constexpr ResultFileKind ResultFiles[] = {
    {'P', CatProof},  {'C', CatCircuits}, {'L', CatSteps}, {'G', CatGraph},
    {'S', CatStates}, {'A', CatArcs},     {'T', CatTrace}, {'F', CatResults},
};

// Copies the input file line by line to the current output, paging on and
// batch replay suspended, until its end or an interrupt at a line end.
void CopyInputFile(Dialogue& dlg) {
  // Kept so that the caller's batch mode can be put back after the copy; paging is simply switched
  // off.
  bool batch = dlg.BatchMode();
  dlg.SetBatchMode(false);
  dlg.SetPaging(true);
  bool lineOpen = false;  // characters of the current line were copied
  for (;;) {
    char c = dlg.ReadChar();
    // A zero character marks the end of the input.
    if (c == 0) {
      // The last line keeps its end even when the file has none.
      if (lineOpen) dlg.OutLn();
      break;
    }
    if (c == EOL) {
      dlg.OutLn();
      lineOpen = false;
      // Tested only after a finished line, so an interrupt never leaves a partial line in the
      // output.
      if (dlg.UserInterrupt()) break;
      continue;
    }
    dlg.OutChar(c);
    lineOpen = true;
  }
  dlg.SetPaging(false);
  dlg.SetBatchMode(batch);
}

void ShowResultFile(Dialogue& dlg, uint32_t category) {
  // Without an open input file there is nothing to copy, and the closing is skipped as well.
  if ((dlg.OpenCategoryFile(true, false, category) & InputFileOpen) == 0) return;
  CopyInputFile(dlg);
  dlg.CloseFiles(true, false);
  dlg.TermLn();
}

}  // namespace

void ShowSessionReportFile(Dialogue& dlg) {
  dlg.CloseFiles(false, true);
  if ((dlg.OpenCategoryFile(true, false, CatSessionReport + AskNot) & InputFileOpen) != 0)
    CopyInputFile(dlg);
  // Runs whether or not the report could be opened, unlike the closing in ShowResultFile.
  dlg.CloseFiles(true, true);
  dlg.TermLn();
}

void InspectResultFile(Dialogue& dlg, GraphListingAccess& graph) {
  dlg.TermText("     See the session report ......R", true);
  dlg.TermText("     See a proof .................P", true);
  dlg.TermText("     See a circuits list .........C", true);
  dlg.TermText("     See a step list .............L", true);
  dlg.TermText("     See a graph listing .........G", true);
  dlg.TermText("     See a states list ...........S", true);
  dlg.TermText("     See a list of arcs ..........A", true);
  dlg.TermText("     See a trace .................T", true);
  dlg.TermText("     See a result file ...........F", true);
  dlg.TermText("choice> ");
  // An unknown key is neither echoed nor answered; the loop just waits for the next one.
  for (;;) {
    char key = UpperLetter(static_cast<char>(dlg.ReadKey()));
    if (key == 'Q') {
      dlg.TermChar(key);
      dlg.TermLn();
      return;
    }
    if (key == 'R') {
      dlg.TermChar(key);
      dlg.TermLn();
      graph.ShowSessionReport();
      return;
    }
    for (const ResultFileKind& kind : ResultFiles) {
      if (kind.key != key) continue;
      dlg.TermChar(key);
      dlg.TermLn();
      ShowResultFile(dlg, kind.category);
      return;
    }
  }
}

}  // namespace tirm
