// Listings of the computed graph: states, arcs, traces and the step list.
#include <algorithm>
#include <new>
#include <optional>
#include <string>
#include <unordered_map>

#include "statespace/GraphMenu.h"

namespace tirm {

namespace {

// Turns a computed graph into text through GraphListingAccess, and finds what to list: a
// depth-first path from state 1, the predecessors of a state, or the states that meet a predicate.
// WriteListing packs the user's choices into a ListingWriter, which decides from the listing mode
// what to print for a state. The access object holds one loaded state at a time, so LoadState has
// to come before a place table is written or a predicate evaluated. States are numbered from 1,
// and an arc target of 0 means not computed.
constexpr uint32_t NoDelay = Infinite32;

// Mode B is in this group and in OfASet: it lists chosen states together with their arcs.
bool WithArcs(ListingMode mode) {
  return mode == ListingMode::G || mode == ListingMode::A || mode == ListingMode::B;
}

bool OfASet(ListingMode mode) {
  return mode == ListingMode::M || mode == ListingMode::B;
}

// S, M and B share the states category, B even though it also writes arcs.
uint32_t CategoryOfListing(ListingMode mode) {
  if (mode == ListingMode::G) return CatGraph;
  if (mode == ListingMode::A) return CatArcs;
  return CatStates;
}

// Transition number -> (coloured transition, colour), for arc labels of
// coloured nets.
using ColourTable = std::unordered_map<uint32_t, TransitionColour>;

void WriteDelay(Dialogue& dlg, uint32_t delay) {
  if (delay == NoDelay)
    dlg.OutText("oo");
  else
    dlg.OutNumber(delay, 0);
}

// A separate output file (or the terminal) chosen for one listing; the
// session report is the current output again however the listing ends.
class SeparateOutput {
 public:
  // Construction opens the output, so callers hold the object in an optional and create it only
  // after the user has agreed to a separate file.
  SeparateOutput(Dialogue& dlg, uint32_t category)
      : dlg_(dlg), opened_(dlg.OpenCategoryFile(false, true, category)) {}
  // A copy would close the output a second time when it is destroyed.
  SeparateOutput(const SeparateOutput&) = delete;
  SeparateOutput& operator=(const SeparateOutput&) = delete;
  // Runs on early returns and exceptions too, and also when the terminal was chosen instead of a
  // file.
  ~SeparateOutput() { dlg_.CloseFiles(false, true); }
  bool ToFile() const { return (opened_ & OutputFileOpen) != 0; }

 private:
  Dialogue& dlg_;
  uint32_t opened_;
};

// The vector must be ascending for the binary search; the dead and bad state lists are.
bool Contains(const std::vector<uint32_t>& sorted, uint32_t n) {
  return std::binary_search(sorted.begin(), sorted.end(), n);
}

// Everything one listing needs to write a state.
struct ListingWriter {
  Dialogue& dlg;
  const NetOptions& options;
  GraphListingAccess& graph;
  ListingMode mode;
  const ColourTable& colours;
  uint32_t placeWidth;
  // The transitions of each step met so far, by StepNumber, so that a long
  // listing asks the step store once per step and not once per arc.
  mutable std::vector<std::vector<uint32_t>> stepCache;
  // A flag of its own is needed because an empty transition list can be a valid cached answer.
  mutable std::vector<bool> stepCached;

  // The returned reference holds only until a call with a larger step number, because growing the
  // cache may move its elements. WriteArc finishes with one step before it asks for the next.
  const std::vector<uint32_t>& TransitionsOf(uint32_t step) const {
    if (step >= stepCache.size()) {
      // Step 7 on an empty cache makes slots 0 to 7, so the step number is the index.
      stepCache.resize(step + 1);
      stepCached.resize(step + 1, false);
    }
    if (!stepCached[step]) {
      stepCache[step] = graph.StepTransitions(step);
      stepCached[step] = true;
    }
    return stepCache[step];
  }

