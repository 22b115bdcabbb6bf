// Whole sessions through the main menu: start-up, the report, options, quit,
// recording and replay.
#include <gtest/gtest.h>

#include <random>

#include "SessionHarness.h"

namespace tirm::test {
namespace {

const std::string Enter(1, EOL);

std::string OptionsReport(std::string_view greediness = "not to be used", bool priorities = true) {
  std::string text =
      "Current net options are:\r\n"
      "    token  type: black\r\n"
      "    time option: no times\r\n"
      "    firing rule: arbitrary maximal steps\r\n"
      "    synchros   : not to be used\r\n"
      "    greediness : " +
      std::string(greediness) + "\r\n";
  if (priorities) text += "    priorities : not to be used\r\n";
  return text + "    line length: 80\r\n\r\n";
}

const std::string ReportHead = "Quillon session report:\r\n" + OptionsReport();
const std::string ReportTail =
    "Current options written to options.vrk\r\n"
    "\r\n"
    "End of Analyser session.\r\n";

constexpr std::string_view DefaultFlags = "FFTFFFFTFTFFFFFFTFTFTTTFFTTTTFFFFFFTTFFFFTTFF";
const std::string DefaultOptionsFile =
    "    80          4294770690    0    1 :BNT" + std::string(DefaultFlags);
const std::string DefaultOptionsLine = " 80 4294770690 0 1 :BNT" + std::string(DefaultFlags);

std::size_t Count(const std::string& text, std::string_view what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(ShellMainLoop, QuitWritesReportOptionsAndNoCommands) {
  SessionHarness h;
  EXPECT_EQ(h.Run("Q\n"), 0);  // Enter answers "Save the commands" with no
  EXPECT_EQ(h.File("SESSION.vrk"), ReportHead + ReportTail);
  EXPECT_EQ(h.File("OPTIONS.vrk"), DefaultOptionsFile);
  EXPECT_FALSE(h.HasFile("COMMAND.vrk"));
  const std::string& shown = h.Terminal();
  EXPECT_EQ(shown.find(">>>>>>>>>>>  Welcome to the Quillon  T I R M  <<<<<<<<<<<\n"), 0u);
  EXPECT_NE(shown.find(std::string(71, '\b') + std::string(71, ' ') + "Current net options are:"),
            std::string::npos);
  EXPECT_NE(shown.find("Do You want to\n"
                       "    edit ? .......................................E\n"
                       "    fire ? .......................................F\n"
                       "    analyse ? ....................................A\n"
                       "    read the session report ? ....................S\n"
                       "    delete the session report ? ..................D\n"
                       "    change options ? .............................O\n"
                       "    quit ? .......................................Q\n"
                       " choice > Q\n"),
            std::string::npos);
  EXPECT_NE(shown.find(std::string(18, '.') + "Save the commands to COMMAND.vrk? Y/N N\n"),
            std::string::npos);
  // no replay offer without a command file
  EXPECT_EQ(shown.find("Same procedure"), std::string::npos);
}

TEST(ShellMainLoop, OtherKeysAreIgnoredWithoutEchoAndLowerCaseSelects) {
  SessionHarness h;
  h.Run("xZ1 \n?q\n");
  EXPECT_EQ(h.Status(), 0);
  EXPECT_NE(h.Terminal().find(" choice > Q\n"), std::string::npos);
  EXPECT_EQ(h.File("SESSION.vrk"), ReportHead + ReportTail);
}

TEST(ShellMainLoop, DeleteThenReadShowsOnlyWhatFollowed) {
  SessionHarness h;
  // O with Enter throughout keeps the options; D; S lists; a key ends the pause.
  h.Run("Od\n\n\n\n\n\n\nDOs\n\n\n\n\n\n\nSkQn");
  std::string afterDelete =
      "TIRM session report (first part deleted):\r\n"
      "Options reset\r\n" +
      OptionsReport();
  EXPECT_EQ(h.File("SESSION.vrk"), afterDelete + ReportTail);
  // the listing shows the report without its line ends' carriage returns
  std::string listed =
      "TIRM session report (first part deleted):\n"
      "Options reset\n"
      "Current net options are:\n";
  EXPECT_NE(h.Terminal().find(listed), std::string::npos);
  EXPECT_NE(h.Terminal().find("Press a key!"), std::string::npos);
}

TEST(ShellMainLoop, ReadingTheReportPagesWithRealKeys) {
  SessionHarness h;
  // Four option dialogues make the report longer than a screen: 2 pauses
  // with "any key" (23 lines each) or one with 'q' (the rest unpaused).
  std::string options = "O\n\n\n\n\n\n\n";
  h.Run(options + options + options + options + "Sxx" + "k" + "Sq" + "k" + "Q\n");
  EXPECT_EQ(h.Status(), 0);
  // 2 + 1 listing pauses, and one pause after each listing
  EXPECT_EQ(Count(h.Terminal(), "Press a key!"), 5u);
  // the keys at the pauses are not recorded
  EXPECT_EQ(h.Run("Q\n"), 0);  // a second session sees no command file
}

TEST(ShellMainLoop, OptionsChangeIsReportedAndSaved) {
  SessionHarness h;
  h.Run("O\n\n\n\ny\n\nQ\n");
  EXPECT_EQ(h.File("SESSION.vrk"),
            ReportHead + "Options reset\r\n" + OptionsReport("to be used", false) + ReportTail);
  std::string file = DefaultOptionsFile;
  file[file.size() - 2] = 'T';  // greediness
  EXPECT_EQ(h.File("OPTIONS.vrk"), file);
  // the next session starts with the saved options
  h.Run("Q\n");
  EXPECT_EQ(h.File("SESSION.vrk").find("greediness : to be used"),
            std::string("Quillon session report:\r\nCurrent net options are:\r\n"
                        "    token  type: black\r\n    time option: no times\r\n"
                        "    firing rule: arbitrary maximal steps\r\n"
                        "    synchros   : not to be used\r\n    ")
                .size());
}

TEST(ShellRecording, SavedCommandsHoldOptionsLineAndKeys) {
  SessionHarness h;
  h.Run("xO\n\n\n\n\n\n150\nQy");
  // everything recorded but the Y that answered the question
  EXPECT_EQ(h.File("COMMAND.vrk"), DefaultOptionsLine + "xO" + Enter + Enter + Enter + Enter +
                                       Enter + Enter + "150" + Enter + "Q");
}

TEST(ShellRecording, ReplayRepeatsTheSessionAndWaitsAtTheMenu) {
  SessionHarness h;
  h.Run("O\n\n\n\ny200\nQy");
  std::string firstReport = h.File("SESSION.vrk");
  std::string commands = h.File("COMMAND.vrk");
  h.AddFile("OPTIONS.vrk", "");  // the replay brings its own options
  // Y to "Same procedure"; the replay ends with its last key read as 0, so
  // the menu waits: Q, and N to saving.
  EXPECT_EQ(h.Run("YQN"), 0);
  EXPECT_EQ(h.File("SESSION.vrk"), firstReport);
  EXPECT_NE(h.Terminal().find("Same procedure as last time? Y/N Y\n"
                              "Reading command file\n"
                              "To leave batch mode, type <H> !\n"),
            std::string::npos);
  EXPECT_EQ(h.File("COMMAND.vrk"), commands);  // not saved again
  EXPECT_EQ(h.File("OPTIONS.vrk").substr(0, 6), "   200");
}

TEST(ShellRecording, KeysAfterAReplayAreAppendedToTheRecording) {
  SessionHarness h;
  h.AddFile("COMMAND.vrk", DefaultOptionsLine + "xQ");
  // the replayed Q reads as 0; the console's Q quits and Y saves
  EXPECT_EQ(h.Run("YQY"), 0);
  EXPECT_EQ(h.File("COMMAND.vrk"), DefaultOptionsLine + "x" + std::string(1, '\0') + "Q");
  // replaying that file again ends at the same place
  std::string report = h.File("SESSION.vrk");
  EXPECT_EQ(h.Run("YQN"), 0);
  EXPECT_EQ(h.File("SESSION.vrk"), report);
}

TEST(ShellRecording, ReplaysOfRandomSessionsRepeatTheirReportAndOptions) {
  // Option dialogues, deletions of the report and stray keys in any order;
  // no key that leaves the shell's own dialogues (E, F, A, Q), and no S,
  // whose pauses take real keys in a replay too.
  constexpr std::string_view alphabet = "OODDBCNYy0123456789\n\n\n\n ?\b@x:";
  std::mt19937 random(11);
  for (int run = 0; run < 20; ++run) {
    std::string keys;
    for (int i = 0; i < 300; ++i) keys.push_back(alphabet[random() % alphabet.size()]);
    SessionHarness h;
    // Enough Enter keys to finish any dialogue, then quit and save.
    ASSERT_EQ(h.Run(keys + std::string(8, '\n') + "Qy"), 0) << keys;
    std::string report = h.File("SESSION.vrk");
    std::string options = h.File("OPTIONS.vrk");
    h.AddFile("OPTIONS.vrk", "");
    EXPECT_EQ(h.Run("YQN"), 0) << keys;
    EXPECT_EQ(h.File("SESSION.vrk"), report) << keys;
    EXPECT_EQ(h.File("OPTIONS.vrk"), options) << keys;
  }
}

TEST(ShellRecording, DecliningTheReplayRecordsTheCurrentOptions) {
  SessionHarness h;
  h.AddFile("COMMAND.vrk", "garbage");
  std::string options = DefaultOptionsFile;
  options.replace(0, 6, "   120");
  h.AddFile("OPTIONS.vrk", options);
  h.Run("NQy");  // the N is recorded before the buffer is emptied
  EXPECT_EQ(h.File("COMMAND.vrk"), " 120 4294770690 0 1 :BNT" + std::string(DefaultFlags) + "Q");
}

TEST(ShellRecording, LongSessionsAreSavedWhole) {
  SessionHarness h;
  std::string keys(5000, 'x');
  h.Run(keys + "Qy");
  EXPECT_EQ(h.File("COMMAND.vrk"), DefaultOptionsLine + keys + "Q");
}

TEST(ShellBadInput, DamagedCommandFilesAreReplayedSafely) {
  const std::string cases[] = {
      "",                                       // empty
      " 80 42",                                 // cut inside the options line
      std::string("\0\xff\x0c\r\n:::\x01", 9),  // binary
      DefaultOptionsLine.substr(0, 30),
      " 999 1 2 3 :ZZZ" + std::string(45, 'T') + "xQ",
  };
  for (const std::string& content : cases) {
    SessionHarness h({{"COMMAND.vrk", content}});
    EXPECT_EQ(h.Run("YQN"), 0) << content;
    // the options stayed valid
    std::string options = h.File("OPTIONS.vrk");
    ASSERT_EQ(options.size(), DefaultOptionsFile.size()) << content;
    EXPECT_EQ(options.substr(0, 6), "    80") << content;
    EXPECT_TRUE(options.substr(38, 3) == "BNT" || options.substr(38, 3) == "CNT") << content;
    EXPECT_NE(h.File("SESSION.vrk").find("End of Analyser session."), std::string::npos);
  }
}

TEST(ShellBadInput, DamagedOptionsFilesGiveValidOptions) {
  const std::string cases[] = {
      "",
      "x",
      std::string(10000, '9'),
      std::string("\0\0\0", 3),
      "    10 :Q",
      DefaultOptionsFile.substr(0, 50),
  };
  for (const std::string& content : cases) {
    SessionHarness h({{"OPTIONS.vrk", content}});
    EXPECT_EQ(h.Run("Q\n"), 0);
    std::string options = h.File("OPTIONS.vrk");
    EXPECT_EQ(options.size(), DefaultOptionsFile.size()) << content.substr(0, 20);
    EXPECT_EQ(options.substr(0, 6), "    80");
  }
}

TEST(ShellBadInput, EndOfKeysEndsTheSessionWithACompleteReport) {
  SessionHarness h;
  EXPECT_EQ(h.Run("O\n\n"), 1);
  EXPECT_EQ(h.File("SESSION.vrk"), ReportHead + "Options reset\r\n");
  EXPECT_FALSE(h.HasFile("OPTIONS.vrk"));
}

TEST(ShellBadInput, UncreatableReportLeavesTheOutputOnTheTerminal) {
  SessionHarness h;
  std::filesystem::create_directory(h.Dir() / "SESSION.vrk");
  // The menu takes the first key at once; S cannot open the report and '!'
  // gives up; then quit.
  EXPECT_EQ(h.Run("S!kQ\n"), 0);
  const std::string& shown = h.Terminal();
  EXPECT_NE(shown.find(std::string(71, ' ') + " open errorQuillon session report:"),
            std::string::npos);
  EXPECT_EQ(shown.find("output file >"), std::string::npos);
  EXPECT_NE(shown.find(" can not open infile"), std::string::npos);
  EXPECT_NE(shown.find("Quillon session report:\nCurrent net options are:"), std::string::npos);
  EXPECT_NE(shown.find("End of Analyser session.\n"), std::string::npos);
  EXPECT_EQ(h.File("OPTIONS.vrk"), DefaultOptionsFile);
}

TEST(ShellBadInput, GarbageKeysNeverHang) {
  // Keys of the shell's own dialogues only: the subsystems behind E, F and A
  // have tests of their own.
  std::mt19937 random(7);
  for (int run = 0; run < 40; ++run) {
    std::string keys;
    for (int i = 0; i < 400; ++i) {
      char c = static_cast<char>(random() % 256);
      char key = UpperLetter(c);
      if (key == 'E' || key == 'F' || key == 'A') continue;
      if (run % 2 == 1 && key == 'Q') continue;  // never quits: every dialogue gets keys
      keys.push_back(c);
    }
    SessionHarness h;
    int status = h.Run(keys);
    EXPECT_TRUE(status == 0 || status == 1);
    std::string options = h.File("OPTIONS.vrk");
    if (!options.empty()) {
      EXPECT_EQ(options.size(), DefaultOptionsFile.size());
    }
  }
}

}  // namespace
}  // namespace tirm::test
