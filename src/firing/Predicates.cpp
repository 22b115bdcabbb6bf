// Predicates: the terminal dialogue, the predicate file and the evaluation.
#include "firing/Predicates.h"

#include <algorithm>
#include <new>
#include <optional>
#include <string>
#include <utility>

#include "net/Net.h"
#include "netio/NetInput.h"

namespace tirm {

// ---------------------------------------------------------------- the net

namespace predicate_net {
namespace {

// The number names a place in dialogue and files; the index selects its load and clock when a
// predicate is evaluated.
struct PlaceRef {
  uint16_t number;
  uint32_t index;  // position in ascending place order
};

// The list positions of the places by number, built once per reading so
// that a long predicate costs no walk over the places per atom.
class PlaceIndex {
 public:
  // Keeps a reference only, so the net must outlive the index. Places must not be added, removed
  // or renumbered after the first lookup, as the table is not built again.
  explicit PlaceIndex(const Net& net) : net_(net) {}

  std::optional<PlaceRef> RefOf(const Node* place) {
    if (place == nullptr || !place->isPlace) return std::nullopt;
    if (positions_.empty()) {
      // The table is addressed by place number, with one slot more than the largest so that this
      // number fits too. Places 3, 7 and 9 get the positions 0, 1 and 2.
      positions_.assign(net_.LargestNumber(true) + 1, 0);
      uint32_t index = 0;
      for (const Node* p : net_.Places()) positions_[p->number] = index++;
    }
    return PlaceRef{place->number, positions_[place->number]};
  }
  std::optional<PlaceRef> Find(uint32_t number) { return RefOf(net_.FindNode(number, true)); }
  // The place of colour position (from 1) of the coloured place number.
  std::optional<PlaceRef> Colour(uint32_t number, uint32_t position) {
    const Aggregate* a = net_.FindAggregate(true, number);
    // Positions count from 1 while members count from 0, so position 0 and positions beyond the
    // last member are turned away before the access below.
    if (a == nullptr || position == 0 || position > a->MemberCount()) return std::nullopt;
    return RefOf(a->members[position - 1]);
  }