  void WriteTransition(uint32_t t) const {
    dlg.OutText("t");
    auto found = colours.find(t);
    // Falls back to the plain number when the net is not coloured, the transition is not in the
    // table, or its coloured transition is 0. Otherwise coloured transition 3 with colour 2 is
    // written as "t3;c2".
    if (!options.Coloured() || found == colours.end() || found->second.coloured == 0) {
      dlg.OutNumber(t, 0);
      return;
    }
    dlg.OutNumber(found->second.coloured, 0);
    dlg.OutText(";c");
    dlg.OutNumber(found->second.colour, 0);
  }

  void WriteArc(uint32_t state, const GraphArc& arc) const {
    dlg.OutText("==");
    if (options.arcTimed) {
      // The delay belongs to the source state, so all arcs of one state show the same value.
      WriteDelay(dlg, graph.DelayOf(state));
      dlg.OutText(":");
    }
    dlg.OutText("{");
    bool first = true;
    for (uint32_t t : TransitionsOf(arc.step)) {
      if (!first) dlg.OutText(",");
      first = false;
      WriteTransition(t);
    }
    dlg.OutText("}");
    dlg.OutText("=> ");
    if (arc.target == 0) {
      dlg.OutText("not computed");
    } else {
      dlg.OutText("s");
      dlg.OutNumber(arc.target, 0);
    }
    dlg.OutLn();
  }

  void WriteArcs(uint32_t state) const {
    uint32_t count = graph.ArcCountOf(state);
    if (count == 0) {
      // Dead is tested before bad, so a state in both lists is reported as dead.
      if (Contains(graph.DeadStates(), state))
        dlg.OutText("dead state");
      else if (Contains(graph.BadStates(), state))
        dlg.OutText("bad state");
      else
        dlg.OutText("no outgoing arcs found.");
      dlg.OutLn();
      return;
    }
    for (uint32_t k = 0; k < count; ++k) WriteArc(state, graph.ArcOf(state, k));
  }

  void WriteState(uint32_t state) const {
    WriteStateHead(dlg, options, graph, state);
    if (mode != ListingMode::A) {
      // The table shows whichever state was loaded last, so this call has to come first. Mode A
      // writes no table and skips the loading.
      graph.LoadState(state);
      graph.WritePlaceTable(placeWidth, options.arcTimed);
    }
    dlg.OutLn();
    if (WithArcs(mode)) WriteArcs(state);
  }

