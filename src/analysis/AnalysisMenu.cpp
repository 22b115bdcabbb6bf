// The analysis menu: its lines, the keys it accepts and the analyses they start.
#include "analysis/AnalysisMenu.h"

#include "Session.h"
#include "analysis/AnalysisGraph.h"
#include "ctl/CtlDriver.h"
#include "analysis/ElementaryProperties.h"
#include "analysis/Invariants.h"
#include "analysis/KarpMiller.h"
#include "analysis/StateEquation.h"
#include "analysis/StructuralBoundedness.h"
#include "firing/ConcessionPredicate.h"
#include "statespace/MinimalPaths.h"
#include "statespace/SymmetriesGraph.h"

namespace tirm {

namespace {

// ------------------------------------------------------------ the menu

struct MenuLine {
  const char* text;
  char key;  // 0: no key
};

// ShowMenu prints only the text of these lines, so a new analysis also needs its key in Acceptable
// and a case in RunChoice.
const MenuLine kMenuHead[] = {
    {"Non-reachability test of a partial marking using the state equation.........N", 'N'},
    {"Compute a minimal path from the initial state to satisfy a predicate........P", 'P'},
    {"Compute a minimal path from the initial state to a (sub-)marking............O", 'O'},
    {"Check a CTL-formula.........................................................F", 'F'},
    {"Compute a reachability graph................................................R", 'R'},
};

// The lines for S and B depend on the property table and use the same tests as Acceptable, so a
// line that is hidden also has a dead key. Change both places together.
void ShowMenu(Session& session) {
  Dialogue& dlg = session.dlg;
  const PropertyTable& table = session.properties;
  dlg.TermText("Analysis menue:", true);
  dlg.TermLn();
  for (const MenuLine& line : kMenuHead) dlg.TermText(line.text, true);
  dlg.TermLn();
  dlg.TermText("Compute the symmetries of the net...........................................Y",
               true);
  dlg.TermText("Define a concession predicate...............................................D",
               true);
  dlg.TermLn();
  dlg.TermText("For the underlying Petri net (signal arcs ignored):", true);
  // '?' marks an entry not yet decided. When the elementary analysis has already set structural
  // boundedness to 'Y', there is nothing left to compute and the line disappears.
  if (table.Is(prop::StructurallyBounded, '?'))
    dlg.TermText("   Decide structural boundedness............................................S",
                 true);
  if (table.Is(prop::Bounded, '?'))
    dlg.TermText("   Decide boundedness.......................................................B",
                 true);
  dlg.TermText("   Compute a base for all S/T-invariants [non-reachability test]............I",
               true);
  dlg.TermLn();
  dlg.TermText("choice > ");
}

// The letters are compared as capitals, so the caller has to convert the key first. S and B are
// refused once their property is settled.
bool Acceptable(const PropertyTable& table, char key) {
  switch (key) {
    case 'P':
    case 'O':
    case 'R':
    case 'Q':
    case 'D':
    case 'N':
    case 'I':
    case 'F':
    case 'Y':
      return true;
    case 'S':
      return table.Is(prop::StructurallyBounded, '?');
    case 'B':
      return table.Is(prop::Bounded, '?');
    default:
      return false;
  }
}

// Waits until an acceptable key arrives. Other keys are dropped without an echo, so the prompt
// stays as it is and only the valid choice appears behind it.
char ReadChoice(Session& session) {
  for (;;) {
    const char key = UpperLetter(static_cast<char>(session.dlg.ReadKey()));
    if (Acceptable(session.properties, key)) {
      session.dlg.TermChar(key);
      session.dlg.TermLn();
      return key;
    }
  }
}

// Expects a key that ReadChoice has let through. Q never gets here, because AnalysisSession
// returns on it first.
void RunChoice(Session& session, char key) {
  switch (key) {
    case 'R':
      AnalysisReachabilityGraph(session);
      break;
    case 'Y':
      AnalysisSymmetries(session);
      break;
    case 'I':
      InvariantsMenu(session);
      break;
    case 'N':
      PartialMarkingTest(session);
      break;
    case 'S':
      DecideStructuralBoundedness(session);
      break;
    case 'B':
      DecideBoundedness(session);
      break;
    case 'P':
    case 'O':
      // Both entries share one search: the flag is true for a predicate as the target (P) and
      // false for a (sub-)marking (O).
      MinimalPath(session, key == 'P');
      break;
    case 'D':
      ConcessionPredicate(session.dlg, session.net, session.options);
      break;
    case 'F':
      CheckFormulaeOnDemand(session);
      break;
    default:
      // The state equation, minimal paths, the CTL check, symmetries,
      // concession predicates, structural boundedness, boundedness and
      // invariants join here as they arrive.
      break;
  }
}

}  // namespace

// The elementary properties come first because the menu lines and accepted keys depend on the
// table they fill. The flags run the name-options dialogue and ask before static conflicts are
// printed.
void AnalysisSession(Session& session) {
  ElementaryProperties(session, true, true, false);
  for (;;) {
    // The table is shown again in each round, since the analysis just run may have settled further
    // entries.
    session.properties.ShowProperties(session.dlg, session.options, false, true);
    session.properties.ShowProperties(session.dlg, session.options, false, false);
    ShowMenu(session);
    const char key = ReadChoice(session);
    // Tested before RunChoice, so quitting neither starts an analysis nor waits for a key press.
    if (key == 'Q') return;
    RunChoice(session, key);
    session.dlg.PressAKey();
  }
}

}  // namespace tirm
