// The dialogue: number formats, output routing, paging, key and number
// input, names, questions, the counter and batch replay.
#include <gtest/gtest.h>

#include "ShellTestSupport.h"

namespace tirm::test {
namespace {

// Drives a Dialogue with scripted keys and compares what it returns, shows on the terminal and
// writes to files with literal values. Table-driven tests build a new fixture for each row,
// because the line counter, open files, pushed-back character and command buffer belong to the
// Dialogue and would carry over. File contents are read after CloseFiles has run. The batch tests
// load the command buffer first and then follow how reads move from that buffer to the console.
struct NumberCase {
  const char* what;
  std::function<void(Dialogue&)> write;
  std::string expected;
};

TEST(DialogueOutput, NumberFormats) {
  // The width is a minimum and long numbers are not cut. OutNumber keeps one leading blank when
  // the digits fill the width, so 1234 in 3 gives " 1234", but width 0 drops that blank;
  // OutNumberFit gives "1234" without it. OutNumberMarked puts a ':' once, directly before the
  // digits, while '=' fills the whole gap. For signed numbers the minus sign counts towards the
  // width: -12 in 5 has two blanks.
  const NumberCase cases[] = {
      {"7 in 3", [](Dialogue& d) { d.OutNumber(7, 3); }, "  7"},
      {"1234 in 3", [](Dialogue& d) { d.OutNumber(1234, 3); }, " 1234"},
      {"1234 in 0", [](Dialogue& d) { d.OutNumber(1234, 0); }, "1234"},
      {"0 in 1", [](Dialogue& d) { d.OutNumber(0, 1); }, " 0"},
      {"max in 6", [](Dialogue& d) { d.OutNumber(4294967295u, 6); }, " 4294967295"},
      {"fit 1234 in 3", [](Dialogue& d) { d.OutNumberFit(1234, 3); }, "1234"},
      {"fit 12 in 4", [](Dialogue& d) { d.OutNumberFit(12, 4); }, "  12"},
      {"marked :", [](Dialogue& d) { d.OutNumberMarked(5, 3, ':'); }, "  :5"},
      {"marked =", [](Dialogue& d) { d.OutNumberMarked(5, 3, '='); }, "===5"},
      {"marked wide", [](Dialogue& d) { d.OutNumberMarked(12345, 3, '>'); }, ">12345"},
      {"signed -12", [](Dialogue& d) { d.OutSigned(-12, 5); }, "  -12"},
      {"signed 12", [](Dialogue& d) { d.OutSigned(12, 1); }, " 12"},
      {"signed min", [](Dialogue& d) { d.OutSigned(INT32_MIN, 1); }, " -2147483648"},
      {"term 7 in 3", [](Dialogue& d) { d.TermNumber(7, 3); }, "  7"},
  };
  for (const NumberCase& c : cases) {
    DialogueFixture f;
    c.write(*f.dlg);
    EXPECT_EQ(f.Shown(), c.expected) << c.what;
  }
  // The width includes one separating blank: 0 needs 1 + 1 = 2 columns, and the largest 32-bit
  // value, with ten digits, needs 11.
  EXPECT_EQ(Dialogue::NumberWidth(0), 2u);
  EXPECT_EQ(Dialogue::NumberWidth(4294967295u), 11u);
}

TEST(DialogueOutput, TerminalDropsStructureMarksFileKeepsThem) {
  DialogueFixture f;
  // The text holds both marks that the terminal drops, '@' and an embedded EOL. The line break
  // seen on the terminal therefore comes from OutLn alone, while in the file OutLn adds a carriage
  // return and a line feed after the unchanged text.
  std::string text = std::string("a@b") + EOL + "c";
  f.dlg->OutText(text);
  f.dlg->OutLn();
  EXPECT_EQ(f.Shown(), "abc\n");
  f.dlg->OpenCategoryFile(false, true, CatResults + AskNot);
  f.dlg->OutText(text);
  f.dlg->OutLn();
  f.dlg->CloseFiles(false, true);
  EXPECT_EQ(f.Read("net00.res"), text + "\r\n");
}

TEST(DialogueOutput, TextsEndAtNulOrAfterEightyCharacters) {
  DialogueFixture f;
  // 90 characters are cut to 80. The second text is built with an explicit length of 5, since a
  // plain literal would already end at the NUL and the test would not reach the rule.
  f.dlg->TermText(std::string(90, 'x'));
  f.dlg->TermText(std::string("ab\0cd", 5));
  EXPECT_EQ(f.Shown(), std::string(80, 'x') + "ab");
}

TEST(DialogueOutput, NothingShownWhileTerminalDisabled) {
  DialogueFixture f;
  f.dlg->EnableTerminal(false);
  f.dlg->TermText("hidden", true);
  f.dlg->OutText("hidden");
  EXPECT_EQ(f.Shown(), "");
}

TEST(DialogueOutput, BothTextGoesToTerminalAndReport) {
  DialogueFixture f;
  f.dlg->OpenCategoryFile(false, true, CatSessionReport + AskNot);
  // One call serves both outputs, and each gets its own line end: a bare line feed on the
  // terminal, carriage return and line feed in the report.
  f.dlg->BothText("verdict", true);
  f.dlg->CloseFiles(false, true);
  EXPECT_EQ(f.Shown(), "verdict\n");
  EXPECT_EQ(f.Read("SESSION.vrk"), "verdict\r\n");
}

// Writes n lines to the terminal with paging on; returns the line numbers
// (1-based) after which a pause came.
std::vector<int> PausesAfter(DialogueFixture& f, int n) {
  std::vector<int> pauses;
  f.dlg->SetPaging(true);
  for (int i = 1; i <= n; ++i) {
    // Clearing before each line means that a prompt found afterwards belongs to this line. It also
    // leaves the output of the last line in the console for the caller to inspect.
    f.console.ClearOutput();
    f.dlg->OutText("line");
    f.dlg->OutLn();
    if (f.Shown().find("Press a key!") != std::string::npos) pauses.push_back(i);
  }
  return pauses;
}

TEST(DialoguePaging, KeysAtThePauseSetTheNextScreenful) {
  struct Case {
    std::string keys;
    std::vector<int> pauses;
  } cases[] = {
      {"3x", {23, 26}},  // three more lines, then 23 again
      {"x", {23, 46}},   // any other key: 23 lines
      {"0x", {23, 33}},  // ten lines
      {"9x", {23, 32}},  // nine lines
      {"q", {23}},       // the rest without pauses
      {"@", {23}},      {"Q", {23}},
  };
  // The line counts are just large enough to reach the last expected pause: 23 + 10 = 33 after
  // '0', and 23 + 23 = 46 after 'x'. With "3x" the second pause comes at 23 + 3 = 26, and the next
  // would be at 49, beyond the 33 lines written.
  for (const Case& c : cases) {
    DialogueFixture f(c.keys + "zzz");  // spare keys for pauses the case does not expect
    EXPECT_EQ(PausesAfter(f, c.keys == "x" ? 46 : 33), c.pauses) << c.keys;
  }
}

TEST(DialoguePaging, PauseErasesItsPromptAndQuitSwitchesPagingOff) {
  DialogueFixture f("q");
  PausesAfter(f, 23);
  // The prompt "Press a key!" has 12 characters. It is wiped by 12 backspaces, 12 blanks and 12
  // more backspaces, which leaves the cursor at the start of the line for the next output.
  std::string back(12, '\b');
  EXPECT_EQ(f.Shown(), "line\nPress a key!" + back + std::string(12, ' ') + back);
  EXPECT_FALSE(f.dlg->PagingOn());
}

TEST(DialoguePaging, NoPauseInBatchModeOrWithoutPaging) {
  DialogueFixture f;
  // The loaded key is not consumed by the 40 lines, so batch mode lasts for the whole loop. Forty
  // lines are well past the 23 at which a pause would otherwise come.
  f.dlg->Commands().LoadForReplay("k");
  EXPECT_TRUE(PausesAfter(f, 40).empty());
  DialogueFixture g;
  for (int i = 0; i < 40; ++i) g.dlg->OutLn();
  EXPECT_EQ(g.Shown().find("Press"), std::string::npos);
}

TEST(DialoguePaging, KeyReadResetsLineCounter) {
  DialogueFixture f("k");
  f.dlg->SetPaging(true);
  // 20 lines stay below the pause limit of 23, so the key 'k' is still there for ReadKey and the
  // reset cannot come from a pause.
  for (int i = 0; i < 20; ++i) f.dlg->OutLn();
  f.dlg->ReadKey();
  EXPECT_EQ(f.dlg->LineCounter(), 0u);
}

struct NumberInput {
  std::string keys;
  uint32_t value;
  char terminator;
  bool ok;
  std::string shown;
};

TEST(DialogueInput, ReadNumber) {
  // Leading blanks and tabs are skipped and one plus sign is accepted; a second one ends the input
  // without a number, so ok is false. '?' and backspace discard the digits so far and show "\>"
  // before the new start: "12?7" yields 7. A letter that ends the input is returned in upper case
  // but shown as a blank, as is a line end. Discarding also works after nine digits: 429496729
  // followed by '?' and 12 gives 12.
  const NumberInput cases[] = {
      {"12?7\n", 7, EOL, true, "12?\\>7 "},
      {"+5:", 5, ':', true, "+5:"},
      {"  42,", 42, ',', true, "  42,"},
      {"\n", 0, EOL, false, " "},
      {"x", 0, 'X', false, " "},
      {"++5", 0, '+', false, "++"},
      {"\t9@", 9, '@', true, " 9@"},
      // too large for 32 bits: the largest value, never a small one by wrapping
      {"4294967295 ", 4294967295u, ' ', true, "4294967295 "},
      {"4294967296 ", 4294967295u, ' ', true, "4294967296 "},
      {"4294967297:", 4294967295u, ':', true, "4294967297:"},
      {"99999999999999999999\n", 4294967295u, EOL, true, "99999999999999999999 "},
      {"429496729?12\n", 12, EOL, true, "429496729?\\>12 "},
      {std::string("7\b8 ", 4), 8, ' ', true, "7 \\>8 "},
  };
  for (const NumberInput& c : cases) {
    DialogueFixture f(c.keys);
    Dialogue::Number n = f.dlg->ReadNumber();
    EXPECT_EQ(n.value, c.value) << c.keys;
    EXPECT_EQ(n.terminator, c.terminator) << c.keys;
    EXPECT_EQ(n.ok, c.ok) << c.keys;
    EXPECT_EQ(f.Shown(), c.shown) << c.keys;
  }
}

TEST(DialogueInput, ReadCharUpperCasesEchoesAndPushesBack) {
  // The length 5 is given because the keys contain control characters. '?' and backspace are
  // delivered to the caller but not echoed, so the shown text has only A, the line break and Z.
  DialogueFixture f(std::string("a?\b\nz", 5));
  EXPECT_EQ(f.dlg->ReadChar(), 'A');
  EXPECT_EQ(f.dlg->ReadChar(), '?');
  EXPECT_EQ(f.dlg->ReadChar(), '\b');
  EXPECT_EQ(f.dlg->ReadChar(), EOL);
  EXPECT_TRUE(f.dlg->AtLineEnd());
  // The pushed-back line end is delivered a second time without a second echo; otherwise the shown
  // text would hold two line breaks.
  f.dlg->UnreadChar();
  EXPECT_EQ(f.dlg->ReadChar(), EOL);
  EXPECT_EQ(f.dlg->ReadChar(), 'Z');
  EXPECT_EQ(f.Shown(), "A\nZ");
}

TEST(TextFileReading, LineEndsAndTheEnd) {
  struct Case {
    std::string bytes;
    std::string chars;  // what ReadChar delivers until the end
  } cases[] = {
      {"ab\r\ncd", std::string("ab") + EOL + "c" + '\0'},  // the last character reads as 0
      {"a\nb\n", std::string("a") + EOL + "b" + '\0'},
      {"a\rbc\r\r\nd",
       std::string("a") + EOL + "bc" + EOL + EOL + '\0'},  // a lone carriage return ends a line too
      {"x", std::string(1, '\0')},
      {"", ""},
  };
  // Carriage return with line feed counts as one line end, so "\r\r\n" yields two. The last byte
  // is replaced by 0 whatever it is: "a\nb\n" loses its final line end, and "x" reads as a single
  // 0. An empty file is at its end before the first read and delivers nothing.
  for (const Case& c : cases) {
    DialogueFixture f;
    f.Put("t.txt", c.bytes);
    TextFile file;
    ASSERT_TRUE(file.OpenRead(f.dir / "t.txt"));
    std::string got;
    while (!file.AtEnd()) got.push_back(file.ReadChar());
    EXPECT_EQ(got, c.chars) << c.bytes;
    // Reading on past the end is allowed and keeps giving 0; a file that could not be opened
    // behaves the same way below.
    EXPECT_EQ(file.ReadChar(), '\0');
  }
  TextFile missing;
  EXPECT_FALSE(missing.OpenRead("/nonexistent/dir/x"));
  EXPECT_EQ(missing.ReadChar(), '\0');
}

TEST(DialogueInput, ReadCharFromFileKeepsCaseAndReportsTheEndAsZero) {
  DialogueFixture f;
  f.Put("net00.pnt", "ab\r\ncd");
  f.dlg->OpenCategoryFile(true, false, CatPetriNet + AskNot);
  std::string got;
  // Six reads go one past the data: a, b, the line end, c, then 0 in place of the final d, and 0
  // again for the read beyond the end. Letters keep their case here, unlike letters typed at the
  // keyboard.
  for (int i = 0; i < 6; ++i) got.push_back(f.dlg->ReadChar());
  EXPECT_EQ(got, std::string("ab") + EOL + "c" + '\0' + '\0');
  f.dlg->CloseFiles(true, false);
  EXPECT_TRUE(f.dlg->InputIsTerminal());
}

struct NameCase {
  std::string old;
  std::string keys;
  std::string result;
};

TEST(DialogueInput, ReadNameFromKeyboard) {
  // Typing overwrites the old name position by position, and what is not reached stays. A blank
  // moves on and keeps the old character, so two blanks and x turn alpha into alxha, whereas '#'
  // writes a blank. With "xy?z" the z lands on the y: x, z, then the old "pha".
  const NameCase cases[] = {
      {"alpha", "b#\n", "b pha"},
      {"alpha", "  x\n", "alxha"},
      {"alpha", "\bq\n", "qlpha"},                    // backspace at the start does nothing
      {"alpha", "xy?z\n", "xzpha"},                   // '?' takes back one position
      {"", "0123456789abcdefZ", "0123456789abcdef"},  // the 17th key completes
      {"ab", std::string("\x01~c\n", 4), "cb"},       // keys outside '!'..'z' are ignored
  };
  for (const NameCase& c : cases) {
    DialogueFixture f(c.keys);
    Name name = MakeName(c.old);
    f.dlg->ReadName(name);
    EXPECT_EQ(name, MakeName(c.result)) << c.keys;
  }
}

TEST(DialogueInput, ReadNameShowsTheOldName) {
  DialogueFixture f("x\n");
  Name name = MakeName("alpha");
  f.dlg->ReadName(name);
  // The old name is shown padded to 16 columns and the cursor goes back 16. After x and Enter the
  // untouched rest is written again: 1 + 4 + 11 = 16 columns, so the cursor ends behind the name
  // field.
  EXPECT_EQ(f.Shown(), "name = alpha           " + std::string(16, '\b') + "x" + "lpha" +
                           std::string(11, ' '));
}

TEST(DialogueInput, ReadNameFromFile) {
  DialogueFixture f;
  // Names from a file replace the old name completely instead of overwriting it in part.
  // "place_one_with_a" is exactly 16 characters, so the first read stops in the middle of the
  // word; a blank and a line end finish the other two.
  f.Put("net00.pnt", "place_one_with_a_long_name next\r\nx");
  f.dlg->OpenCategoryFile(true, false, CatPetriNet + AskNot);
  Name name = MakeName("old");
  f.dlg->ReadName(name);
  EXPECT_EQ(name, MakeName("place_one_with_a"));
  f.dlg->ReadName(name);  // the 17th character starts the next read
  EXPECT_EQ(name, MakeName("_long_name"));
  f.dlg->ReadName(name);
  EXPECT_EQ(name, MakeName("next"));
}

TEST(DialogueInput, AskYesNo) {
  struct Case {
    std::string question;
    std::string key;
    bool yes;
    std::string shown;
  } cases[] = {
      {"overwrite", "y", true, std::string(41, '.') + "overwrite? Y/N Y\n"},
      {"overwrite", "Y", true, std::string(41, '.') + "overwrite? Y/N Y\n"},
      {"overwrite", "\n", false, std::string(41, '.') + "overwrite? Y/N N\n"},
      {std::string(55, 'q'), "n", false, std::string(55, 'q') + "? Y/N N\n"},
  };
  // The question is filled with dots up to column 50, here 9 letters and 41 dots. A question of 55
  // characters gets no dots and is not cut. Enter counts as no and is echoed as N.
  for (const Case& c : cases) {
    DialogueFixture f(c.key);
    EXPECT_EQ(f.dlg->AskYesNo(c.question), c.yes) << c.key;
    EXPECT_EQ(f.Shown(), c.shown);
  }
}

TEST(DialogueBatch, AnswersComeFromTheBufferAndPausesReturnQ) {
  DialogueFixture f("n");
  f.dlg->Commands().LoadForReplay("y");
  // PressAKey answers Q in batch mode without taking a key from the buffer or the console, so the
  // 'y' is still there for the question that follows.
  EXPECT_EQ(f.dlg->PressAKey(), 'Q');
  EXPECT_EQ(f.Shown(), "");
  EXPECT_TRUE(f.dlg->AskYesNo("again"));
  // Using up the last key does not end batch mode. The next read finds the buffer empty, ends the
  // mode and takes 'n' from the console.
  EXPECT_TRUE(f.dlg->BatchMode());
  EXPECT_FALSE(f.dlg->AskYesNo("again"));  // buffer exhausted: the console answers
  EXPECT_FALSE(f.dlg->BatchMode());
}

TEST(DialogueBatch, HLeavesBatchModeOtherWaitingKeysAreDropped) {
  // The first two console keys are typed during the replay.
  DialogueFixture f("xHk", 2);
  // ReadKey looks at the waiting console keys before it replays. Both are handled within this one
  // call, so not even the 'a' of the buffer is returned.
  f.dlg->Commands().LoadForReplay("abc");
  EXPECT_EQ(f.dlg->ReadKey(), 'k');  // x dropped, H leaves batch mode
  EXPECT_FALSE(f.dlg->BatchMode());
  // The keys not replayed are dropped, the new key follows the replayed ones.
  EXPECT_EQ(f.dlg->Commands().Keys(), "k");
}

TEST(DialogueBatch, KeysAfterAnExhaustedReplayAreAppended) {
  DialogueFixture f("z");
  f.dlg->Commands().LoadForReplay("ab");
  EXPECT_EQ(f.dlg->ReadKey(), 'a');
  EXPECT_EQ(f.dlg->ReadKey(), 'b');
  // The third read finds nothing left to replay and takes the console key. It is recorded behind
  // the replayed keys, so the buffer describes the whole session and not just its new part.
  EXPECT_EQ(f.dlg->ReadKey(), 'z');
  EXPECT_EQ(f.dlg->Commands().Keys(), "abz");
}

TEST(DialogueBatch, PressAKeyAndInterruptAreNotRecorded) {
  DialogueFixture f("pqr", 1);
  // The check consumes the waiting 'p', which is why PressAKey gets 'q' next. Neither enters the
  // command buffer; the ordinary ReadKey after them records 'r'.
  EXPECT_TRUE(f.dlg->UserInterrupt() == false);  // 'p' is waiting and not a stop key
  EXPECT_EQ(f.dlg->PressAKey(), 'q');
  EXPECT_EQ(f.dlg->ReadKey(), 'r');
  EXPECT_EQ(f.dlg->Commands().Keys(), "r");
}

TEST(DialogueInput, UserInterruptOnlyForWaitingStopKeys) {
  // The second fixture argument makes the one key count as already waiting. Without it, as in the
  // last case, the same Q is not taken as an interrupt.
  for (char key : std::string("@Qq")) {
    DialogueFixture f(std::string(1, key), 1);
    EXPECT_TRUE(f.dlg->UserInterrupt()) << key;
  }
  DialogueFixture f("Q");  // not waiting
  EXPECT_FALSE(f.dlg->UserInterrupt());
}

TEST(DialogueInput, LongSessionsAreRecordedWhole) {
  std::string keys(5000, 'k');
  DialogueFixture f(keys);
  for (std::size_t i = 0; i < keys.size(); ++i) f.dlg->ReadKey();
  EXPECT_EQ(f.dlg->Commands().Keys(), keys);
}

TEST(DialogueCounter, ShowTickAndOut) {
  DialogueFixture f;
  f.dlg->CounterClear();
  EXPECT_EQ(f.Shown(), std::string(12, ' '));
  f.console.ClearOutput();
  f.dlg->CounterShow();
  EXPECT_EQ(f.Shown(), std::string(11, ' ') + "0");
  f.console.ClearOutput();
  f.dlg->CounterSet(99);
  f.dlg->CounterShow();
  // The first tick goes from 99 to 100, so all digits change and three backspaces rewrite the
  // number one column further left. The second changes just the last digit and rewrites only that.
  // The third counts without showing, which is why CounterOut gives 102.
  f.dlg->CounterTick(true);
  f.dlg->CounterTick(true);
  f.dlg->CounterTick(false);
  EXPECT_EQ(f.Shown(), std::string(10, ' ') + "99" + "\b\b\b100" + "\b1");
  f.console.ClearOutput();
  f.dlg->CounterOut();
  EXPECT_EQ(f.Shown(), " 102");
  f.console.ClearOutput();
  f.dlg->CounterSet(1234567890123ull);  // the 12 low digits
  f.dlg->CounterOut();
  EXPECT_EQ(f.Shown(), " 234567890123");
}

TEST(SmallTexts, UpperJoinSameNames) {
  EXPECT_EQ(UpperLetter('a'), 'A');
  EXPECT_EQ(UpperLetter('{'), '{');
  EXPECT_EQ(JoinText("dir/", "x.pnt"), "dir/x.pnt");
  // The joined text would have 90 characters and is cut to 80. Names work differently: NameText
  // shows them padded or cut to exactly 16, and TrimmedName drops the padding but keeps the blank
  // inside "ab c".
  EXPECT_EQ(JoinText(std::string(70, 'a'), std::string(20, 'b')).size(), 80u);
  EXPECT_TRUE(SameTextNoCase("Net00.PNT", "net00.pnt"));
  EXPECT_FALSE(SameTextNoCase("net00", "net0"));
  EXPECT_EQ(NameText(MakeName("abc")), "abc             ");
  EXPECT_EQ(NameText(MakeName("0123456789abcdefXYZ")), "0123456789abcdef");
  EXPECT_EQ(TrimmedName(MakeName("ab c")), "ab c");
}

}  // namespace
}  // namespace tirm::test

namespace tirm::test {
namespace {

TEST(DialogueHalt, MessageInReportFilesClosedSessionEnds) {
  DialogueFixture f;
  f.Put("net00.pnt", "abc");
  f.dlg->OpenCategoryFile(false, true, CatSessionReport + AskNot);
  f.dlg->OpenCategoryFile(true, false, CatPetriNet + AskNot);
  // Halt leaves by throwing SessionEnd, so the calls after it in a normal flow are not reached.
  // The checks below the handler show that both files were closed on the way out: the report is
  // readable and input and output are back at the terminal.
  try {
    f.dlg->Halt("HALT by Set overflow");
    FAIL() << "Halt returned";
  } catch (const SessionEnd& end) {
    EXPECT_EQ(end.status, 1);
  }
  EXPECT_EQ(f.Read("SESSION.vrk"), "HALT by Set overflow\r\n");
  EXPECT_TRUE(f.dlg->InputIsTerminal());
  EXPECT_TRUE(f.dlg->OutputIsTerminal());
  EXPECT_NE(f.Shown().find("HALT by Set overflow\n"), std::string::npos);
}

}  // namespace
}  // namespace tirm::test