  static void WriteStateHead(Dialogue& dlg, const NetOptions& options,
                             const GraphListingAccess& graph, uint32_t state) {
    dlg.OutText("State nr.");
    dlg.OutNumber(state, 5);
    if (!options.arcTimed) return;
    dlg.OutText("     Marking nr.");
    dlg.OutNumber(graph.MarkingNumberOf(state), 5);
    dlg.OutText("     Clocks nr.");
    dlg.OutNumber(graph.ClockNumberOf(state), 5);
    uint32_t delay = graph.DelayOf(state);
    // A missing delay is left out here, while WriteArc writes it as "oo".
    if (delay != NoDelay) {
      dlg.OutText("     Delay =");
      dlg.OutNumber(delay, 5);
    }
  }
};

// "State nr.> " until Q: a number lists that state, the line end alone lists
// state 1.
void ListSelectedStates(const ListingWriter& writer) {
  Dialogue& dlg = writer.dlg;
  uint32_t count = writer.graph.StateCount();
  for (;;) {
    dlg.TermText("State nr.> ");
    Dialogue::Number n = dlg.ReadNumber();
    if (n.ok) {
      if (n.value >= 1 && n.value <= count)
        writer.WriteState(n.value);
      else
        dlg.TermText(" not found");
      continue;
    }
    if (UpperLetter(n.terminator) == 'Q') return;
    // In an empty graph the line end alone falls through to " not found", as there is no state 1
    // to show.
    if (n.terminator == EOL && count >= 1) {
      writer.WriteState(1);
      continue;
    }
    dlg.TermText(" not found", true);
  }
}

void ListAllStates(const ListingWriter& writer, const std::vector<uint32_t>& set, bool toFile) {
  Dialogue& dlg = writer.dlg;
  // The running counter goes to the terminal only when the listing itself goes to a file;
  // otherwise the two would mix.
  if (toFile) {
    dlg.TermText("State nr.");
    dlg.CounterClear();
  }
  dlg.OutLn();
  uint32_t count = writer.graph.StateCount();
  // The set and the loop both ascend, so one position that moves forward is enough. With the set
  // {2, 5} and 6 states, 2 and 5 are written, and at state 6 the position passes the end and the
  // loop stops. A duplicate in the set is written once.
  std::size_t next = 0;  // position in the set
  for (uint32_t state = 1; state <= count; ++state) {
    if (dlg.UserInterrupt()) break;
    if (toFile) dlg.CounterTick(true);
    if (OfASet(writer.mode)) {
      while (next < set.size() && set[next] < state) ++next;
      if (next == set.size()) break;
      if (set[next] != state) continue;
    }
    writer.WriteState(state);
  }
}

bool BuildColourTable(Dialogue& dlg, const NetOptions& options, const GraphListingAccess& graph,
                      ListingMode mode, ColourTable& table) {
  // Colours appear only in arc labels, so other listings go on with an empty table.
  if (!options.Coloured() || !WithArcs(mode)) return true;
  try {
    for (const TransitionColour& tc : graph.TransitionColours()) table[tc.transition] = tc;
  } catch (const std::bad_alloc&) {
    // Gives back the memory of the half-filled table before the message is written.
    ColourTable().swap(table);
    dlg.OutText("Sorry, no space!");
    dlg.OutLn();
    return false;
  }
  return true;
}

}  // namespace

void WriteListing(Dialogue& dlg, const NetOptions& options, GraphListingAccess& graph,
                  ListingMode mode, const std::vector<uint32_t>& states) {
  ColourTable colours;
  if (!BuildColourTable(dlg, options, graph, mode, colours)) return;
  std::optional<SeparateOutput> separate;
  if (dlg.AskYesNo("Write to a separate file")) separate.emplace(dlg, CategoryOfListing(mode));
  // The writer keeps references to the colour table and the dialogue, so both must outlive it. The
  // two empty braces are its step caches.
  ListingWriter writer{dlg, options, graph, mode, colours, graph.PlaceColumnWidth(), {}, {}};
  // Modes M and B skip this question because their set is already the selection.
  if (!OfASet(mode) && dlg.AskYesNo("Select source states"))
    ListSelectedStates(writer);
  else
    ListAllStates(writer, states, separate && separate->ToFile());
  dlg.TermLn();
}

// ---------------------------------------------------------------------------
// Traces

std::vector<uint32_t> FindTracePath(const GraphListingAccess& graph, uint32_t target) {
  uint32_t count = graph.StateCount();
  if (count == 0) return {};
  // Target 0 is treated like target 1: the path is state 1 alone.
  if (target <= 1) return {1};
  if (target > count) return {};
  std::vector<bool> visited(count + 1, false);
  // The path and, for each state on it, the next of its arcs to try.
  std::vector<uint32_t> path{1};
  // Path and cursor grow and shrink together and replace recursion, so a long path uses heap
  // memory and not the call stack.
  std::vector<uint32_t> cursor{0};
  visited[1] = true;
  while (!path.empty()) {
    uint32_t state = path.back();
    uint32_t& k = cursor.back();
    // All arcs of this state have been tried, so the search steps back. The state stays marked as
    // visited, because trying it again could not reach the target either.
    if (k >= graph.ArcCountOf(state)) {
      path.pop_back();
      cursor.pop_back();
      continue;
    }
    // The cursor is advanced before the push_back below, which may move the vector and leave k
    // dangling.
    uint32_t next = graph.ArcOf(state, k++).target;
    // Skipping visited states makes the search end on cycles. The path need not be the shortest:
    // with arcs 1 to 2, 1 to 3 and 2 to 3, in that order, target 3 gives 1, 2, 3.
    if (next == 0 || next > count || visited[next]) continue;
    visited[next] = true;
    path.push_back(next);
    cursor.push_back(0);
    if (next == target) return path;
  }
  return {};
}

namespace {

// The step of the first arc from one state to the next.
uint32_t StepBetween(const GraphListingAccess& graph, uint32_t from, uint32_t to) {
  uint32_t count = graph.ArcCountOf(from);
  for (uint32_t k = 0; k < count; ++k) {
    GraphArc arc = graph.ArcOf(from, k);
    // With parallel arcs the first one wins, which is also the arc FindTracePath followed.
    if (arc.target == to) return arc.step;
  }
  return 0;
}

void WriteTraceState(Dialogue& dlg, const NetOptions& options, GraphListingAccess& graph,
                     uint32_t state, uint32_t totalDelay) {
  dlg.OutText("State nr.");
  dlg.OutNumber(state, 5);
  if (options.arcTimed) {
    dlg.OutText("     Marking nr.");
    dlg.OutNumber(graph.MarkingNumberOf(state), 5);
    dlg.OutText("     Clocks nr.");
    dlg.OutNumber(graph.ClockNumberOf(state), 5);
    dlg.OutText("     total delay =");
    dlg.OutNumber(totalDelay, 5);
  }
  graph.LoadState(state);
  graph.WritePlaceTable(graph.PlaceColumnWidth(), options.arcTimed);
  dlg.OutLn();
}

void WriteTraceArc(Dialogue& dlg, const NetOptions& options, GraphListingAccess& graph,
                   uint32_t from, uint32_t to, uint32_t transitionWidth) {
  uint32_t step = StepBetween(graph, from, to);
  dlg.OutNumberMarked(from, 4, 'n');
  dlg.OutText("==");
  if (options.arcTimed) {
    WriteDelay(dlg, graph.DelayOf(from));
    dlg.OutText(":");
  }
  dlg.OutNumberMarked(step, 1, 's');
  dlg.OutText("==> n");
  dlg.OutNumber(to, 0);
  graph.WriteStep(step, transitionWidth);
  dlg.OutLn();
}

// Sums delays without wrapping round: an overflowing sum stays at the largest
// finite value.
uint32_t AddDelay(uint32_t total, uint32_t delay) {
  // A state without a delay adds nothing to the total.
  if (delay == NoDelay) return total;
  uint64_t sum = uint64_t{total} + delay;
  // The cap stays one below NoDelay so that a large total is not taken for a missing delay.
  return sum >= NoDelay ? NoDelay - 1 : static_cast<uint32_t>(sum);
}

void WriteTrace(Dialogue& dlg, const NetOptions& options, GraphListingAccess& graph,
                const std::vector<uint32_t>& path) {
  uint32_t transitionWidth = Dialogue::NumberWidth(graph.LargestTransitionNumber());
  uint32_t length = 0;
  uint32_t totalDelay = 0;
  for (std::size_t i = 0; i < path.size(); ++i) {
    WriteTraceState(dlg, options, graph, path[i], totalDelay);
    if (i + 1 < path.size()) {
      WriteTraceArc(dlg, options, graph, path[i], path[i + 1], transitionWidth);
      ++length;
      // Added only after the state and its arc are written, so a state shows the delay summed
      // before it. Delays of 2 and 3 on the first two states give totals 0, 2 and 5.
      totalDelay = AddDelay(totalDelay, graph.DelayOf(path[i]));
    }
    // After an interrupt the length below counts the arcs written so far.
    if (dlg.UserInterrupt()) break;
  }
  dlg.OutText("Trace has length");
  dlg.OutNumber(length, 2);
  dlg.OutLn();
  dlg.OutLn();
}

// There is no way to quit, so the range from lowest to count must not be empty.
uint32_t AskStateNumber(Dialogue& dlg, std::string_view prompt, uint32_t lowest, uint32_t count) {
  for (;;) {
    dlg.TermText(prompt);
    Dialogue::Number n = dlg.ReadNumber();
    dlg.TermLn();
    if (n.ok && n.value >= lowest && n.value <= count) return n.value;
  }
}

}  // namespace

void WriteTraceTo(Dialogue& dlg, const NetOptions& options, GraphListingAccess& graph,
                  uint32_t target) {
  try {
    // For an unreachable target the path is empty, and only the length line with 0 is written.
    WriteTrace(dlg, options, graph, FindTracePath(graph, target));
  } catch (const std::bad_alloc&) {
    dlg.OutText("Trace is too long!");
    dlg.OutLn();
  }
}

void WriteTraceDialogue(Dialogue& dlg, const NetOptions& options, GraphListingAccess& graph) {
  graph.NameOptionsDialogue();
  uint32_t target = AskStateNumber(dlg, "Please, give the state number: ", 0, graph.StateCount());
  std::optional<SeparateOutput> separate;
  if (dlg.AskYesNo("Write the trace to a separate file")) {
    dlg.TermText("Trace ");
    separate.emplace(dlg, CatTrace);
  }
  WriteTraceTo(dlg, options, graph, target);
}

void WriteStepList(Dialogue& dlg, GraphListingAccess& graph) {
  graph.NameOptionsDialogue();
  uint32_t width = Dialogue::NumberWidth(graph.LargestTransitionNumber());
  std::optional<SeparateOutput> separate;
  if (dlg.AskYesNo("Write the steplist to a separate file")) {
    dlg.TermText("Steplist ");
    separate.emplace(dlg, CatSteps);
  }
  graph.WriteAllSteps(width);
  dlg.OutLn();
}

// ---------------------------------------------------------------------------
// States satisfying a predicate, predecessors

void ListStatesSatisfyingPredicate(Dialogue& dlg, const NetOptions& options,
                                   GraphListingAccess& graph) {
  if (!graph.ReadPredicate()) return;
  bool negate = dlg.AskYesNo("Negate the predicate");
  std::vector<uint32_t> states;
  uint32_t count = graph.StateCount();
  for (uint32_t state = 1; state <= count; ++state) {
    // An interrupt ends the search, but the states found up to then are still listed.
    if (dlg.UserInterrupt()) break;
    graph.LoadState(state);
    // Comparing with negate keeps states where the predicate is true, or those where it is false
    // once negated. The loop order leaves the result ascending, as WriteListing needs.
    if (graph.EvaluatePredicate() != negate) states.push_back(state);
  }
  if (states.empty()) {
    dlg.OutText("No satisfying states found.");
    dlg.OutLn();
  } else {
    WriteListing(dlg, options, graph, ListingMode::M, states);
  }
  graph.FreePredicate();
}

// Scans the arcs of every state, since the access object offers outgoing arcs only. A state with
// an arc to itself counts as its own predecessor.
std::vector<uint32_t> PredecessorsOf(const GraphListingAccess& graph, uint32_t state) {
  std::vector<uint32_t> result;
  uint32_t count = graph.StateCount();
  for (uint32_t s = 1; s <= count; ++s) {
    uint32_t arcs = graph.ArcCountOf(s);
    for (uint32_t k = 0; k < arcs; ++k) {
      if (graph.ArcOf(s, k).target == state) {
        result.push_back(s);
        // Stops at the first match so that a state with several arcs to the target appears once.
        break;
      }
    }
  }
  return result;
}

void ListPredecessors(Dialogue& dlg, const NetOptions& options, GraphListingAccess& graph) {
  uint32_t count = graph.StateCount();
  // Without this return the prompt below would never end, as no number lies between 1 and 0.
  if (count == 0) return;
  uint32_t state = AskStateNumber(dlg, "Please, give the successor state nr. = ", 1, count);
  std::vector<uint32_t> states = PredecessorsOf(graph, state);
  if (states.empty()) {
    dlg.OutText("No precedessors found.");
    dlg.OutLn();
    return;
  }
  // Mode B writes all arcs of each predecessor, not just those leading to the chosen state.
  WriteListing(dlg, options, graph, ListingMode::B, states);
}

}  // namespace tirm
