// The formula text of one check and its parsing.
#include "ctl/FormulaInput.h"

#include <filesystem>

#include "Session.h"

namespace tirm {

namespace {

// Obtains the text of one formula and turns it into a numbered tree. ReadFormulaText takes it from
// a file or, when none is opened, from the keyboard, and repeats until the user accepts it.
// ParseFormulaText then passes the text through a temporary file, parses it, and either lists the
// errors on the terminal or numbers the tree and writes its canonical form. The session supplies
// the dialogue, the net and the options that decide which syntax is allowed.
constexpr char Backspace = 8;
constexpr char Bell = 7;

const char* const HelpAlways[] = {
    " Boolean combination: NOT f, f1 AND f2, f1 OR f2, f1 IMPL f2, f1 EQUIV f2",
    " Temporal operators : EX f, EF f, EG f, E[f1 U f2], E[f1 B f2]",
    "                      AX f, AF f, AG f, A[f1 U f2], A[f1 B f2]",
    // The help line of predicates, in two pieces.
    " Predicates         : disjunction of conjunctions of intervall speci"
    "fications",
    "                      use P and a number or a file name (*.pdc with quotes)",
    "                      to refer to a predicate e.g  P1  or  P\"pred1.pdc\"",
    " Atomic propositions: references to the marking of a place by number or name",
    "                      and comparisons > < = <> >= <= of markings and marking",
    "                      sums e.g.  p1   m(p1)=0  or   m(p1)+m(p2)=1",
    "                      for reference by name use quotes e.g.  m(p\"end\")",
    "                      a reference without m( ) is interpreted as  m( )>0",
};
const char* const HelpColoured =
    "                      use a dot for colored nodes e.g.  m(p\"end\".\"last\")";
const char* const HelpTimed[] = {
    "                      use u( ) instead of m( ) for clock positions",
    " Time constraints:    intervalls [low, high] attached to EX, EF, EU,",
    "                      AX, AF, and AU as timing constraints",
    "                      e.g.  EF[1,oo] m(p1)  or  E[ m(p1) U[0,1] m(p2) ]",
};
const char* const HelpTransitions[] = {
    " Transition formulae: boolean combinations of references to transitions",
    "                      attached to the quantifiers E and A to limit the",
    "                      range of temporal operators e.g.  E t1 F m(p1)",
    "                      or  A (t\"one\" OR t\"two\") G P\"invar.pdc\"",
};

void SyntaxHelp(Session& session) {
  Dialogue& dlg = session.dlg;
  dlg.TermText("Syntax:", true);
  dlg.TermLn();
  for (const char* line : HelpAlways) dlg.TermText(line, true);
  // The coloured and timed lines appear only where the parser, given the same two options, accepts
  // that syntax.
  if (session.options.Coloured()) dlg.TermText(HelpColoured, true);
  if (session.options.arcTimed)
    for (const char* line : HelpTimed) dlg.TermText(line, true);
  for (const char* line : HelpTransitions) dlg.TermText(line, true);
  dlg.TermLn();
}

std::string TypeFormula(Session& session) {
  Dialogue& dlg = session.dlg;
  SyntaxHelp(session);
  dlg.TermText("Please, type the formula to check:", true);
  std::string text;
  for (;;) {
    const unsigned char key = dlg.ReadKey();
    if (key == static_cast<unsigned char>(EOL)) break;
    // Tested before the length limit, so a full text can still be shortened. The sequence steps
    // back, blanks the character and steps back again; on an empty text only the bell sounds.
    if (key == Backspace) {
      if (text.empty()) {
        dlg.TermChar(Bell);
      } else {
        text.pop_back();
        dlg.TermText("\b \b");
      }
      continue;
    }
    // A key beyond the limit is neither stored nor echoed, so the screen keeps showing exactly
    // what will be parsed.
    if (text.size() >= TypedFormulaLimit) {
      dlg.TermChar(Bell);
      continue;
    }
    text.push_back(static_cast<char>(key));
    dlg.TermChar(static_cast<char>(key));
  }
  dlg.TermLn();
  return text;
}

// The open input file up to its first "@" or its end; a line end is read as
// a blank, so that a formula written over several lines is read whole.
FormulaSource ReadFormulaFile(Session& session) {
  Dialogue& dlg = session.dlg;
  FormulaSource f;
  for (;;) {
    const char c = dlg.ReadChar();
    if (c == 0 || c == '@') break;
    // Tested after the end of the file, so a text of exactly 524288 characters is still accepted
    // and only a further character makes it too long.
    if (f.text.size() >= FormulaBufferSize) {
      f.tooLong = true;
      break;
    }
    f.text.push_back(c == EOL ? ' ' : c);
  }
  const std::string name = dlg.InputName();
  dlg.CloseFiles(true, false);
  dlg.OutText("Formula read from ");
  dlg.OutText(name);
  dlg.OutLn();
  dlg.TermText("Formula read:", true);
  // A text cut off at the limit is not echoed; the flag goes back to the caller with the part read
  // so far.
  if (f.tooLong) return f;
  WriteWholeText(session, f.text, true, true);
  dlg.TermLn();
  dlg.OutLn();
  return f;
}

void OfferToWrite(Session& session, const std::string& text) {
  Dialogue& dlg = session.dlg;
  if (!dlg.AskYesNo("WRITE the formula to a file")) return;
  const uint32_t open = dlg.OpenCategoryFile(false, true, CatFormula);
  // The output is closed on this path too, so a declined or failed opening leaves the dialogue as
  // a finished write does.
  if (!(open & OutputFileOpen)) {
    dlg.CloseFiles(false, true);
    return;
  }
  for (char c : text) dlg.OutChar(c);
  dlg.OutLn();
  dlg.CloseFiles(false, true);
}

}  // namespace

// Adds no line end; callers write their own to whichever side they used.
void WriteWholeText(Session& session, const std::string& text, bool toTerminal, bool toOutput) {
  Dialogue& dlg = session.dlg;
  for (char c : text) {
    if (toTerminal) dlg.TermChar(c);
    if (toOutput) dlg.OutChar(c);
  }
}

FormulaSource ReadFormulaText(Session& session) {
  Dialogue& dlg = session.dlg;
  for (;;) {
    dlg.TermText("Formula ");
    const uint32_t open = dlg.OpenCategoryFile(true, false, CatFormula);
    // Created anew in each round, so a refused text leaves neither its characters nor its typed
    // mark behind.
    FormulaSource f;
    if (open & InputFileOpen) {
      f = ReadFormulaFile(session);
    } else {
      f.text = TypeFormula(session);
      f.typed = true;
    }
    if (!dlg.AskYesNo("ok")) continue;
    if (f.typed) OfferToWrite(session, f.text);
    return f;
  }
}

std::optional<ParseResult> ParseFormulaText(Session& session, const std::string& text) {
  Dialogue& dlg = session.dlg;
  const std::filesystem::path temporary = dlg.PathOf("ctltmp");
  {
    // The inner block destroys the writer before the same file is opened for reading.
    TextFile out;
    if (!out.Create(temporary) || !out.Write(text)) {
      dlg.TermText("Could not open temporary output file", true);
      return std::nullopt;
    }
  }
  std::string buffer;
  {
    // Binary mode keeps line ends as they are in the file, and with them the line and column of
    // each error.
    std::FILE* in = std::fopen(temporary.c_str(), "rb");
    if (in == nullptr) {
      dlg.TermText("Could not open temporary input file", true);
      return std::nullopt;
    }
    char block[16384];
    std::size_t got = 0;
    while ((got = std::fread(block, 1, sizeof block, in)) > 0 && buffer.size() < FormulaBufferSize)
      buffer.append(block, got);
    std::fclose(in);
  }
  // While this is on, the error listing and the messages about predicates go to the terminal. The
  // old state is restored on both ways out, before anything is written to the current output.
  const bool old = dlg.RedirectToTerminal(true);
  dlg.TermText("Parsing formula:", true);
  FormulaContext context;
  context.net = &session.net;
  context.coloured = session.options.Coloured();
  context.timed = session.options.arcTimed;
  // Called by the parser in the middle of the formula, at each predicate not yet loaded. A
  // reference by file name always reads with the extension pdc; one by number passes an empty
  // name. A false result becomes a parse error at the reference.
  context.loadPredicate = [&session](LoadedPredicate& p) {
    Dialogue& d = session.dlg;
    if (!p.fileName.empty()) {
      d.TermText("Read file ");
      d.TermText(p.fileName, true);
      const std::string name = Dialogue::ChangeExtension(p.fileName, "pdc");
      return ReadPredicate(d, session.net, session.options, p.predicate, name);
    }
    d.TermText("Predicate ");
    d.TermText("nr.");
    d.TermNumber(p.number, 1);
    d.TermLn();
    d.TermText(":", true);
    return ReadPredicate(d, session.net, session.options, p.predicate, "");
  };
  ParseResult result = ParseFormula(buffer, context);
  if (!result.Ok()) {
    // The listing takes the very buffer that was parsed, so the positions in the errors fit its
    // lines.
    WriteErrorListing(dlg, buffer, result.errors, context.coloured);
    dlg.TermText("The formula has errors.", true);
    dlg.RedirectToTerminal(old);
    dlg.OutText("The formula has errors.");
    dlg.OutLn();
    return std::nullopt;
  }
  dlg.RedirectToTerminal(old);
  // Replaces the character positions stored during parsing by preorder numbers, so it must wait
  // until the parse is over.
  NumberFormula(result.formula);
  const std::string canonical = FormulaText(result.formula, result.formula.root);
  dlg.OutText("Formula:");
  dlg.OutLn();
  WriteWholeText(session, canonical, false, true);
  dlg.OutLn();
  WriteWholeText(session, canonical, true, false);
  dlg.TermLn();
  dlg.TermLn();
  return result;
}

}  // namespace tirm