 private:
  const Net& net_;
  std::vector<uint32_t> positions_;
};

Name PlaceName(const Net& net, uint16_t number) {
  const Node* p = net.FindNode(number, true);
  return p != nullptr ? p->name : MakeName("");
}

Name ColouredPlaceName(const Net& net, uint16_t number) {
  const Aggregate* a = net.FindAggregate(true, number);
  return a != nullptr ? a->name : MakeName("");
}

// Appends in the order of Places(), the order in which PlaceIndex counts, so placeIndex addresses
// the right entry. The vectors must be empty on entry.
void CurrentState(const Net& net, std::vector<uint32_t>& marking, std::vector<uint32_t>& clocks) {
  for (const Node* p : net.Places()) {
    marking.push_back(p->marking);
    clocks.push_back(p->icp);
  }
}

uint32_t NetNumber(const Net& net) {
  return net.number;
}

}  // namespace
}  // namespace predicate_net

// ---------------------------------------------------------------- the model

bool PredicateAtom::Holds(uint32_t tokens, uint32_t clock) const {
  // An empty place meets a time atom whatever its clock says: with bounds 2 to 5, no tokens and
  // clock 9 the atom holds. Negation is applied last, so the negated form of that atom fails.
  bool holds;
  if (timeAtom)
    holds = tokens == 0 || (lower <= clock && clock <= upper);
  else
    holds = lower <= tokens && tokens <= upper;
  // Comparing with the flag turns the result round exactly when the atom is negated.
  return holds != negated;
}

// The new conjunction has no atoms yet, and one left in that state is satisfied by every marking.
void Predicate::AddConjunctionFront(uint32_t number) {
  PredicateConjunction c;
  c.number = number;
  AddConjunctionFront(std::move(c));
}

// Each insertion in front moves all conjunctions already there, which suits the few typed at a
// terminal; the file reader appends instead.
void Predicate::AddConjunctionFront(PredicateConjunction conjunction) {
  conjunctions_.insert(conjunctions_.begin(), std::move(conjunction));
}

void Predicate::AddAtomFront(const PredicateAtom& atom) {
  // An atom belongs to the front conjunction; when there is none, it is dropped.
  if (conjunctions_.empty()) return;
  auto& atoms = conjunctions_.front().atoms;
  atoms.insert(atoms.begin(), atom);
}

void Predicate::AddConjunctionBack(PredicateConjunction conjunction) {
  conjunctions_.push_back(std::move(conjunction));
}

void FreePredicate(Predicate& predicate) {
  predicate.Free();
}

// The conjunctions are alternatives, and the atoms within one must all hold. The first satisfied
// conjunction in list order supplies number, which is left untouched when the result is false. A
// predicate without conjunctions is never satisfied.
bool EvaluatePredicate(const Predicate& predicate, std::span<const uint32_t> marking,
                       std::span<const uint32_t> clocks, uint32_t& number) {
  for (const PredicateConjunction& c : predicate.Conjunctions()) {
    bool satisfied = true;
    for (const PredicateAtom& a : c.atoms) {
      // An index beyond the span counts as 0, so a caller without clocks can pass an empty span.
      const uint32_t tokens = a.placeIndex < marking.size() ? marking[a.placeIndex] : 0;
      const uint32_t clock = a.placeIndex < clocks.size() ? clocks[a.placeIndex] : 0;
      if (!a.Holds(tokens, clock)) {
        satisfied = false;
        break;
      }
    }
    if (satisfied) {
      number = c.number;
      return true;
    }
  }
  return false;
}

// Evaluates against the marking and clocks now stored in the net's places.
bool EvaluatePredicate(const Predicate& predicate, const Net& net, uint32_t& number) {
  std::vector<uint32_t> marking;
  std::vector<uint32_t> clocks;
  predicate_net::CurrentState(net, marking, clocks);
  return EvaluatePredicate(predicate, marking, clocks, number);
}

// ---------------------------------------------------------------- writing

namespace {

// Writes one line in the layout that PredicateFileReader takes apart by position: kind letter,
// blank, sign, blank, then p and the place. Changing a separator or the width of a name means
// changing the skips in the reader as well.
void WriteAtom(Dialogue& dlg, const Net& net, const NetOptions& options, const PredicateAtom& a) {
  dlg.OutText(a.timeAtom ? "t " : "m ");
  dlg.OutText(a.negated ? "- " : "+ ");
  dlg.OutChar('p');
  if (options.Coloured()) {
    dlg.OutNumberFit(a.colouredPlace, 1);
    dlg.OutChar('.');
    dlg.WriteName(predicate_net::ColouredPlaceName(net, a.colouredPlace), false);
    dlg.OutChar(';');
    dlg.OutNumberFit(a.colourPosition, 1);
    dlg.OutChar('.');
  } else {
    dlg.OutNumberFit(a.place, 1);
    dlg.OutChar('.');
  }
  dlg.WriteName(predicate_net::PlaceName(net, a.place), false);
  dlg.OutText("  low =");
  dlg.OutNumber(a.lower, 3);
  dlg.OutText("  upp = ");
  // The reader recognises an unlimited bound by the letter o where a number should start.
  if (a.upper == Infinite32)
    dlg.OutText("oo");
  else
    dlg.OutNumberFit(a.upper, 1);
  dlg.OutLn();
}

}  // namespace

// The heading carries the net number and two mode letters, which the reader compares with the net
// and options then in use.
void WritePredicate(Dialogue& dlg, const Net& net, const NetOptions& options,
                    const Predicate& predicate) {
  dlg.OutText("predicate for net: ");
  dlg.OutNumber(predicate_net::NetNumber(net), 3);
  dlg.OutChar(' ');
  dlg.OutChar(options.Coloured() ? 'C' : 'B');
  dlg.OutChar(options.arcTimed ? 'T' : 'N');
  dlg.OutLn();
  for (const PredicateConjunction& c : predicate.Conjunctions()) {
    dlg.OutText("Conjunction nr: ");
    dlg.OutNumber(c.number, 1);
    dlg.OutLn();
    for (const PredicateAtom& a : c.atoms) WriteAtom(dlg, net, options, a);
  }
  // This sign ends the last conjunction for the reader, which otherwise goes on expecting atoms.
  dlg.OutChar('@');
  dlg.OutLn();
}

void WritePredicateFile(Dialogue& dlg, const Net& net, const NetOptions& options,
                        const Predicate& predicate) {
  dlg.TermText("Predicate ");
  dlg.OpenCategoryFile(false, true, PredicateCategory);
  WritePredicate(dlg, net, options, predicate);
  dlg.CloseFiles(false, true);
}

// ---------------------------------------------------------------- reading

namespace {

// Wrong covers both a malformed file and one that does not fit the net or the options. Running out
// of memory is kept apart because ReadPredicate then does not ask for another file.
enum class FileVerdict { Read, Wrong, NoMemory };

// The positional reader over the open input file. Every mismatch makes the
// file wrong; the reader never runs past the end of the file.
class PredicateFileReader {
 public:
  PredicateFileReader(Dialogue& dlg, const Net& net, const NetOptions& options)
      : dlg_(dlg), net_(net), options_(options), places_(net) {}

