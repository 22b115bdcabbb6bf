// The graph options: their display and their dialogue.

#include <string>

#include "Session.h"
#include "statespace/ReachabilityGraph.h"

namespace tirm {

namespace {

// Shows the graph options and lets the user change them by typing letters, until no further reset
// is wanted. The display also enforces: ShowGraphOptions switches off reductions that cannot be
// used, so it has to run after each change and before the options are relied on. Depth values are
// read only after the whole line of letters. The symmetrical reduction is checked last, once the
// dialogue loop has ended, and the final options are then shown again.
constexpr uint32_t LetterColumn = 71;

// One option line: five blanks, the text, and with letters the dots that put
// the letter in its column.
void OptionLine(Dialogue& dlg, const std::string& text, bool withLetters, char letter) {
  std::string line = "     " + text;
  if (withLetters) {
    // The size test also keeps the unsigned subtraction from wrapping. "symmetrical reduction "
    // makes a line of 27 characters, so 43 dots follow and the letter is the 71st; a text of 70 or
    // more gets its letter without dots.
    if (line.size() < LetterColumn - 1) line.append(LetterColumn - 1 - line.size(), '.');
    line += letter;
  }
  dlg.TermText(line, true);
}

std::string DepthText(uint32_t maxDepth) {
  if (maxDepth == NoNode) return "no depth restriction ";
  std::string digits = std::to_string(maxDepth);
  // Pads to four places, so 12 gives "maximal depth =  12 "; longer numbers are kept whole.
  if (digits.size() < 4) digits.insert(0, 4 - digits.size(), ' ');
  return "maximal depth =" + digits + " ";
}

// An empty function counts as not usable, so a reduction without a test is never offered.
bool Usable(const std::function<bool()>& usable) {
  return usable && usable();
}

void ReadDepth(Dialogue& dlg, NetOptions& options) {
  if (options.maxDepth != NoNode) dlg.TermText("For unrestricted depth, please, give zero.", true);
  dlg.TermText("maximal depth = ");
  Dialogue::Number n = dlg.ReadNumber();
  // Zero and a failed read both lift the restriction; the old depth is not kept.
  options.maxDepth = (!n.ok || n.value == 0) ? NoNode : n.value;
  dlg.TermLn();
}

// Reads the option letters until the line end, Q or the sixteenth D; returns
// how many depth questions follow.
uint32_t ReadOptionLetters(Session& session, ComputedGraph& graph) {
  NetOptions& options = session.options;
  Dialogue& dlg = session.dlg;
  uint32_t depthQuestions = 0;
  for (;;) {
    const char key = UpperLetter(static_cast<char>(dlg.ReadKey()));
    if (key == EOL || key == 0) break;
    dlg.TermChar(key);
    if (key == 'Q') break;
    switch (key) {
      case 'B':
        options.useBadPredicate = !options.useBadPredicate;
        break;
      case 'U':
        options.stubbornReduction = !options.stubbornReduction;
        break;
      case 'Y':
        options.symmetricalReduction = !options.symmetricalReduction;
        break;
      case 'I':
        // Switching off always works, switching on only when the reduction is usable. U and Y
        // toggle freely here, and are checked later by ShowGraphOptions and CheckSymmetries.
        options.diamondReduction =
            !options.diamondReduction && Usable(graph.reductions.diamondUsable);
        break;
      case 'D':
        ++depthQuestions;
        break;
      default:
        // Wipes the unknown letter, which has already been echoed.
        dlg.TermText("\b \b");
        break;
    }
    if (depthQuestions == 16) break;
  }
  dlg.TermLn();
  return depthQuestions;
}

// Keeps the symmetrical reduction only when symmetries were found.
void CheckSymmetries(Session& session, ComputedGraph& graph) {
  GraphReductions& r = graph.reductions;
  NetOptions& options = session.options;
  if (!options.symmetricalReduction) return;
  if (!r.computeSymmetries) {
    options.symmetricalReduction = false;
    return;
  }
  // The status '?' asks for a first computation; a status already known is reused, so reopening
  // the dialogue does not compute again.
  if (r.symmetryStatus == '?') r.symmetryGenerators = r.computeSymmetries(r.symmetryStatus);
  if (r.symmetryStatus != 'T' && r.symmetryStatus != 'Q') return;
  if (r.symmetryGenerators > 0) return;
  session.dlg.TermText("Only trivial symmetry found!", true);
  options.symmetricalReduction = false;
  if (session.dlg.AskYesNo("Compute symmetries once more")) {
    // After the second attempt the number of generators alone decides, whatever the status.
    r.symmetryGenerators = r.computeSymmetries(r.symmetryStatus);
    options.symmetricalReduction = r.symmetryGenerators > 0;
  }
}

}  // namespace

void ShowGraphOptions(Session& session, ComputedGraph& graph, bool withLetters) {
  NetOptions& options = session.options;
  Dialogue& dlg = session.dlg;
  dlg.TermText("Current graph options are:", true);
  OptionLine(dlg, std::string(options.symmetricalReduction ? "" : "no ") + "symmetrical reduction ",
             withLetters, 'Y');
  if (Usable(graph.reductions.stubbornUsable))
    OptionLine(dlg, std::string(options.stubbornReduction ? "" : "no ") + "stubborn reduction ",
               withLetters, 'U');
  else
    options.stubbornReduction = false;
  graph.results.stubbornActive = options.stubbornReduction;
  // With the stubborn reduction on, the diamond option is neither shown nor changed.
  if (!options.stubbornReduction) {
    if (options.EffectiveRule() != 'N' || !Usable(graph.reductions.diamondUsable))
      options.diamondReduction = false;
    else
      OptionLine(dlg, std::string(options.diamondReduction ? "" : "no ") + "diamond reduction ",
                 withLetters, 'I');
  }
  OptionLine(dlg, DepthText(options.maxDepth), withLetters, 'D');
  OptionLine(dlg,
             std::string(options.useBadPredicate ? "" : "do not ") + "use a \"bad\" predicate ",
             withLetters, 'B');
}

void GraphOptionsDialogue(Session& session, ComputedGraph& graph) {
  Dialogue& dlg = session.dlg;
  for (;;) {
    ShowGraphOptions(session, graph, false);
    if (!dlg.AskYesNo("Reset options")) break;
    ShowGraphOptions(session, graph, true);
    dlg.TermText("Change options by typing the corresponding letters.", true);
    dlg.TermText(" change > ");
    // Each D typed asks once, and the last answer stands.
    for (uint32_t n = ReadOptionLetters(session, graph); n > 0; --n)
      ReadDepth(dlg, session.options);
  }
  CheckSymmetries(session, graph);
  ShowGraphOptions(session, graph, false);
}

}  // namespace tirm
