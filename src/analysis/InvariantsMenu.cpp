// Menu entry I: the invariant options, the computation, its report, the
// writing of the invariants and the non-reachability test of markings.
#include <algorithm>
#include <new>
#include <string>

#include "Session.h"
#include "analysis/ElementaryProperties.h"
#include "analysis/Invariants.h"
#include "netio/NodeValues.h"

namespace tirm {

namespace {

// ------------------------------------------------------------ options

std::string FormatText(char format) {
  // Any letter other than E and # reads as the complete table, the same fallback that
  // WriteInvariants uses, so the text shown and the format printed agree.
  switch (format) {
    case 'E':
      return "print non-zero entries only";
    case '#':
      return "print non-zero entries with names";
    default:
      return "complete table";
  }
}

// With letters, the line is filled with dots to 70 characters and the key follows in position 71:
// the format line for the complete table has 35 characters and so gets 35 dots. A line of 70 or
// more gets its letter directly.
void ShowInvariantOptions(Dialogue& dlg, const NetOptions& o, bool withLetters) {
  auto item = [&](std::string line, char letter) {
    if (withLetters) {
      if (line.size() < 70) line += std::string(70 - line.size(), '.');
      line += letter;
    }
    dlg.OutText(line);
    dlg.OutLn();
  };
  item(std::string("     computation of ") + (o.invariantsOfPlaces ? "place-" : "transition-") +
           "invariants",
       'P');
  item(std::string("     ") + (o.incidenceMatrix ? "" : "no ") + "output of the incidence matrix",
       'O');
  item("     output format = " + FormatText(o.invariantFormat), 'F');
}

// The current choice is printed and the cursor set back onto it, so that a typed key overwrites
// it. Enter leaves the format untouched; other keys are passed over without an echo.
void FormatChoice(Dialogue& dlg, NetOptions& o) {
  dlg.TermText("show invariants by       complete table..........T", true);
  dlg.TermText("            print non-zero entries only..........E", true);
  dlg.TermText("      print non-zero entries with names..........#", true);
  dlg.TermText(" choice > ");
  dlg.TermChar(o.invariantFormat == 'E' || o.invariantFormat == '#' ? o.invariantFormat : 'T');
  dlg.TermChar('\b');
  for (;;) {
    const char key = UpperLetter(static_cast<char>(dlg.ReadKey()));
    if (key == EOL) break;
    if (key == 'T' || key == 'E' || key == '#') {
      o.invariantFormat = key;
      dlg.TermChar(key);
      break;
    }
  }
  dlg.TermLn();
}

// Works directly on the session's options, so changes outlast this run of the menu. Keeping the
// options lists them once more on the current output, since the first listing was forced to the
// terminal.
void InvariantOptionsDialogue(Dialogue& dlg, NetOptions& o) {
  auto onTerminal = [&](bool withLetters) {
    // The earlier redirection is remembered and put back, because the caller's output may be going
    // elsewhere.
    const bool old = dlg.RedirectToTerminal(true);
    dlg.OutText("Current options are:");
    dlg.OutLn();
    ShowInvariantOptions(dlg, o, withLetters);
    dlg.RedirectToTerminal(old);
  };
  onTerminal(false);
  if (!dlg.AskYesNo("Reset options")) {
    ShowInvariantOptions(dlg, o, false);
    return;
  }
  onTerminal(true);
  dlg.TermText(" change > ");
  // F is only noted here and the format asked for after the key line has ended, since FormatChoice
  // prints a table of its own. Pressing F twice still asks once.
  bool chooseFormat = false;
  for (;;) {
    const char key = UpperLetter(static_cast<char>(dlg.ReadKey()));
    if (key == EOL || key == 'Q') break;
    if (key == 'P') {
      // P and O are toggles: pressing one twice restores the setting it had before.
      o.invariantsOfPlaces = !o.invariantsOfPlaces;
    } else if (key == 'O') {
      o.incidenceMatrix = !o.incidenceMatrix;
    } else if (key == 'F') {
      chooseFormat = true;
    } else {
      continue;
    }
    dlg.TermChar(key);
  }
  dlg.TermLn();
  if (chooseFormat) FormatChoice(dlg, o);
}

// ------------------------------------------------------------ output files

// An output file of the category "Invariants" for as long as it lives, when
// the question is answered yes.
class OptionalFile {
 public:
  OptionalFile(Dialogue& dlg, std::string_view question) : dlg_(dlg) {
    // The question is part of construction: where the object is declared decides when the user is
    // asked, and the end of its scope decides when the file closes, also when an exception leaves
    // the scope.
    if (dlg.AskYesNo(question)) {
      dlg.OpenCategoryFile(false, true, CatInvariants);
      open_ = true;
    }
  }
  // A copy would close the same output a second time.
  OptionalFile(const OptionalFile&) = delete;
  OptionalFile& operator=(const OptionalFile&) = delete;
  ~OptionalFile() {
    if (open_) dlg_.CloseFiles(false, true);
  }