  // Conjunctions and atoms are collected in file order and turned round at
  // the end, which gives the readers' order (each new one in front) in time
  // linear in the file.
  FileVerdict Read(Predicate& predicate) {
    if (!Header()) return FileVerdict::Wrong;
    char c = dlg_.ReadChar();
    if (c != 'C') return FileVerdict::Wrong;
    // Conjunctions gather here and reach the predicate only after the closing sign, so a wrong
    // file adds nothing to it.
    std::vector<PredicateConjunction> read;
    for (;;) {
      PredicateConjunction conjunction;
      if (!ConjunctionNumber(conjunction.number)) return FileVerdict::Wrong;
      for (;;) {
        c = dlg_.ReadChar();
        // The C read here is already the first letter of the next conjunction's heading, so the
        // next round goes straight on to its colon.
        if (c == 'C' || c == '@') break;
        if (c != 'm' && c != 't') return FileVerdict::Wrong;
        std::optional<PredicateAtom> atom;
        if (!Atom(c == 't', atom)) return FileVerdict::Wrong;
        if (atom) conjunction.atoms.push_back(*atom);
      }
      std::reverse(conjunction.atoms.begin(), conjunction.atoms.end());
      read.push_back(std::move(conjunction));
      if (c == '@') break;
    }
    // Conjunctions 1, 2, 3 in the file become 3, 2, 1 in the predicate, so evaluation tries the
    // last one in the file first.
    for (auto it = read.rbegin(); it != read.rend(); ++it) {
      predicate.AddConjunctionBack(std::move(*it));
    }
    return FileVerdict::Read;
  }

 private:
  // Skips to the given character within the current line.
  bool SkipTo(char wanted) {
    for (;;) {
      const char c = dlg_.ReadChar();
      if (c == wanted) return true;
      // The character 0 ends the search as well as a line end; without that test the loop would
      // not stop once the input is used up.
      if (c == EOL || c == 0) return false;
    }
  }
  // Skips count characters of the current line.
  bool SkipChars(int count) {
    for (int i = 0; i < count; ++i) {
      const char c = dlg_.ReadChar();
      if (c == EOL || c == 0) return false;
    }
    return true;
  }
  // Callers look at LastChar() afterwards and accept the line only if EOL ended it.
  void SkipRestOfLine() {
    while (!dlg_.AtLineEnd()) dlg_.ReadChar();
  }

  // For net 7 without colours or arc times the line has to continue with 7, one blank and BN after
  // the colon. A predicate written under other options is therefore refused even when the net is
  // the same.
  bool Header() {
    if (dlg_.ReadChar() != 'p') return false;
    if (!SkipTo(':')) return false;
    const Dialogue::Number n = dlg_.ReadNumber();
    if (!n.ok || n.terminator != ' ' || n.value != predicate_net::NetNumber(net_)) return false;
    if (dlg_.ReadChar() != (options_.Coloured() ? 'C' : 'B')) return false;
    if (dlg_.ReadChar() != (options_.arcTimed ? 'T' : 'N')) return false;
    SkipRestOfLine();
    return dlg_.LastChar() == EOL;
  }

