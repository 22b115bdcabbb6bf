// The options record: its line, its file, its display and its dialogues.
#include <gtest/gtest.h>

#include "ShellTestSupport.h"
#include "netio/Options.h"

namespace tirm::test {
namespace {

// Checks that the net options survive as one text line and that the displays and dialogues follow
// from them. The line holds four numbers, a colon, three letters and 45 flags, whose default
// pattern is this constant; it is written to a file or recorded among the command keys and parsed
// back by the same reader. Comparing whole lines lets one check cover many options at once. The
// dialogue tests replace the net by hooks and judge a run by the options, the screen and the
// report.
constexpr std::string_view DefaultFlags = "FFTFFFFTFTFFFFFFTFTFTTTFFTTTTFFFFFFTTFFFFTTFF";

TEST(OptionsLine, DefaultsInFileAndBufferForm) {
  NetOptions o;
  // The file form sets the numbers in columns of 6, 20, 5 and 5 characters, while the buffer form
  // puts one blank before each. From the colon on both are the same.
  EXPECT_EQ(o.OptionsLine(true),
            "    80          4294770690    0    1 :BNT" + std::string(DefaultFlags));
  EXPECT_EQ(o.OptionsLine(false), " 80 4294770690 0 1 :BNT" + std::string(DefaultFlags));
}

TEST(OptionsLine, EveryFlagInItsPlace) {
  // Each option switched alone, with the position (1-based) of its flag.
  struct Case {
    const char* what;
    std::function<void(NetOptions&)> change;
    std::size_t position;
  } cases[] = {
      {"arc timed", [](NetOptions& o) { o.arcTimed = true; }, 1},
      {"bad predicate", [](NetOptions& o) { o.useBadPredicate = true; }, 2},
      {"transition names", [](NetOptions& o) { o.transitionNames = true; }, 4},
      {"transition colours", [](NetOptions& o) { o.transitionColours = true; }, 5},
      {"place names", [](NetOptions& o) { o.placeNames = true; }, 6},
      {"place colours", [](NetOptions& o) { o.placeColours = true; }, 7},
      {"circuit flag", [](NetOptions& o) { o.circuitFlag = true; }, 9},
      {"priorities", [](NetOptions& o) { o.priorities = true; }, 20},
      {"circuit values", [](NetOptions& o) { o.circuitTransitionValues = false; }, 29},
      {"first selection", [](NetOptions& o) { o.circuitSelection[0] = true; }, 30},
      {"last selection", [](NetOptions& o) { o.circuitSelection[6] = false; }, 36},
      {"places", [](NetOptions& o) { o.invariantsOfPlaces = false; }, 37},
      {"non-reachability", [](NetOptions& o) { o.invariantNonReachability = true; }, 38},
      {"incidence", [](NetOptions& o) { o.incidenceMatrix = false; }, 42},
      {"greediness", [](NetOptions& o) { o.greediness = true; }, 44},
      {"synchros", [](NetOptions& o) { o.synchros = true; }, 45},
  };
  // The flags are the last 45 characters. Their start can be taken from a default record because a
  // switched flag changes a letter and not the length of the line.
  const std::size_t flagsStart = NetOptions().OptionsLine(true).size() - 45;
  for (const Case& c : cases) {
    NetOptions o;
    c.change(o);
    std::string flags = o.OptionsLine(true).substr(flagsStart);
    std::string expected(DefaultFlags);
    // Positions count from 1, hence the minus 1. Each change sets its option to the opposite of
    // the default, so exactly this one letter must flip; any other difference means that a flag
    // has moved.
    expected[c.position - 1] = expected[c.position - 1] == 'T' ? 'F' : 'T';
    EXPECT_EQ(flags, expected) << c.what;
  }
}

TEST(OptionsLine, ReadBackUnchanged) {
  NetOptions o;
  // The values differ from the defaults, so a field that is not read back shows up as a difference
  // in the second line.
  o.tokenType = 'C';
  o.firingRule = 'S';
  o.invariantFormat = '#';
  o.lineLength = 132;
  o.maxDepth = 17;
  o.circuitState = 4;
  o.reservedNumber = 9;
  o.reserved[5] = true;
  o.reserved[23] = false;
  o.synchros = o.arcTimed = o.placeNames = true;
  for (bool forFile : {true, false}) {
    NetOptions back;
    std::string line = o.OptionsLine(forFile);
    // The parser returns how many characters it used. With "keys" appended it must stop exactly at
    // the end of the options, because in the command buffer the user's keys follow without a
    // separator.
    EXPECT_EQ(back.ParseOptionsLine(line + "keys"), line.size());
    EXPECT_EQ(back.OptionsLine(true), o.OptionsLine(true));
  }
}

TEST(OptionsLine, BadContentFallsBackToDefaults) {
  const std::string defaults = NetOptions().OptionsLine(true);
  struct Case {
    std::string line;
    std::string expected;  // the options line written afterwards
  } cases[] = {
      {"", defaults},
      {"garbage", defaults},
      {std::string("\0\xff\x01:", 4), defaults},
      {"    10 0 0 1 :BNT",
       "    80                   0    0    1 :BNT" + std::string(DefaultFlags)},
      {"   300 5 0 1 :XQZ",
       "    80                   5    0    1 :BNT" + std::string(DefaultFlags)},
      {"    20 5 0 1 :CDE",
       "    20                   5    0    1 :CDE" + std::string(DefaultFlags)},
      // a cut line keeps the defaults of the missing flags
      {"   255 1 2 3 :BNTTT",
       "   255                   1    2    3 :BNTTTTFFFFTFTFFFFFFTFTFTTTFFTTTTFFFFFFTTFFFFTTFF"},
      // a colon right after the last number, as an editor may leave it
      {" 99 1 2 3:CST" + std::string(45, 'T'),
       "    99                   1    2    3 :CST" + std::string(45, 'T')},
      // flags are on exactly for 'T'
      {" 80 1 2 3 :BNT" + std::string(45, 't'),
       "    80                   1    2    3 :BNT" + std::string(45, 'F')},
  };
  // Each field falls back on its own. In the row with 300 the line length becomes 80 and the
  // letters XQZ become BNT, but the 5 is kept; 20 and 255 are accepted as line lengths. In the cut
  // line the two letters after BNT set flags 1 and 2, and flags 3 to 45 keep their defaults. Small
  // 't' is not an error but reads as off.
  for (const Case& c : cases) {
    NetOptions o;
    o.ParseOptionsLine(c.line);
    EXPECT_EQ(o.OptionsLine(true), c.expected) << c.line;
  }
}

TEST(OptionsFile, LoadSaveAndMissingFile) {
  DialogueFixture f;
  NetOptions o;
  // These are set against their defaults first, so the checks show that loading without a file
  // resets the record and does not just leave it alone.
  o.symmetricalReduction = o.stubbornReduction = o.diamondReduction = true;
  o.stubbornSetting = false;
  o.LoadOptions(*f.dlg);  // no file: defaults
  EXPECT_FALSE(o.symmetricalReduction || o.stubbornReduction || o.diamondReduction);
  EXPECT_TRUE(o.stubbornSetting);
  // synchros is flag 45 and thus the last byte of the file. Plain character reading delivers the
  // last byte as 0, which would read as off, so loading has to treat the end of the file with
  // care.
  o.synchros = true;  // the last character of the file survives
  o.lineLength = 100;
  f.dlg->OpenCategoryFile(false, true, CatSessionReport + AskNot);
  // Saving happens while the report is open. The options go to their own file without a line end,
  // then output returns to the report, which receives just the note.
  o.SaveOptions(*f.dlg);
  EXPECT_EQ(f.Read("OPTIONS.vrk"), o.OptionsLine(true));
  EXPECT_TRUE(f.dlg->SessionIsOutput());
  f.dlg->CloseFiles(false, true);
  EXPECT_EQ(f.Read("SESSION.vrk"), "Current options written to options.vrk\r\n");
  NetOptions back;
  back.LoadOptions(*f.dlg);
  EXPECT_EQ(back.OptionsLine(true), o.OptionsLine(true));
  EXPECT_FALSE(back.stubbornSetting);
  // The line length is passed on to the dialogue as well, so output uses 100 columns without a
  // further call.
  EXPECT_EQ(f.dlg->LineLength(), 100u);
}

TEST(OptionsFile, CarriageReturnsOfAnEditorAreLineEnds) {
  DialogueFixture f;
  // The line is broken between the second and the third number. A line end must count as a
  // separator there, or 5 and 7 would not arrive as two numbers and the letters and flags would be
  // lost.
  f.Put("OPTIONS.vrk", "    90 5\r\n    7    1 :CNT" + std::string(DefaultFlags) + "\r\n");
  NetOptions o;
  o.LoadOptions(*f.dlg);
  EXPECT_EQ(o.lineLength, 90u);
  EXPECT_EQ(o.maxDepth, 5u);
  EXPECT_EQ(o.circuitState, 7u);
  EXPECT_TRUE(o.incidenceMatrix);
  EXPECT_EQ(o.tokenType, 'C');
}

TEST(OptionsRecord, RecordedAndReplayedThroughTheCommandBuffer) {
  DialogueFixture f;
  NetOptions o;
  o.firingRule = 'D';
  o.RecordOptions(*f.dlg);
  // Recording uses the short form with single blanks, the same text that OptionsLine(false) gives.
  EXPECT_EQ(f.dlg->Commands().Keys(), o.OptionsLine(false));
  // "QN" stands for the user's keys after the options. Reading one character too many would
  // swallow the Q, and one too few would deliver the last flag as a key.
  f.dlg->Commands().LoadForReplay(o.OptionsLine(false) + "QN");
  NetOptions replayed;
  replayed.ReplayOptions(*f.dlg);
  EXPECT_EQ(replayed.firingRule, 'D');
  EXPECT_EQ(f.dlg->ReadKey(), 'Q');  // the keys follow the options line
}

std::string ShownOptions(const NetOptions& o) {
  DialogueFixture f;
  o.ShowOptions(*f.dlg);
  return f.Shown();
}

TEST(ShowOptions, RulesAndHiddenPriorities) {
  NetOptions timed;
  timed.arcTimed = true;
  timed.firingRule = 'S';
  // With arc times the stored rule 'S' is not shown; the display names arbitrary maximal steps
  // instead. The stored letter alone therefore does not tell which rule is shown.
  EXPECT_NE(ShownOptions(timed).find("    time option: arc timed\n"
                                     "    firing rule: arbitrary maximal steps\n"),
            std::string::npos);
  NetOptions greedy;
  greedy.greediness = true;
  greedy.firingRule = 'D';
  // The whole text is compared, so this also fixes that no line about priorities appears when
  // greediness is used.
  EXPECT_EQ(ShownOptions(greedy),
            "Current net options are:\n"
            "    token  type: black\n"
            "    time option: no times\n"
            "    firing rule: arbitrary maximal steps w.r.t. diamonds\n"
            "    synchros   : not to be used\n"
            "    greediness : to be used\n"
            "    line length: 80\n"
            "\n");
  NetOptions single;
  single.firingRule = 'S';
  single.synchros = true;  // not usable with this rule, and it hides the priorities
  single.tokenType = 'C';
  single.priorities = true;
  std::string shown = ShownOptions(single);
  EXPECT_NE(shown.find("    token  type: coloured\n"), std::string::npos);
  EXPECT_NE(shown.find("maximal single spontaneous transition steps\n"), std::string::npos);
  // The display shows what takes effect, not what is stored: synchros is true but is reported as
  // not to be used with rule 'S'.
  EXPECT_NE(shown.find("    synchros   : not to be used\n"), std::string::npos);
  EXPECT_EQ(shown.find("priorities"), std::string::npos);
}

TEST(ShowNameOptions, LettersInColumn71) {
  DialogueFixture f;
  NetOptions o;
  o.tokenType = 'C';
  o.placeNames = true;
  o.ShowNameOptions(*f.dlg, true, true, true);
  auto line = [](std::string head, char letter) {
    // The text is filled with dots to 70 columns, and the letter to press follows in column 71.
    // The subtraction is unsigned, so a head longer than 70 characters must not be passed.
    return head + std::string(70 - head.size(), '.') + letter + "\n";
  };
  EXPECT_EQ(f.Shown(), "Current name options are:\n" +
                           line("     transition names not to be written ", 'W') +
                           line("     transition colours not to be written ", 'C') +
                           line("     place names to be written ", 'V') +
                           line("     place colours not to be written ", 'F'));
  DialogueFixture g;
  NetOptions black;
  // With the last two arguments false, neither the transition lines nor the dots and letters
  // appear. The colour lines are missing too.
  black.ShowNameOptions(*g.dlg, true, false, false);
  EXPECT_EQ(g.Shown(), "Current name options are:\n     place names not to be written \n");
}

TEST(NameOptionsDialogue, LettersToggleOthersAreIgnored) {
  // The first 'y' opens a round in which W and V toggle, C and F have no effect with black tokens,
  // and x is ignored. Enter closes the round, the second 'y' opens another where W toggles back,
  // and a carriage return closes that one too. The final 'n' ends the dialogue.
  DialogueFixture f("yWVCFx\nyWq\rn");
  NetOptions o;
  f.dlg->OpenCategoryFile(false, true, CatSessionReport + AskNot);
  o.NameOptionsDialogue(*f.dlg, true, true);
  EXPECT_FALSE(o.transitionNames);  // toggled twice
  EXPECT_TRUE(o.placeNames);
  EXPECT_FALSE(o.transitionColours || o.placeColours);  // only with coloured tokens
  f.dlg->CloseFiles(false, true);
  // The report holds the final state once, without the letters and without the steps in between.
  EXPECT_EQ(f.Read("SESSION.vrk"),
            "Current name options are:\r\n     transition names not to be written \r\n"
            "     place names to be written \r\n");
}

// The options dialogue with the given keys; the net has nodes and coloured
// nodes as given. Returns the options afterwards and what was shown.
struct DialogueRun {
  NetOptions options;
  std::string shown;
  std::string report;
  int folded = 0;
  int released = 0;
};

DialogueRun RunOptionsDialogue(std::string keys, NetOptions start = {}, bool nodes = false,
                               bool coloured = false) {
  DialogueFixture f(std::move(keys));
  DialogueRun run;
  run.options = start;
  // The hooks stand in for the net: two answer questions about it, and two just count how often
  // the dialogue asks for a change. They refer to run, which therefore has to outlive the dialogue
  // call.
  OptionsNetHooks hooks;
  hooks.hasNodes = [nodes] { return nodes; };
  hooks.hasColouredNodes = [coloured] { return coloured; };
  hooks.releaseColours = [&run] { ++run.released; };
  hooks.foldNet = [&run] { ++run.folded; };
  f.dlg->OpenCategoryFile(false, true, CatSessionReport + AskNot);
  run.options.OptionsDialogue(*f.dlg, hooks);
  // The report must be closed before it is read below.
  f.dlg->CloseFiles(false, true);
  run.shown = f.Shown();
  run.report = f.Read("SESSION.vrk");
  return run;
}

TEST(OptionsDialogue, EnterKeepsEverything) {
  NetOptions start;
  start.firingRule = 'D';
  start.lineLength = 100;
  // Seven Enter keys answer seven questions: token type, time option, firing rule, synchros,
  // greediness, priorities and line length.
  DialogueRun run = RunOptionsDialogue("\n\n\n\n\n\n\n", start);
  EXPECT_EQ(run.options.OptionsLine(true), start.OptionsLine(true));
  EXPECT_EQ(run.report, "Options reset\r\n");
  // The current value is shown with the cursor set back onto it, and the answer overwrites it.
  // Enter writes the same letter again; for the line length there is one backspace per digit of
  // 100.
  EXPECT_NE(run.shown.find("token type := B\bB"), std::string::npos);
  EXPECT_NE(run.shown.find("firing rule:= D\bD"), std::string::npos);
  EXPECT_NE(run.shown.find("output line length := 100\b\b\b"), std::string::npos);
}

TEST(OptionsDialogue, ChoicesAndTheirConsequences) {
  struct Case {
    const char* what;
    std::string keys;
    std::string line;  // B/C, time, rule, synchros, greediness, priorities, length
    std::vector<std::string> shown;
  } cases[] = {
      {"arc timed skips the rule",
       "xBa\ny150\n",
       "BANNYN-150",
       {"clocked net elements := places\nfiring rule := arbitrary maximal steps\n",
        "Priorities will be ignored."}},
      {"single steps",
       "\n\nS\n\n",
       "BNSNNN-80",
       {"Synchronisation sets are not usable.\nGreediness of transitions is not usable.\n",
        "    Obey priorities"}},
      {"priorities asked and taken", "\n\n\nnny\n", "BNNNNY-80", {"priorities> N\bY"}},
      {"line length 300 becomes 80", "\n\nd\nn\n300\n", "BNDNNN-80", {}},
      {"line length 19 becomes 80", "\n\n\n\n\n\n19\n", "BNNNNN-80", {}},
      {"line length 20 taken", "\n\n\n\n\n\n20\n", "BNNNNN-20", {}},
      {"coloured without nodes", "c\n\n\n\n\n\n", "CNNNNN-80", {}},
  };
  // The number of keys depends on earlier answers. In the first case x is ignored, B and a choose
  // the type and arc times, and the rule is not asked; Enter declines synchros, y takes
  // greediness, which drops the question on priorities, and 150 is the length. Rule S skips
  // synchros and greediness, so two Enter keys are enough after it. Lengths 19 and 300 end as 80,
  // while 20 is taken.
  for (const Case& c : cases) {
    DialogueRun run = RunOptionsDialogue(c.keys);
    const NetOptions& o = run.options;
    // The braces build the string from single characters, one per option, so that a case can state
    // the expected result as short text such as "BANNYN-150".
    std::string line{o.tokenType,
                     o.arcTimed ? 'A' : 'N',
                     o.firingRule,
                     o.synchros ? 'Y' : 'N',
                     o.greediness ? 'Y' : 'N',
                     o.priorities ? 'Y' : 'N',
                     '-'};
    line += std::to_string(o.lineLength);
    EXPECT_EQ(line, c.line) << c.what;
    for (const std::string& text : c.shown)
      EXPECT_NE(run.shown.find(text), std::string::npos) << c.what << ": " << text;
  }
}

TEST(OptionsDialogue, TokenTypeChangesThatTheNetRefuses) {
  // No to "Fold the net": black kept, the dialogue ends at once.
  DialogueRun fold = RunOptionsDialogue("cn", {}, true);
  EXPECT_EQ(fold.options.tokenType, 'B');
  EXPECT_EQ(fold.folded, 0);
  EXPECT_NE(fold.shown.find("Fold the net? Y/N N\n"), std::string::npos);
  EXPECT_EQ(fold.shown.find("time option"), std::string::npos);
  // Yes folds and goes on.
  DialogueRun folded = RunOptionsDialogue("cy\n\n\n\n\n\n", {}, true);
  EXPECT_EQ(folded.options.tokenType, 'C');
  EXPECT_EQ(folded.folded, 1);
  // Back to black with a colour structure: no keeps coloured.
  NetOptions coloured;
  coloured.tokenType = 'C';
  // The net has coloured nodes here, so going back to black needs consent. Refusing must leave
  // both the token type and the colours alone, which the release count of 0 shows.
  DialogueRun keep = RunOptionsDialogue("bn", coloured, true, true);
  EXPECT_EQ(keep.options.tokenType, 'C');
  EXPECT_EQ(keep.released, 0);
  DialogueRun forget = RunOptionsDialogue("by\n\n\n\n\n\n", coloured, true, true);
  EXPECT_EQ(forget.options.tokenType, 'B');
  EXPECT_EQ(forget.released, 1);
  // Without coloured nodes nothing is asked.
  DialogueRun plain = RunOptionsDialogue("b\n\n\n\n\n\n", coloured, true, false);
  EXPECT_EQ(plain.options.tokenType, 'B');
  EXPECT_EQ(plain.shown.find("Forget"), std::string::npos);
}

}  // namespace
}  // namespace tirm::test
