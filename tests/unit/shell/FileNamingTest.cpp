// The file-name dialogue, opening and closing files by category.
#include <gtest/gtest.h>

#include "ShellTestSupport.h"

namespace tirm::test {
namespace {

// Checks how a category code and typed keys become a file name and how that name is opened,
// refused or given up. AskFileName edits a stored default name and sets the category's extension;
// OpenCategoryFile repeats this dialogue until a file opens, '!' selects the terminal or the keys
// run out. The default name, automatic naming and the current output are state of the Dialogue, so
// the order of calls within a test matters. CloseFiles then leads from a result back to the
// session report, or from the report to the terminal.
struct NameCase {
  std::string keys;
  uint32_t category;
  bool isInput;
  std::string name;
  bool given;
};

TEST(AskFileName, TypedNamesAndTheirExtensions) {
  // Enter ends the name at the cursor, while '!' after at least one character keeps the rest of
  // the default: x with '!' gives xet00, x with Enter after two blanks gives nex. Enter as the
  // first key takes the whole default, and '!' as the first key means no file. A typed extension
  // is replaced by that of the category. The last row splits its literal because a 'b' directly
  // after \x7f would be read as part of the hexadecimal escape.
  const NameCase cases[] = {
      {"\n", CatPetriNet, false, "net00.pnt", true},
      {"beta\n", CatPetriNet, false, "beta.pnt", true},
      {"beta.p\n", CatPetriNet, false, "beta.pnt", true},
      {"beta.pntx\n", CatPetriNet, false, "beta.pnt", true},
      {"beta.\n", CatPetriNet, false, "beta.pnt", true},
      {"x!", CatPetriNet, false, "xet00.pnt", true},
      {"x!", CatMarking, false, "xet00.mar", true},
      {"ab\bc\n", CatPetriNet, false, "ac.pnt", true},
      {"\bq\n", CatPetriNet, false, "q.pnt", true},    // bell at position 0
      {"  x\n", CatPetriNet, false, "nex.pnt", true},  // blanks keep the default's characters
      {"!", CatPetriNet, true, "", false},
      {"!", CatMarking, false, "", false},
      {std::string("a\x01\x7f"
                   "b\n",
                   5),
       CatResults, false, "ab.res", true},
  };
  for (const NameCase& c : cases) {
    DialogueFixture f(c.keys);
    // Starting from true shows that the call itself sets the flag to false when the terminal is
    // chosen.
    bool given = true;
    std::string name = f.dlg->AskFileName(c.isInput, c.category, true, given);
    EXPECT_EQ(name, c.name) << c.keys;
    EXPECT_EQ(given, c.given) << c.keys;
  }
}

TEST(AskFileName, PromptShowsFilesHeadingAndDefault) {
  DialogueFixture f("\n!");
  f.Put("b.pnt", "");
  f.Put("a.pnt", "");
  f.Put("c.mar", "");
  f.dlg->OpenCategoryFile(true, false, CatPetriNet);
  // The files were created as b, a, c, but the list is sorted and limited to the extension of the
  // category. The 9 backspaces put the cursor on the first letter of "net00.pnt", so that typing
  // overwrites the default.
  std::string prompt =
      "files:\na.pnt\nb.pnt\nPetri net input file > net00.pnt" + std::string(9, '\b');
  // Enter takes net00.pnt, which does not exist, so the message is followed by the complete prompt
  // again, list included. Then '!' ends the dialogue.
  EXPECT_EQ(f.Shown(), prompt + " " + " can not open infile" + prompt + "terminal" +
                           std::string(17, ' ') + "\n");
}

TEST(AskFileName, TerminalChoiceOverwritesTheName) {
  DialogueFixture f("!");
  bool given = true;
  f.dlg->AskFileName(false, CatStates, true, given);
  // The word "terminal" and 17 blanks cover 25 columns, enough to wipe the default name under it.
  // An output prompt has neither the file list nor the category heading.
  EXPECT_EQ(f.Shown(),
            "output file > net00.sta" + std::string(9, '\b') + "terminal" + std::string(17, ' '));
}

TEST(AskFileName, DefaultNameFollowsInputsAndNets) {
  DialogueFixture f("alpha\n\nres\n\n");
  bool given = true;
  // The typed input name makes alpha the new default, and Enter in the next call takes it with the
  // extension mar. The name res is used once for the results, and the last Enter still gets alpha.
  EXPECT_EQ(f.dlg->AskFileName(true, CatPetriNet, true, given), "alpha.pnt");
  EXPECT_EQ(f.dlg->AskFileName(false, CatMarking, true, given), "alpha.mar");
  // an output name of another category does not become the default
  EXPECT_EQ(f.dlg->AskFileName(false, CatResults, true, given), "res.res");
  EXPECT_EQ(f.dlg->AskFileName(false, CatPetriNet, true, given), "alpha.pnt");
}

TEST(AskFileName, WithoutAsking) {
  DialogueFixture f;
  // The flag starts as false here, so the check below shows that a name made without a dialogue
  // counts as given. Report, options and commands have fixed names; the graph name is the default
  // with its extension changed.
  bool given = false;
  EXPECT_EQ(f.dlg->AskFileName(false, CatSessionReport, false, given), "SESSION.vrk");
  EXPECT_TRUE(given);
  EXPECT_EQ(f.dlg->AskFileName(false, CatOptions, false, given), "OPTIONS.vrk");
  EXPECT_EQ(f.dlg->AskFileName(true, CatCommands, false, given), "COMMAND.vrk");
  EXPECT_EQ(f.dlg->AskFileName(false, CatGraph, false, given), "net00.gra");
  EXPECT_EQ(f.dlg->Naming().defaultName, "net00.pnt");  // not stored
  EXPECT_EQ(f.Shown(), "");
}

TEST(AskFileName, AutomaticNamingTakesAnExistingDefaultFile) {
  DialogueFixture f("other\n");
  f.Put("net00.ctl", "x");
  f.dlg->Naming().automaticNaming = true;
  bool given = false;
  // net00.ctl exists and is taken without a prompt, so the keys "other" stay unread. They answer
  // the proof file, because there is no net00.prf, and as an input name they also change the
  // default.
  EXPECT_EQ(f.dlg->AskFileName(true, CatFormula, true, given), "net00.ctl");
  EXPECT_EQ(f.Shown(), "");
  EXPECT_EQ(f.dlg->AskFileName(true, CatProof, true, given), "other.prf");  // no such file
  // the report, options and command files keep their names
  f.Put("other.vrk", "x");
  // The default is now "other", so other.vrk exists as a candidate for automatic naming. These
  // three categories share the extension vrk but must not pick it up.
  for (uint32_t category : {CatSessionReport, CatOptions, CatCommands})
    EXPECT_NE(f.dlg->AskFileName(false, category, false, given), "other.vrk") << category;
}

TEST(CategoryTable, PatternsAndHeadings) {
  struct Case {
    uint32_t code;
    std::string_view extension, heading;
  } cases[] = {
      {4, "mar", "Marking"},
      {5, "pri", "Priorities"},
      {6, "tim", "Time intervals"},
      {7, "sta", "States"},
      {8, "res", "Results"},
      {9, "pnt", "Petri net"},
      {10, "syn", "Synchronisation sets"},
      {11, "cir", "Circuits"},
      {12, "stp", "Steps"},
      {13, "tmd", "Durations"},
      {14, "inv", "Invariants"},
      {15, "gra", "Graph"},
      {16, "vrk", "  "},
      {17, "pnt", "Petri net"},
      {18, "vrk", "  "},
      {19, "vrk", "  "},
      {20, "cnt", "Colnet"},
      {21, "itm", "Initial times"},
      {22, "ctl", "Formula"},
      {23, "prf", "Proof"},
      {24, "val", "Values"},
      {25, "pdc", "Predicate"},
      {26, "tra", "Trace"},
      {27, "arc", "Arcs"},
      {28, "prf", "PrrofsCounterexamples"},
      {0, "pnt", "Petri net"},
      {99, "pnt", "Petri net"},
  };
  // Extensions do not identify a category: 9 and 17 both use pnt, and 23 and 28 both use prf under
  // different headings. Codes outside the table, tried with 0 and 99, fall back to the Petri net
  // entry.
  for (const Case& c : cases) {
    EXPECT_EQ(CategoryOf(c.code).extension, c.extension) << c.code;
    EXPECT_EQ(CategoryOf(c.code).heading, c.heading) << c.code;
  }
}

TEST(OpenCategoryFile, OverwriteQuestionAndItsAnswers) {
  // "no" leads back to the name dialogue; the second name is new.
  DialogueFixture f("\nnfresh\n");
  f.Put("net00.res", "old");
  EXPECT_EQ(f.dlg->OpenCategoryFile(false, true, CatResults), OutputFileOpen);
  f.dlg->OutText("new");
  f.dlg->CloseFiles(false, true);
  // The refused file keeps its old content, so the question must come before the file is opened
  // for writing, which would empty it.
  EXPECT_EQ(f.Read("net00.res"), "old");
  EXPECT_EQ(f.Read("fresh.res"), "new");
  EXPECT_EQ(f.dlg->OutputName(), "fresh.res");
  EXPECT_NE(f.Shown().find("overwrite? Y/N N"), std::string::npos);
}

TEST(OpenCategoryFile, AResultFileNeverReplacesTheSessionReport) {
  // The report would lose everything written so far; the name is asked again.
  DialogueFixture f("SESSION.vrk\nfresh\n");
  f.Put("SESSION.vrk", "report so far");
  EXPECT_EQ(f.dlg->OpenCategoryFile(false, true, CatMarking), OutputFileOpen);
  f.dlg->OutText("marking");
  f.dlg->CloseFiles(false, true);
  EXPECT_EQ(f.dlg->OutputName(), "fresh.mar");
  EXPECT_EQ(f.Read("fresh.mar"), "marking");
  // Only the 13 characters of the old report text are compared, so text appended to the report
  // later does not disturb the check.
  EXPECT_EQ(f.Read("SESSION.vrk").substr(0, 13), "report so far");
  EXPECT_NE(f.Shown().find(" open error"), std::string::npos);
}

TEST(OpenCategoryFile, NoOverwriteQuestionInBatchModeOrWithoutAsking) {
  DialogueFixture f;
  f.Put("net00.res", "old");
  // The line end accepts the default name. The extra 'k' remains in the buffer, so batch mode is
  // still on when the existing file is found.
  f.dlg->Commands().LoadForReplay(std::string(1, EOL) + "k");
  f.dlg->OpenCategoryFile(false, true, CatResults);
  f.dlg->CloseFiles(false, true);
  // Nothing was written between opening and closing, so an empty file proves that the old content
  // was discarded.
  EXPECT_EQ(f.Read("net00.res"), "");
  EXPECT_EQ(f.Shown().find("overwrite"), std::string::npos);
  f.Put("SESSION.vrk", "old report");
  f.dlg->OpenCategoryFile(false, true, CatSessionReport + AskNot);
  EXPECT_TRUE(f.dlg->SessionIsOutput());
  f.dlg->CloseFiles(false, true);
  EXPECT_EQ(f.Read("SESSION.vrk"), "");
}

TEST(OpenCategoryFile, MissingInputIsAskedForAgain) {
  DialogueFixture f("\nthere\n");
  f.Put("there.mar", "m");
  // Enter first selects net00.mar, which is missing. The call does not return with a failure but
  // asks again, and the result describes the second, successful attempt.
  EXPECT_EQ(f.dlg->OpenCategoryFile(true, false, CatMarking), InputFileOpen);
  EXPECT_EQ(f.dlg->InputName(), "there.mar");
  EXPECT_NE(f.Shown().find(" can not open infile"), std::string::npos);
  EXPECT_EQ(f.dlg->ReadChar(), '\0');  // one character: the last reads as the end
}

TEST(OpenCategoryFile, TerminalChoicesLeaveKeyboardAndTerminal) {
  DialogueFixture f("!!");
  // Each direction asks its own question and takes one '!'. With neither file opened, the result
  // has no bit set.
  EXPECT_EQ(f.dlg->OpenCategoryFile(true, true, CatMarking), 0u);
  EXPECT_TRUE(f.dlg->InputIsTerminal());
  EXPECT_TRUE(f.dlg->OutputIsTerminal());
}

TEST(OpenCategoryFile, UnwritableDirectoryKeepsAskingWhileKeysLast) {
  DialogueFixture f("\n\n");
  Dialogue dlg(f.console, f.dir / "missing");  // nothing can be created there
  dlg.EnableTerminal(true);
  // AskNot covers just the first attempt. When it fails, the name dialogue starts; the two Enter
  // keys lead to two more failures, and the next prompt finds no key and throws EndOfInput.
  // Without that exception the loop would have no way out here.
  EXPECT_THROW(dlg.OpenCategoryFile(false, true, CatResults + AskNot), EndOfInput);
  std::string shown = f.Shown();
  // Position 0 shows that the first failure was reported before any prompt appeared.
  EXPECT_EQ(shown.find(" can not open "), 0u);
  EXPECT_NE(shown.find("output file > net00.res"), std::string::npos);
}

TEST(OpenCategoryFile, UncreatableSessionReportLeavesTheTerminalWithoutAsking) {
  // No keys: a name dialogue would end the input.
  struct Case {
    bool reportIsDirectory;
    std::string_view message;
  };
  for (Case c : {Case{false, " can not open "}, Case{true, " open error"}}) {
    DialogueFixture f;
    std::filesystem::path dir = f.dir / "missing";
    // The assignment inside the expression also moves dir to the existing directory. A directory
    // named SESSION.vrk is then created there, so the name exists but cannot be opened as a file,
    // unlike the first case, where the parent directory is missing.
    if (c.reportIsDirectory) std::filesystem::create_directories((dir = f.dir) / "SESSION.vrk");
    Dialogue dlg(f.console, dir);
    dlg.EnableTerminal(true);
    // The report is the exception to asking again after a failure: the call returns 0 and output
    // stays on the terminal.
    EXPECT_EQ(dlg.OpenCategoryFile(false, true, CatSessionReport + AskNot), 0u);
    EXPECT_TRUE(dlg.OutputIsTerminal());
    EXPECT_FALSE(dlg.SessionIsOutput());
    EXPECT_EQ(f.Shown(), c.message);
    f.console.ClearOutput();
  }
}

TEST(OpenCategoryFile, ExistingUncreatableFileIsAnOpenError) {
  DialogueFixture f("!");
  // A directory takes the name of the result file, which makes the open fail although the path
  // exists. The dialogue that follows is ended by '!'.
  std::filesystem::create_directory(f.dir / "net00.res");
  f.dlg->OpenCategoryFile(false, true, CatResults + AskNot);
  EXPECT_EQ(f.Shown().find(" open error"), 0u);
  EXPECT_TRUE(f.dlg->OutputIsTerminal());
}

TEST(CloseFiles, MovesBetweenReportResultFileAndTerminal) {
  DialogueFixture f("!");
  f.dlg->OpenCategoryFile(false, true, CatSessionReport + AskNot);
  f.dlg->OutText("one");
  f.dlg->OutLn();
  // a result on the terminal: the report is closed meanwhile
  f.dlg->OpenCategoryFile(false, true, CatResults);
  EXPECT_TRUE(f.dlg->OutputIsTerminal());
  f.dlg->OutText("shown");
  // Closing the terminal result opens the report again for appending. Emptying it instead would
  // lose "one", and leaving output on the terminal would lose "two".
  f.dlg->CloseFiles(false, true);
  EXPECT_TRUE(f.dlg->SessionIsOutput());
  f.dlg->OutText("two");
  f.dlg->OutLn();
  // from the report, CloseFiles goes to the terminal
  f.dlg->CloseFiles(false, true);
  EXPECT_TRUE(f.dlg->OutputIsTerminal());
  EXPECT_FALSE(f.dlg->SessionIsOutput());
  EXPECT_EQ(f.Read("SESSION.vrk"), "one\r\ntwo\r\n");
}

TEST(FilePrimitives, ListChangeEraseSize) {
  DialogueFixture f;
  f.Put("x.pnt", "12345");
  f.Put("y.pnt.bak", "");
  f.Put("z.PNT", "");
  // The pattern must match the whole name and its case, so y.pnt.bak and z.PNT are left out.
  f.dlg->ListFiles("*.pnt");
  EXPECT_EQ(f.Shown(), "files:\nx.pnt\n");
  EXPECT_EQ(f.dlg->FileSize("x.pnt"), 5u);
  EXPECT_TRUE(f.dlg->FileErase("x.pnt"));
  EXPECT_FALSE(f.dlg->FileExists("x.pnt"));
  EXPECT_FALSE(f.dlg->FileErase("x.pnt"));
  // The part after the last dot is replaced, so "a.b.pnt" keeps "a.b"; a name without a dot gets
  // the extension added.
  EXPECT_EQ(Dialogue::ChangeExtension("a.b.pnt", "mar"), "a.b.mar");
  EXPECT_EQ(Dialogue::ChangeExtension("noext", "mar"), "noext.mar");
}

}  // namespace
}  // namespace tirm::test

namespace tirm::test {
namespace {

TEST(OpenCategoryFile, AutomaticNameThatIsRefusedIsNotTakenAgain) {
  DialogueFixture f;
  f.Put("net00.ctl", "");
  f.dlg->Naming().automaticNaming = true;
  // an existing automatic name is opened without a word
  EXPECT_EQ(f.dlg->OpenCategoryFile(true, false, CatFormula), InputFileOpen);
  EXPECT_EQ(f.Shown(), "\n");
  f.dlg->CloseFiles(true, false);
  // declining to overwrite it leads to the name dialogue, where '!' gives up
  DialogueFixture g("n!");
  g.Put("net00.res", "old");
  g.dlg->Naming().automaticNaming = true;
  EXPECT_EQ(g.dlg->OpenCategoryFile(false, true, CatResults), 0u);
  EXPECT_EQ(g.Read("net00.res"), "old");
  // Automatic naming is put aside for this one call and is on again afterwards.
  EXPECT_TRUE(g.dlg->Naming().automaticNaming);
}

}  // namespace
}  // namespace tirm::test