  bool ConjunctionNumber(uint32_t& number) {
    if (!SkipTo(':')) return false;
    const Dialogue::Number n = dlg_.ReadNumber();
    // The number must be the last thing on its line, so that the next character read is the kind
    // letter of an atom, a C or the closing sign.
    if (!n.ok || n.terminator != EOL) return false;
    number = n.value;
    return true;
  }

  // One atom line after its kind letter; atom stays empty for a time atom
  // read without the time option (its line is skipped).
  bool Atom(bool timeAtom, std::optional<PredicateAtom>& atom) {
    PredicateAtom a;
    a.timeAtom = timeAtom;
    if (!SkipChars(1)) return false;
    const char sign = dlg_.ReadChar();
    if (sign != '+' && sign != '-') return false;
    a.negated = sign == '-';
    if (!SkipChars(1) || dlg_.ReadChar() != 'p') return false;
    // The sign and the p are still checked, but the place is not looked up. The true result with
    // an empty atom tells Read to go on without storing anything.
    if (timeAtom && !options_.arcTimed) {
      SkipRestOfLine();
      return dlg_.LastChar() == EOL;
    }
    if (!Place(a) || !Bounds(a)) return false;
    atom = a;
    return true;
  }

  // ReadNumber also takes the character that stopped it, so reading goes on directly behind the
  // terminator.
  bool NumberBefore(char terminator, uint32_t& value) {
    const Dialogue::Number n = dlg_.ReadNumber();
    if (!n.ok || n.terminator != terminator) return false;
    value = n.value;
    return true;
  }

  bool Place(PredicateAtom& a) {
    uint32_t number = 0;
    // Steps over the name by width without comparing it; the number alone identifies the place, so
    // a renamed place is still found.
    if (!NumberBefore('.', number) || !SkipChars(17)) return false;
    std::optional<predicate_net::PlaceRef> place;
    if (options_.Coloured()) {
      uint32_t position = 0;
      if (!NumberBefore('.', position) || !SkipChars(17)) return false;
      place = places_.Colour(number, position);
      a.colouredPlace = static_cast<uint16_t>(number);
      a.colourPosition = position;
    } else if (number <= 65535) {
      place = places_.Find(number);
    }
    if (!place) return false;
    a.place = place->number;
    a.placeIndex = place->index;
    return true;
  }

  // For a line ending in "low =  2  upp = oo" the lower bound becomes 2, the search moves on to
  // the second equals sign, and the failed number read that stopped at o gives Infinite32. The
  // second o goes with the rest of the line.
  bool Bounds(PredicateAtom& a) {
    if (!SkipTo('=')) return false;
    Dialogue::Number n = dlg_.ReadNumber();
    if (!n.ok) return false;
    a.lower = n.value;
    // If the equals sign itself ended the first number it has already been read, and searching for
    // another would run to the line end.
    if (n.terminator != '=' && !SkipTo('=')) return false;
    n = dlg_.ReadNumber();
    if (n.ok) {
      a.upper = n.value;
    } else if (n.terminator == 'o' || n.terminator == 'O') {
      a.upper = Infinite32;
    } else {
      return false;
    }
    SkipRestOfLine();
    return dlg_.LastChar() == EOL;
  }

  Dialogue& dlg_;
  const Net& net_;
  const NetOptions& options_;
  predicate_net::PlaceIndex places_;
};

// The name ReadPredicate opens for a given file name: the default name with
// the extension of predicate files.
std::string PredicateFileName(std::string_view fileName) {
  std::string name(fileName);
  // Only the last three characters are exchanged, so demo.net keeps "demo." and takes the new
  // extension. A name of three characters or fewer stays as it is.
  if (name.size() > 3) name.replace(name.size() - 3, 3, CategoryOf(PredicateCategory).extension);
  return name;
}

// ---------------------------------------------------------------- terminal

class TerminalPredicateDialogue {
 public:
  TerminalPredicateDialogue(Dialogue& dlg, Net& net, const NetOptions& options,
                            Predicate& predicate)
      : dlg_(dlg), net_(net), options_(options), predicate_(predicate), places_(net) {}

