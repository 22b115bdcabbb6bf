// Predicates: atoms, evaluation, the file format, the positional reader with
// its wrong-file rule, and the terminal dialogue.
#include "firing/Predicates.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Session.h"

namespace tirm {
namespace {

// Makes a token atom for a place whose number is its index plus one. The tests on plain marking
// vectors depend on placeIndex, which selects the element to compare.
PredicateAtom Token(uint32_t index, uint32_t lower, uint32_t upper, bool negated = false) {
  PredicateAtom a;
  a.place = static_cast<uint16_t>(index + 1);
  a.placeIndex = index;
  a.lower = lower;
  a.upper = upper;
  a.negated = negated;
  return a;
}

TEST(Predicate, AtomsHoldByTheirBounds) {
  struct Case {
    const char* name;
    PredicateAtom atom;
    uint32_t tokens;
    uint32_t clock;
    bool holds;
  };
  // A time atom compares the clock, and only on a marked place. On an unmarked place it holds even
  // with clock 9 outside [2,3].
  PredicateAtom time = Token(0, 2, 3);
  time.timeAtom = true;
  PredicateAtom negatedTime = time;
  // Negation turns the whole result round, the unmarked case included: clock 9 on an unmarked
  // place now fails, and clock 4 on a marked one holds.
  negatedTime.negated = true;
  const Case cases[] = {
      {"inside", Token(0, 2, 4), 3, 0, true},
      {"at the lower bound", Token(0, 2, 4), 2, 0, true},
      {"at the upper bound", Token(0, 2, 4), 4, 0, true},
      {"below", Token(0, 2, 4), 1, 0, false},
      {"above", Token(0, 2, 4), 5, 0, false},
      {"no upper bound", Token(0, 2, Infinite32), 4000000000u, 0, true},
      {"negated, empty place", Token(0, 2, 4, true), 0, 0, true},
      {"negated, one token", Token(0, 2, 4, true), 1, 0, true},
      {"negated, inside", Token(0, 2, 4, true), 3, 0, false},
      {"negated, five tokens", Token(0, 2, 4, true), 5, 0, true},
      {"time atom on an unmarked place", time, 0, 9, true},
      {"time atom inside", time, 1, 3, true},
      {"time atom outside", time, 1, 4, false},
      {"negated time atom on an unmarked place", negatedTime, 0, 9, false},
      {"negated time atom outside", negatedTime, 1, 4, true},
  };
  for (const Case& c : cases) EXPECT_EQ(c.atom.Holds(c.tokens, c.clock), c.holds) << c.name;
}

TEST(Predicate, TheFirstSatisfiedConjunctionInListOrderCounts) {
  Predicate p;
  uint32_t number = 99;
  const std::vector<uint32_t> marking{1, 3};
  // A predicate without conjunctions is satisfied by no marking. The empty braces stand for the
  // clocks, which token atoms do not need.
  EXPECT_FALSE(EvaluatePredicate(p, marking, {}, number)) << "the empty predicate";
  // Both calls insert at the front, and an atom goes into the conjunction added last. The numbers
  // 5, 8, 2 therefore end up in the order 2, 8, 5, and within conjunction 2 the atom for index 1
  // comes before the one for index 0.
  p.AddConjunctionFront(5);
  p.AddAtomFront(Token(0, 1, 1));
  p.AddConjunctionFront(8);
  p.AddAtomFront(Token(1, 4, Infinite32));
  p.AddConjunctionFront(2);
  p.AddAtomFront(Token(0, 1, 1));
  p.AddAtomFront(Token(1, 3, 3));
  ASSERT_EQ(p.Conjunctions().size(), 3u);
  EXPECT_EQ(p.Conjunctions()[0].number, 2u);
  EXPECT_EQ(p.Conjunctions()[0].atoms[0].placeIndex, 1u);
  struct Case {
    std::vector<uint32_t> marking;
    bool satisfied;
    uint32_t number;
  };
  // {1,3} satisfies conjunctions 2 and 5, and 2 wins because it stands first. {1,0} fails 2 and 8
  // on the second place and reaches 5. {0,4} has enough tokens for 8, and {0,3} satisfies none.
  const Case cases[] = {
      {{1, 3}, true, 2}, {{1, 0}, true, 5}, {{0, 4}, true, 8}, {{0, 3}, false, 0}};
  for (const Case& c : cases) {
    number = 0;
    EXPECT_EQ(EvaluatePredicate(p, c.marking, {}, number), c.satisfied);
    // The number is compared only on success; for an unsatisfied predicate the test demands
    // nothing of it.
    if (c.satisfied) {
      EXPECT_EQ(number, c.number);
    }
  }
}

// A session in a fresh working directory; the current output is the
// terminal, so everything written can be read from the console.
class PredicateFiles : public ::testing::Test {
 protected:
  PredicateFiles() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tirm-pred-XXXXXX").string();
    // mkdtemp replaces the X characters inside the buffer it is given, so pattern holds the name
    // of the created directory afterwards. The string must be writable for that, which is why
    // data() is taken from a non-const object.
    if (mkdtemp(pattern.data()) != nullptr) dir_ = pattern;
  }
  ~PredicateFiles() override {
    // With an error code remove_all reports a failed removal instead of throwing, which matters in
    // a destructor.
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  // May be called several times in one test: it builds a new console and session on the small net
  // but keeps the directory, so files added earlier remain. The net number 7 and the options must
  // agree with the header of a predicate file for it to be accepted.
  void Start(std::string keys, bool coloured = false, bool timed = false) {
    console_ = std::make_unique<ScriptConsole>(std::move(keys));
    session_ = std::make_unique<Session>(*console_, dir_);
    session_->dlg.EnableTerminal(true);
    session_->options.tokenType = coloured ? 'C' : 'B';
    session_->options.arcTimed = timed;
    Net& net = session_->net;
    net.number = 7;
    net.NewNode(1, true)->name = MakeName("alpha");
    // The second place has number 12 but index 1, so a mix-up of place number and place index
    // shows in the tests.
    net.NewNode(12, true);
    net.NewNode(1, false);
    if (coloured) {
      auto agg = Net::NewAggregate(5, 2);
      agg->name = MakeName("cp");
      agg->members[0] = net.FindNode(1, true);
      // p1 and p12 become colours 1 and 2 of the coloured place 5. Position 2 in a file or
      // dialogue therefore means place 12.
      agg->members[1] = net.FindNode(12, true);
      Aggregate* a = net.InsertAggregate(true, std::move(agg));
      net.FindNode(1, true)->aggregate = a;
      net.FindNode(12, true)->aggregate = a;
      net.FindNode(12, true)->name = MakeName("blue");
    }
  }
  void AddFile(const std::string& name, const std::string& text) {
    // Binary mode keeps each "\r\n" as written, and opening the file truncates it, so a loop can
    // reuse one name without remains of a longer text.
    std::ofstream(dir_ / name, std::ios::binary) << text;
  }
  std::string FileText(const std::string& name) {
    std::ifstream in(dir_ / name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // A name makes ReadPredicate take that file and return false when it is wrong or missing. With
  // an empty name the source is chosen in the dialogue, which goes on after a wrong file.
  bool Read(Predicate& p, const std::string& name) {
    return ReadPredicate(session_->dlg, session_->net, session_->options, p, name);
  }
  std::string Terminal() const {
    std::string text;
    for (char c : console_->Output())
      if (c != '\r') text += c;
    return text;
  }
  // Moves on by one character after each match, so overlapping occurrences would be counted too.
  static std::size_t Count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
      ++n;
    return n;
  }

  std::filesystem::path dir_;
  // session_ is built from the console and is declared after it, so that it is destroyed before
  // it.
  std::unique_ptr<ScriptConsole> console_;
  std::unique_ptr<Session> session_;
};

const std::string kAlpha = "alpha           ";
// The name field is 16 columns wide. A place without a name fills it with blanks, which keeps the
// bounds in their fixed columns.
const std::string kBlank(16, ' ');

std::string GoodFile(char type = 'B', char time = 'N') {
  // The std::string in front makes each + a concatenation; adding a char to a string literal would
  // be pointer arithmetic. The default letters B and N match the options Start sets, so any other
  // letter yields a header that disagrees.
  return std::string("predicate for net:   7 ") + type + time + "\r\n" +
         "Conjunction nr:  3\r\n"
         "m - p1." +
         kAlpha +
         "  low =  2  upp = 4\r\n"
         "m + p12." +
         kBlank +
         "  low =  0  upp = oo\r\n"
         "Conjunction nr:  1\r\n"
         "m + p12." +
         kBlank +
         "  low = 10  upp = 10\r\n"
         "@\r\n";
}

TEST_F(PredicateFiles, ReadingReversesConjunctionsAndAtoms) {
  Start("");
  AddFile("p.pdc", GoodFile());
  Predicate p;
  ASSERT_TRUE(Read(p, "p.pdc"));
  ASSERT_EQ(p.Conjunctions().size(), 2u);
  // Each conjunction and each atom is put at the front as it is read, so the last one in the file
  // comes first: conjunction 1 before 3, and p12 before p1.
  const PredicateConjunction& first = p.Conjunctions()[0];
  EXPECT_EQ(first.number, 1u);
  ASSERT_EQ(first.atoms.size(), 1u);
  EXPECT_EQ(first.atoms[0].place, 12);
  EXPECT_EQ(first.atoms[0].placeIndex, 1u);
  EXPECT_EQ(first.atoms[0].lower, 10u);
  EXPECT_EQ(first.atoms[0].upper, 10u);
  const PredicateConjunction& second = p.Conjunctions()[1];
  EXPECT_EQ(second.number, 3u);
  // The atom with bounds 0 and oo is kept when it comes from a file, although it restricts
  // nothing; the terminal dialogue drops such an atom.
  ASSERT_EQ(second.atoms.size(), 2u);
  EXPECT_EQ(second.atoms[0].place, 12);
  EXPECT_EQ(second.atoms[0].upper, Infinite32);
  EXPECT_FALSE(second.atoms[0].negated);
  EXPECT_EQ(second.atoms[1].place, 1);
  EXPECT_TRUE(second.atoms[1].negated);
  EXPECT_EQ(second.atoms[1].lower, 2u);
  EXPECT_EQ(second.atoms[1].upper, 4u);
  EXPECT_NE(Terminal().find("Predicate read from p.pdc"), std::string::npos);
}

TEST_F(PredicateFiles, WrittenFileHasTheFixedLayoutAndReadsBackReversed) {
  Start("\n");
  AddFile("p.pdc", GoodFile());
  Predicate p;
  ASSERT_TRUE(Read(p, "p.pdc"));
  // The single "\n" in the script accepts this default as the name of the file to write.
  session_->dlg.Naming().defaultName = "q.pdc";
  // Writes in list order, which the reading has already reversed once. The expected text therefore
  // starts with conjunction 1.
  WritePredicateFile(session_->dlg, session_->net, session_->options, p);
  EXPECT_EQ(FileText("q.pdc"),
            "predicate for net:   7 BN\r\n"
            "Conjunction nr:  1\r\n"
            "m + p12." +
                kBlank +
                "  low = 10  upp = 10\r\n"
                "Conjunction nr:  3\r\n"
                "m + p12." +
                kBlank +
                "  low =  0  upp = oo\r\n"
                "m - p1." +
                kAlpha +
                "  low =  2  upp = 4\r\n"
                "@\r\n");
  Predicate back;
  ASSERT_TRUE(Read(back, "q.pdc"));
  ASSERT_EQ(back.Conjunctions().size(), 2u);
  // The second reading reverses again and restores the order of the first file, with conjunction 3
  // and its p1 atom in front.
  EXPECT_EQ(back.Conjunctions()[0].number, 3u);
  EXPECT_EQ(back.Conjunctions()[0].atoms[0].place, 1);
}

TEST_F(PredicateFiles, ColouredPlacesAreWrittenWithTheirColour) {
  Start("", true);
  const std::string file =
      "predicate for net:   7 CN\r\n"
      "Conjunction nr:  1\r\n"
      "m + p5.cp              ;2.blue              low =  0  upp = 3\r\n"
      "@\r\n";
  AddFile("c.pdc", file);
  Predicate p;
  ASSERT_TRUE(Read(p, "c.pdc"));
  ASSERT_EQ(p.Conjunctions().size(), 1u);
  const PredicateAtom& a = p.Conjunctions()[0].atoms.at(0);
  // Both identities are kept: place is the node behind the colour, while colouredPlace and
  // colourPosition keep the 5;2 that is needed to write the line back unchanged.
  EXPECT_EQ(a.place, 12);
  EXPECT_EQ(a.placeIndex, 1u);
  EXPECT_EQ(a.colouredPlace, 5);
  EXPECT_EQ(a.colourPosition, 2u);
  EXPECT_EQ(a.upper, 3u);
  // Marks the end of what the reading has written, so that only the output of WritePredicate is
  // compared.
  std::size_t before = console_->Output().size();
  WritePredicate(session_->dlg, session_->net, session_->options, p);
  std::string written;
  for (char c : console_->Output().substr(before))
    if (c != '\r') written += c;
  EXPECT_EQ(written,
            "predicate for net:   7 CN\n"
            "Conjunction nr:  1\n"
            "m + p5.cp              ;2.blue              low =  0  upp = 3\n"
            "\n");  // the terminal shows no '@'
}

TEST_F(PredicateFiles, TimeAtomsNeedTheTimeOption) {
  const std::string withTime =
      "predicate for net:   7 BN\r\n"
      "Conjunction nr:  1\r\n"
      "t + p1." +
      kAlpha +
      "  low =  2  upp = 4\r\n"
      "m + p1." +
      kAlpha +
      "  low =  1  upp = 1\r\n"
      "@\r\n";
  Start("");
  AddFile("t.pdc", withTime);
  Predicate p;
  ASSERT_TRUE(Read(p, "t.pdc"));
  // Header and options agree that no time is used, so the file is accepted; the t line is passed
  // over and the m line after it is still read.
  ASSERT_EQ(p.Conjunctions().at(0).atoms.size(), 1u) << "the time atom is ignored";
  EXPECT_FALSE(p.Conjunctions()[0].atoms[0].timeAtom);
}

TEST_F(PredicateFiles, WrongNamedFilesEndTheReadingAtOnce) {
  struct Case {
    const char* name;
    std::string text;
    // Sets the time option of the session, so that one case can disagree with a header that is
    // otherwise good.
    bool timed;
  };
  const std::string conj = "Conjunction nr:  1\r\n";
  const std::string atom = "m + p1." + kAlpha + "  low =  2  upp = 4\r\n";
  // The cases spread the fault over header, atom line, conjunction line and end mark. A predicate
  // without any conjunction is refused as well, although its header and end mark are in order.
  const Case cases[] = {
      {"wrong first character", "Predicate for net:   7 BN\r\n" + conj + atom + "@\r\n", false},
      {"another net", "predicate for net:   8 BN\r\n" + conj + atom + "@\r\n", false},
      {"coloured tokens", GoodFile('C'), false},
      {"time option in the file only", GoodFile('B', 'T'), false},
      {"time option in the options only", GoodFile('B', 'N'), true},
      {"unknown place",
       "predicate for net:   7 BN\r\n" + conj + "m + p2." + kBlank + "  low =  2  upp = 4\r\n@\r\n",
       false},
      {"missing =",
       "predicate for net:   7 BN\r\n" + conj + "m + p1." + kAlpha + "  low    2  upp   4\r\n@\r\n",
       false},
      {"bad sign",
       "predicate for net:   7 BN\r\n" + conj + "m * p1." + kAlpha + "  low =  2  upp = 4\r\n@\r\n",
       false},
      {"cut short", "predicate for net:   7 BN\r\n" + conj + "m + p1.alp", false},
      {"no end mark", "predicate for net:   7 BN\r\n" + conj + atom, false},
      {"no conjunction line", "predicate for net:   7 BN\r\n" + atom + "@\r\n", false},
      {"no conjunction at all", "predicate for net:   7 BN\r\n@\r\n", false},
      {"conjunction number not ending its line",
       "predicate for net:   7 BN\r\nConjunction nr:  1 x\r\n" + atom + "@\r\n", false},
      {"empty file", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Start("", false, c.timed);
    AddFile("w.pdc", c.text);
    Predicate p;
    EXPECT_FALSE(Read(p, "w.pdc"));
    // Nothing read before the fault may remain: in the case without an end mark a complete atom
    // has already been parsed.
    EXPECT_TRUE(p.Empty());
    EXPECT_EQ(Count(Terminal(), " wrong file! "), 1u);
    // The input has to be back at the terminal after a failure, or later questions would still be
    // answered from the file.
    EXPECT_TRUE(session_->dlg.InputIsTerminal());
  }
}

TEST_F(PredicateFiles, EveryCutOfAGoodFileEndsTheReading) {
  const std::string good = GoodFile();
  // Starts with the empty file and stops one character short of the whole text, so the longest cut
  // ends in "@\r".
  for (std::size_t length = 0; length < good.size(); ++length) {
    SCOPED_TRACE(length);
    Start("");
    AddFile("cut.pdc", good.substr(0, length));
    Predicate p;
    // Only a cut inside the final line end leaves a complete predicate (the
    // last character of a file reads as its end).
    const bool read = Read(p, "cut.pdc");
    EXPECT_EQ(read, length == good.size() - 1);
    EXPECT_TRUE(session_->dlg.InputIsTerminal());
    if (!read) {
      EXPECT_TRUE(p.Empty());
    }
  }
}

TEST_F(PredicateFiles, MissingNamedFile) {
  Start("");
  Predicate p;
  EXPECT_FALSE(Read(p, "none.pdc"));
  EXPECT_NE(Terminal().find(": file not found"), std::string::npos);
}

TEST_F(PredicateFiles, AWrongChosenFileAsksForAnother) {
  // The file "bad" is wrong; the terminal is chosen next and no atom given.
  Start("bad\n!qN");
  AddFile("bad.pdc", "nonsense\r\n");
  Predicate p;
  // Input from the terminal counts as read even when no atom is given, so the result is true and
  // the predicate empty. The key q ends the atoms and N declines a further conjunction.
  EXPECT_TRUE(Read(p, ""));
  EXPECT_TRUE(p.Empty());
  const std::string t = Terminal();
  EXPECT_EQ(Count(t, " wrong file! "), 1u);
  EXPECT_NE(t.find("Predicate read from terminal"), std::string::npos);
}

TEST_F(PredicateFiles, AWrongFileTakenWithoutAskingIsNotTakenAgain) {
  Start("!qN");
  AddFile("bad.pdc", "nonsense\r\n");
  // With automatic naming on, bad.pdc is derived from this name without a question. After the
  // failure the source must be asked for, or the same file would be taken again; the script's "!"
  // answers that question with the terminal.
  session_->dlg.Naming().defaultName = "bad.pnt";
  session_->dlg.Naming().automaticNaming = true;
  Predicate p;
  EXPECT_TRUE(Read(p, ""));
  EXPECT_EQ(Count(Terminal(), " wrong file! "), 1u);
  EXPECT_NE(Terminal().find("Predicate read from terminal"), std::string::npos);
  EXPECT_TRUE(session_->dlg.Naming().automaticNaming) << "restored";
}

TEST_F(PredicateFiles, TerminalDialogue) {
  // Conjunction 1: p1 in [2,4] negated, then p12 in [0,oo] (dropped);
  // conjunction 2: no atom; conjunction 3: p12 in [1,1], then p1 with an
  // upper bound below the lower one (refused).
  Start(
      "!"
      "1\n2\n4\nY"
      "12\n0\noN"
      "q"
      "Y"
      "q"
      "Y"
      "12\n1\n1\nN"
      "1\n5\n3\n"
      "q"
      "N"
      "N");
  Predicate p;
  EXPECT_TRUE(Read(p, ""));
  const std::string t = Terminal();
  EXPECT_NE(t.find("Please, give the conjunction nr.  1"), std::string::npos);
  EXPECT_NE(t.find("Please, give the conjunction nr.  3"), std::string::npos);
  EXPECT_NE(t.find(": lower bound = 2    upper bound = 4"), std::string::npos) << t;
  EXPECT_NE(t.find("Token atoms:"), std::string::npos);
  // The time option is off, so the dialogue offers token atoms only.
  EXPECT_EQ(t.find("Time atoms:"), std::string::npos);
  EXPECT_NE(t.find("oo"), std::string::npos);
  EXPECT_NE(t.find("<lower??"), std::string::npos);
  EXPECT_NE(t.find("Predicate read from terminal"), std::string::npos);
  // Conjunction 2 received no atom and is not stored, though its number is used up. The newest
  // comes first, so 3 stands before 1.
  ASSERT_EQ(p.Conjunctions().size(), 2u);
  EXPECT_EQ(p.Conjunctions()[0].number, 3u);
  // The refused entry, lower bound 5 with upper bound 3, leaves no atom behind.
  ASSERT_EQ(p.Conjunctions()[0].atoms.size(), 1u);
  EXPECT_EQ(p.Conjunctions()[0].atoms[0].place, 12);
  EXPECT_EQ(p.Conjunctions()[1].number, 1u);
  // Only the negated p1 atom is left, since p12 in [0,oo] would hold for any number of tokens.
  ASSERT_EQ(p.Conjunctions()[1].atoms.size(), 1u);
  EXPECT_TRUE(p.Conjunctions()[1].atoms[0].negated);

  struct Case {
    std::vector<uint32_t> marking;
    bool satisfied;
    uint32_t number;
  };
  // {0,1} satisfies both conjunctions and reports 3, the first in the list. {3,0} fails 3 on p12,
  // and 3 tokens lie inside the negated [2,4]. {5,0} also fails 3, but 5 lies outside [2,4], so 1
  // holds.
  for (const Case& c : {Case{{0, 1}, true, 3}, Case{{3, 0}, false, 0}, Case{{5, 0}, true, 1}}) {
    uint32_t number = 0;
    EXPECT_EQ(EvaluatePredicate(p, c.marking, {}, number), c.satisfied);
    if (c.satisfied) {
      EXPECT_EQ(number, c.number);
    }
  }
  // The net's own marking is read from its places.
  session_->net.FindNode(1, true)->marking = 5;
  uint32_t number = 0;
  // This overload takes the net in place of a marking vector. The 5 tokens on p1 lie outside the
  // negated [2,4], which gives conjunction 1 as in the last case above.
  EXPECT_TRUE(EvaluatePredicate(p, session_->net, number));
  EXPECT_EQ(number, 1u);
}

TEST_F(PredicateFiles, TerminalDialogueWithColours) {
  // Colour 2 of coloured place 5 in [1,3]; the place colour's echo ends its
  // line before the bounds.
  Start("!5\n2\n1\n3\nNqNN", true);
  Predicate p;
  EXPECT_TRUE(Read(p, ""));
  const std::string t = Terminal();
  EXPECT_NE(t.find(":\nlower bound = 1    upper bound = 3"), std::string::npos) << t;
  ASSERT_EQ(p.Conjunctions().size(), 1u);
  ASSERT_EQ(p.Conjunctions()[0].atoms.size(), 1u);
  const PredicateAtom& a = p.Conjunctions()[0].atoms[0];
  // The dialogue was given coloured place 5 and colour 2, and the atom must name the node at that
  // position, place 12.
  EXPECT_EQ(a.place, 12);
  EXPECT_EQ(a.colouredPlace, 5);
  EXPECT_EQ(a.colourPosition, 2u);
  EXPECT_EQ(a.lower, 1u);
  EXPECT_EQ(a.upper, 3u);
}

}  // namespace
}  // namespace tirm
