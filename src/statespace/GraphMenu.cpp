// The graph analysis menu.
#include <new>
#include <string_view>

#include "statespace/GraphMenu.h"

namespace tirm {

namespace {

// What decides whether a menu line is shown.
struct MenuState {
  // The conditions below read only the complete flag of these results.
  GraphMenuFlags results;
  bool deadStates = false;
  bool badStates = false;
  bool stubborn = false;
  bool maximalStepsWithDiamonds = false;
};

struct MenuLine {
  std::string_view text;
  char key;
  // The same condition decides whether the line is displayed and whether its key is accepted.
  bool (*shown)(const MenuState&);
};

bool Always(const MenuState&) {
  return true;
}
// The graph must be complete, have no dead state and be built without stubborn reduction; failing
// one of these hides the line.
bool LivenessShown(const MenuState& m) {
  return m.results.complete && !m.deadStates && !m.stubborn;
}
bool ComponentsShown(const MenuState& m) {
  return m.results.complete;
}
bool ConflictsShown(const MenuState& m) {
  return !m.maximalStepsWithDiamonds;
}
bool DeadShown(const MenuState& m) {
  return m.deadStates;
}
bool BadShown(const MenuState& m) {
  return m.badStates;
}

// The order here is the order on the terminal. Keys must be unique, because KeyShown stops at the
// first match, and a new key also needs a case in RunChoice or support in RunAnalysis.
constexpr MenuLine MenuLines[] = {
    {"     quit analysis of the computed graph ................. Q", 'Q', Always},
    {"     test the reachability/coverability of a marking ..... R", 'R', Always},
    {"     convert a set of states to a predicate .............. C", 'C', Always},
    {"     define a concession predicate ....................... E", 'E', Always},
    {"     check a CTL-formula ................................. F", 'F', Always},
    {"     compute distances ................................... A", 'A', Always},
    {"     compute circuits .................................... K", 'K', Always},
    {"     check liveness properties ........................... L", 'L', LivenessShown},
    {"     compute strongly connected components ............... V", 'V', ComponentsShown},
    {"     check dynamic conflicts ............................. Y", 'Y', ConflictsShown},
    {"     check for false diamonds ............................ U", 'U', Always},
    {"     write the computed graph (states and arcs) .......... W", 'W', Always},
    {"     write all arcs ...................................... X", 'X', Always},
    {"     write all states .................................... M", 'M', Always},
    {"     write all states satisfying a predicate ............. P", 'P', Always},
    {"     write all states with a given successor ............. G", 'G', Always},
    {"     write the dead states ............................... D", 'D', DeadShown},
    {"     write the bad states ................................ B", 'B', BadShown},
    {"     write a trace to a state ............................ T", 'T', Always},
    {"     write the list of executed steps .................... S", 'S', Always},
    {"     inspect a result file ............................... I", 'I', Always},
};

MenuState CurrentMenuState(const NetOptions& options, const GraphListingAccess& graph) {
  MenuState m;
  m.results = graph.Results();
  m.deadStates = !graph.DeadStates().empty();
  m.badStates = !graph.BadStates().empty();
  m.stubborn = options.stubbornReduction;
  // Both parts are needed: rule N without diamond reduction still offers the conflict check.
  m.maximalStepsWithDiamonds = options.EffectiveRule() == 'N' && options.diamondReduction;
  return m;
}

// Rejects the key of a hidden line just like an unknown key, so typing L does not start the
// liveness check while its line is not displayed.
bool KeyShown(char key, const MenuState& m) {
  for (const MenuLine& line : MenuLines)
    if (line.key == key) return line.shown(m);
  return false;
}

void ShowMenu(Dialogue& dlg, const MenuState& m) {
  dlg.TermText("Graph analysis menue", true);
  dlg.TermText("Do You want to", true);
  for (const MenuLine& line : MenuLines) {
    if (!line.shown(m)) continue;
    dlg.TermText(line.text, true);
    if (line.key == 'Q') dlg.TermLn();
  }
}

char ReadChoice(Dialogue& dlg, std::string_view prompt) {
  dlg.TermText(prompt);
  char key = UpperLetter(static_cast<char>(dlg.ReadKey()));
  // Control characters are not echoed. The unsigned cast matters where char is signed: codes above
  // 127 would be negative there and count as smaller than a space.
  if (static_cast<unsigned char>(key) >= ' ') dlg.TermChar(key);
  dlg.TermLn();
  return key;
}

// One choice of the menu other than Q.
void RunChoice(Dialogue& dlg, const NetOptions& options, GraphListingAccess& graph, char key) {
  // Stands in for the set in modes G, A and S, which list from the whole graph and ignore it.
  const std::vector<uint32_t> none;
  switch (key) {
    case 'C':
      ConvertStatesToPredicate(dlg, options, graph);
      break;
    case 'W':
      WriteListing(dlg, options, graph, ListingMode::G, none);
      break;
    case 'X':
      WriteListing(dlg, options, graph, ListingMode::A, none);
      break;
    case 'M':
      WriteListing(dlg, options, graph, ListingMode::S, none);
      break;
    case 'P':
      ListStatesSatisfyingPredicate(dlg, options, graph);
      break;
    case 'G':
      ListPredecessors(dlg, options, graph);
      break;
    case 'D':
      // Mode M relies on the ascending order of this list; the same holds for the bad states.
      WriteListing(dlg, options, graph, ListingMode::M, graph.DeadStates());
      break;
    case 'B':
      WriteListing(dlg, options, graph, ListingMode::M, graph.BadStates());
      break;
    case 'T':
      WriteTraceDialogue(dlg, options, graph);
      break;
    case 'S':
      WriteStepList(dlg, graph);
      break;
    case 'I':
      InspectResultFile(dlg, graph);
      break;
    case 'F':
      graph.CheckFormulae();
      break;
    default:
      // The analyses of E and F join the menu with their own modules.
      graph.RunAnalysis(key);
      break;
  }
}

}  // namespace

void RunGraphMenu(Dialogue& dlg, const NetOptions& options, GraphListingAccess& graph) {
  for (;;) {
    dlg.PressAKey();
    graph.ShowPropertyLine();
    // One snapshot serves both the display and the key test, so the accepted keys match the lines
    // just shown. It is taken anew each round because a choice may have changed the graph's
    // results.
    MenuState m = CurrentMenuState(options, graph);
    ShowMenu(dlg, m);
    char key = ReadChoice(dlg, "choice> ");
    // A refused key starts the round again without a message.
    if (!KeyShown(key, m)) continue;
    // Q is itself a line of the table, so it passes the test above; this is the loop's only break.
    if (key == 'Q') break;
    try {
      RunChoice(dlg, options, graph, key);
    } catch (const std::bad_alloc&) {
      dlg.BothText("Sorry, no space!", true);
    }
  }
  // Comes after the loop because each choice still needs the graph; once this has run, the graph
  // must not be read through the access object.
  graph.DiscardGraph();
}

}  // namespace tirm