  // The counter advances with each round, also when a round stores nothing. Rounds 1 and 3 with
  // atoms and an empty round 2 leave conjunctions numbered 3 and 1, the newest in front.
  void Run() {
    uint32_t k = 0;
    do {
      ++k;
      dlg_.TermText("Please, give the conjunction nr.");
      dlg_.TermNumber(k, 3);
      dlg_.TermLn();
      // The conjunction is created only when its first atom is kept. Adding it at once would leave
      // an empty one after a round without atoms, and that would satisfy the predicate in every
      // state.
      pending_ = true;
      dlg_.TermText("Token atoms:", true);
      ReadAtoms(false, k);
      if (options_.arcTimed) {
        dlg_.TermText("Time atoms:", true);
        ReadAtoms(true, k);
      }
    } while (dlg_.AskYesNo("Next conjunction"));
  }

 private:
  void ReadAtoms(bool timeAtoms, uint32_t k) {
    for (;;) {
      PredicateAtom a;
      a.timeAtom = timeAtoms;
      // Giving no usable place is how the user ends the list of atoms.
      if (!ChoosePlace(a)) return;
      dlg_.TermChar(':');
      if (options_.Coloured())
        dlg_.TermLn();
      else
        dlg_.TermChar(' ');
      const bool valid = ReadBounds(a);
      dlg_.TermLn();
      // Refused bounds discard the atom and lead back to the choice of a place; the conjunction
      // goes on.
      if (!valid) continue;
      a.negated = dlg_.AskYesNo("Negate the atom");
      if (a.lower == 0 && a.upper == Infinite32) continue;  // always holds
      if (pending_) {
        predicate_.AddConjunctionFront(k);
        pending_ = false;
      }
      predicate_.AddAtomFront(a);
    }
  }

  bool ChoosePlace(PredicateAtom& a) {
    const bool coloured = options_.Coloured();
    const NodeChoice choice = AskNode(dlg_, net_, options_, true, coloured);
    // The range test comes before the lookup because PredicateAtom receives the place number in
    // the 16 bits of PlaceRef.
    if (!choice.Found() || choice.node == NoNode || choice.node > 65535) return false;
    const std::optional<predicate_net::PlaceRef> place = places_.Find(choice.node);
    if (!place) return false;
    a.place = place->number;
    a.placeIndex = place->index;
    if (coloured) {
      a.colouredPlace = static_cast<uint16_t>(choice.aggregate);
      a.colourPosition = choice.colour;
    }
    return true;
  }

  // A lower bound must be a number, whereas anything else given as upper bound means no limit.
  // Bounds such as 5 and 3 are refused, since no value could lie between them.
  bool ReadBounds(PredicateAtom& a) {
    dlg_.TermText("lower bound = ");
    const Dialogue::Number low = dlg_.ReadNumber();
    if (!low.ok) return false;
    a.lower = low.value;
    dlg_.TermText("   upper bound = ");
    const Dialogue::Number upp = dlg_.ReadNumber();
    if (upp.ok) {
      if (upp.value < a.lower) {
        dlg_.TermText("<lower??");
        return false;
      }
      a.upper = upp.value;
    } else {
      // This only completes the display; the bound becomes unlimited whichever character ended the
      // input.
      if (UpperLetter(upp.terminator) == 'O') dlg_.TermText("oo");
      a.upper = Infinite32;
    }
    return true;
  }