 private:
  Dialogue& dlg_;
  bool open_ = false;
};

// ------------------------------------------------------------ computation

bool ComputeWithMatrix(Session& session, bool ofPlaces, InvariantSet& set) {
  Dialogue& dlg = session.dlg;
  SparseMatrix matrix;
  std::vector<Node*> rowNodes;
  std::vector<uint32_t> columnNodes;
  set.ofPlaces = ofPlaces;
  try {
    for (Node* n : session.net.Nodes(ofPlaces)) set.nodes.push_back(n);
    matrix = IncidenceMatrix(session.net, ofPlaces, set.nodes, rowNodes, columnNodes);
  } catch (const std::bad_alloc&) {
    dlg.BothText(" no memory free", true);
    return false;
  }
  // Must come before the basis is computed, which takes the matrix over by move. The block also
  // ends the file's life, so later messages do not land in it.
  if (session.options.incidenceMatrix) {
    OptionalFile file(dlg, "Write the incidence matrix to a separate file");
    WriteIncidenceMatrix(session, set, matrix, rowNodes, columnNodes);
  }
  try {
    BasisFromMatrix(set, std::move(matrix), columnNodes, [&] { return dlg.UserInterrupt(); });
  } catch (const std::bad_alloc&) {
    // Memory may run out while invariants are being stored, so a partial list is dropped.
    set.invariants.clear();
    dlg.BothText(" No space", true);
    return false;
  } catch (const BasisInterrupted&) {
    // The stop test is passed to EchelonOf and KernelBasis, which both finish before the first
    // invariant is stored; there is no partial list to clear.
    dlg.BothText("computation aborted", true);
    return false;
  }
  return true;
}

// Decides the coverage property once: a value other than '?' is kept. An interrupt or lack of
// memory leaves it at '?', so that a later run can try again.
void Coverage(Session& session, const InvariantSet& set) {
  const int entry = set.ofPlaces ? prop::CoveredByPInvariants : prop::CoveredByTInvariants;
  if (!session.properties.Is(entry, '?')) return;
  std::optional<SparseRow> covering;
  char verdict = '?';
  try {
    verdict = DecideCoverage(session.dlg, set, covering);
  } catch (const std::bad_alloc&) {
    session.dlg.BothText("Sorry, not enough space.", true);
    return;
  }
  if (verdict == '?') return;
  session.properties.SetProperty(session.dlg, session.options, entry, verdict);
  // A 'Y' from the simplex or from DropCovered comes without a vector, and then nothing is
  // printed. Invariants (1,1,0) and (0,1,1) do give one, their sum (1,2,1).
  if (verdict == 'Y' && covering) WriteCoveringInvariant(session, set, *covering);
}

// Runs after Coverage, whose verdict it reads: with 'Y' a list would add nothing. Only
// semipositive members of the basis count, not combinations. From (1,1,-1,0,0) and (0,0,1,1,0) it
// lists the third and fourth node, although the sum is positive on the first two as well.
void Report(Session& session, const InvariantSet& set) {
  const int entry = set.ofPlaces ? prop::CoveredByPInvariants : prop::CoveredByTInvariants;
  if (session.properties.Is(entry, 'Y')) return;
  NodeSet covered;
  for (const Invariant& inv : set.invariants)
    if (inv.semipositive)
      for (const SparseEntry& e : inv.entries) NodeSetIncl(covered, set.nodes[e.column]->number);
  session.dlg.OutText(set.ofPlaces ? "Covered (bounded) places:" : "Covered transitions:");
  WriteNodeList(session, set.ofPlaces, covered);
}

void WriteLoop(Session& session, const InvariantSet& set) {
  Dialogue& dlg = session.dlg;
  if (!dlg.AskYesNo(set.ofPlaces ? "Write the place-invariants"
                                 : "Write the transition-invariants"))
    return;
  // The file object dies at the end of the body, before the condition is evaluated, so the
  // separate file is closed when the next question appears. The comma expression runs FormatChoice
  // for its effect and yields true to repeat.
  do {
    OptionalFile file(dlg, "Write the invariants to a separate file");
    dlg.OutText(set.ofPlaces ? "Place-invariants of net" : "Transition-invariants of net");
    dlg.OutNumber(session.net.number, 1);
    dlg.OutChar('.');
    dlg.OutText(TrimmedName(session.net.name));
    dlg.OutChar(':');
    dlg.OutLn();
    WriteInvariants(session, set, session.options.invariantFormat);
  } while (dlg.AskYesNo("Change format and write again") &&
           (FormatChoice(dlg, session.options), true));
}

// ------------------------------------------------------------ non-reachability

Rational WeightedSum(const InvariantSet& set, const Invariant& inv,
                     const std::vector<uint32_t>& tokens) {
  // Entries name columns while tokens are indexed by node number, hence the step through
  // set.nodes. Weights 1 and 2 with 3 and 1 tokens give 5. NoNode would be weighed like an
  // ordinary count, so TestMarking passes over such invariants beforehand.
  Rational sum;
  for (const SparseEntry& e : inv.entries) {
    const uint32_t n = set.nodes[e.column]->number;
    const uint32_t m = n < tokens.size() ? tokens[n] : 0;
    if (m != 0) sum += e.value * Rational(int64_t{m});
  }
  return sum;
}

// Firing a transition leaves the weighted sum of a place-invariant unchanged, so a different sum
// proves the marking unreachable. With p1 + p2 and the initial marking (1,0) the sum is 1; the
// marking (1,1) gives 2 and is refuted. The vector initial must run parallel to set.invariants.
void TestMarking(Session& session, const InvariantSet& set, const std::vector<Rational>& initial,
                 const std::vector<uint32_t>& marking) {
  Dialogue& dlg = session.dlg;
  const Net& net = session.net;
  dlg.OutText("Non-reachability test of the marking:");
  const uint32_t width = Dialogue::NumberWidth(net.LargestNumber(true) + 1);
  const uint32_t perLine =
      WriteNodeTableHeader(dlg, net, session.options, "  p :", "    :", width, true);
  WriteNodeTableRow(dlg, net, session.options, "m(p)", "    :", width, marking, 'V', true, 0, 0,
                    perLine);
  dlg.OutLn();
  for (std::size_t k = 0; k < set.invariants.size(); ++k) {
    // A place given as oo leaves every invariant that weighs it undecided.
    const SparseRow& entries = set.invariants[k].entries;
    if (std::any_of(entries.begin(), entries.end(), [&](const SparseEntry& e) {
          const uint32_t n = set.nodes[e.column]->number;
          return n < marking.size() && marking[n] == NoNode;
        }))
      continue;
    if (WeightedSum(set, set.invariants[k], marking) == initial[k]) continue;
    dlg.BothText("The marking is not reachable.", true);
    dlg.OutText("Invariant Nr.");
    dlg.OutNumber(set.invariants[k].number, 1);
    dlg.OutText(" is not satisfied.");
    dlg.OutLn();
    // One violated invariant is proof enough, so the remaining ones are not tried.
    return;
  }
  // Equal sums are necessary for reachability but not sufficient, so passing every test proves
  // nothing.
  dlg.BothText("No decision possible.", true);
}

void NonReachabilityLoop(Session& session, const InvariantSet& set) {
  Dialogue& dlg = session.dlg;
  // Transition-invariants weigh firing counts, not tokens, and cannot judge a marking.
  if (!set.ofPlaces || set.invariants.empty()) return;
  if (!dlg.AskYesNo("Test the non-reachability of a marking")) return;
  try {
    Net& net = session.net;
    // Sized by the largest place number so that numbers serve as indices; gaps in the numbering
    // stay 0.
    std::vector<uint32_t> initial(net.LargestNumber(true) + 1, 0);
    for (const Node* p : net.Places()) initial[p->number] = p->marking;
    // Computed once, since the initial marking is the same for every marking tested.
    std::vector<Rational> initialSums;
    for (const Invariant& inv : set.invariants)
      initialSums.push_back(WeightedSum(set, inv, initial));
    // Declared outside the loop so that a modified marking starts from the values of the previous
    // round.
    std::vector<uint32_t> marking;
    NodeSet selection;
    bool first = true;
    do {
      const bool again = !first && dlg.AskYesNo("Test the same or a slightly modified marking");
      NodeValueTexts texts{
          "Write the marking to a file", "token = ",
          again ? "Please, give only the changes!" : "Please, give the marking to test!",
          "Marking "};
      // A new marking starts from 0 everywhere, so places the user does not mention hold no
      // tokens.
      if (!again) marking.assign(initial.size(), 0);
      AskNodeValues(dlg, net, session.options, marking, again ? CatMarking + AskNot : CatMarking,
                    selection, texts, NoNode, 0, true);
      first = false;
      TestMarking(session, set, initialSums, marking);
    } while (dlg.AskYesNo("Once more"));
  } catch (const std::bad_alloc&) {
    dlg.BothText("Sorry, no space", true);
  }
}

}  // namespace

void InvariantsMenu(Session& session) {
  InvariantOptionsDialogue(session.dlg, session.options);
  InvariantSet set;
  // The reason for stopping has already been written.
  if (!ComputeWithMatrix(session, session.options.invariantsOfPlaces, set)) return;
  if (set.invariants.empty()) {
    session.dlg.BothText(
        set.ofPlaces ? "There are no place-invariants." : "There are no transition-invariants.",
        true);
    // Without any invariant no node can be covered, so the answer is recorded without calling
    // DecideCoverage.
    session.properties.SetProperty(
        session.dlg, session.options,
        set.ofPlaces ? prop::CoveredByPInvariants : prop::CoveredByTInvariants, 'N');
    return;
  }
  Coverage(session, set);
  Report(session, set);
  WriteLoop(session, set);
  NonReachabilityLoop(session, set);
}

}  // namespace tirm