  Dialogue& dlg_;
  Net& net_;
  const NetOptions& options_;
  Predicate& predicate_;
  predicate_net::PlaceIndex places_;
  bool pending_ = false;
};

void ReadPredicateFromTerminal(Dialogue& dlg, Net& net, const NetOptions& options,
                               Predicate& predicate) {
  try {
    TerminalPredicateDialogue(dlg, net, options, predicate).Run();
  } catch (const std::bad_alloc&) {
    dlg.TermText(" no memory");
    // Atoms stored before memory ran out are thrown away, so that no half-entered predicate is
    // evaluated or written.
    predicate.Free();
    return;
  }
  dlg.OutText("Predicate read from terminal");
  dlg.OutLn();
  // A dialogue that kept no atom leaves the predicate empty, and no file is offered for it.
  if (!predicate.Empty() && dlg.AskYesNo("Write a file"))
    WritePredicateFile(dlg, net, options, predicate);
}

// Turns an allocation failure into a verdict, so that the caller reaches its closing of the input
// file on this path too.
FileVerdict ReadOpenPredicateFile(Dialogue& dlg, const Net& net, const NetOptions& options,
                                  Predicate& predicate) {
  try {
    return PredicateFileReader(dlg, net, options).Read(predicate);
  } catch (const std::bad_alloc&) {
    return FileVerdict::NoMemory;
  }
}

}  // namespace

namespace {

// Missing arises only when a file name was given and Terminal only when none was, so a named
// request never falls back to the dialogue.
enum class PredicateInput { File, Terminal, Missing };

PredicateInput OpenPredicateInput(Dialogue& dlg, std::string_view fileName) {
  if (!fileName.empty()) {
    // The test for existence comes before the default name is changed, so a missing file leaves
    // that name as it was.
    if (!dlg.FileExists(PredicateFileName(fileName))) return PredicateInput::Missing;
    dlg.Naming().defaultName = std::string(fileName);
    // The call returns a set of flags, of which only the one for an open input file counts here.
    const bool open = dlg.OpenCategoryFile(true, false, PredicateCategory + AskNot) & InputFileOpen;
    return open ? PredicateInput::File : PredicateInput::Missing;
  }
  dlg.TermText("Predicate ");
  const bool open = dlg.OpenCategoryFile(true, false, PredicateCategory) & InputFileOpen;
  return open ? PredicateInput::File : PredicateInput::Terminal;
}

// Keeps the automatic naming of file names as it was on entry.
class AutomaticNamingGuard {
 public:
  explicit AutomaticNamingGuard(Dialogue& dlg) : dlg_(dlg), saved_(dlg.Naming().automaticNaming) {}
  ~AutomaticNamingGuard() { dlg_.Naming().automaticNaming = saved_; }
  // A copy would write the saved setting back a second time when it is destroyed.
  AutomaticNamingGuard(const AutomaticNamingGuard&) = delete;
  AutomaticNamingGuard& operator=(const AutomaticNamingGuard&) = delete;

 private:
  Dialogue& dlg_;
  bool saved_;
};

}  // namespace

// Returns false only for a named file that is missing or wrong. Running out of memory returns true
// with an empty predicate, so a caller that needs atoms has to test for that itself. Without a
// name the loop goes on until a file is read, memory runs out or input comes from the terminal.
bool ReadPredicate(Dialogue& dlg, Net& net, const NetOptions& options, Predicate& predicate,
                   std::string_view fileName) {
  // The loop may switch automatic naming off; the guard puts it back on every way out.
  AutomaticNamingGuard naming(dlg);
  for (;;) {
    predicate.Free();
    switch (OpenPredicateInput(dlg, fileName)) {
      case PredicateInput::Missing:
        dlg.TermText(": file not found");
        return false;
      case PredicateInput::Terminal:
        ReadPredicateFromTerminal(dlg, net, options, predicate);
        return true;
      case PredicateInput::File:
        break;
    }
    const FileVerdict verdict = ReadOpenPredicateFile(dlg, net, options, predicate);
    if (verdict == FileVerdict::Read) {
      dlg.OutText("Predicate read from ");
      dlg.OutText(dlg.InputName());
      dlg.OutLn();
      dlg.CloseFiles(true, false);
      return true;
    }
    // The rejected file is closed before the next round opens another as input.
    dlg.CloseFiles(true, false);
    predicate.Free();
    if (verdict == FileVerdict::NoMemory) {
      dlg.TermText(" no memory");
      return true;
    }
    dlg.TermText(" wrong file! ");
    // The same named file would prove wrong again, and so would the file
    // that automatic naming takes without asking: the user is asked instead.
    if (!fileName.empty()) return false;
    dlg.Naming().automaticNaming = false;
  }
}

}  // namespace tirm
