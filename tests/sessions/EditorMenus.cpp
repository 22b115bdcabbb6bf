// The editor's menus in whole sessions: the entry on an empty net, the net
// check after input, reading and writing nets, the guards of the entries.
#include <gtest/gtest.h>

#include "EditorFixtures.h"
#include "SessionHarness.h"

namespace tirm::test {
namespace {

constexpr std::string_view QuitWithNet = "QYN";  // forget the net, no commands saved
constexpr std::string_view QuitEmpty = "QN";

TEST(EditorMenus, EmptyNetGoesStraightToTheInputMenuWhereQLeaves) {
  SessionHarness h;
  h.Run("EXQ" + std::string(QuitEmpty));
  EXPECT_EQ(EditorPart(h.File("SESSION.vrk")), Lines({"Editor", "End of net editor"}));
  // X is no entry of the input menu: the input menu is shown again
  const std::string& shown = h.Terminal();
  const std::size_t first = shown.find("Input Menue:");
  ASSERT_NE(first, std::string::npos);
  EXPECT_NE(shown.find("Input Menue:", first + 1), std::string::npos);
  EXPECT_EQ(shown.find("Read an Arc"), std::string::npos);
  EXPECT_EQ(shown.find("Do You want to\r\n     Quit the editing"), std::string::npos);
  EXPECT_EQ(h.Status(), 0);
}

TEST(EditorMenus, NetReadAndPartWrittenWithASelectionOfPlaces) {
  SessionHarness h({{"a.pnt", DemoNet}});
  h.Run("EIFa\nOFY1\n2@b\nQ" + std::string(QuitWithNet));
  EXPECT_EQ(
      EditorPart(h.File("SESSION.vrk")),
      Lines({"Editor", "New Net read from a.pnt", "Net written to b.pnt", "End of net editor"}));
  EXPECT_EQ(h.File("b.pnt"), Lines({
                                 "P   M   PRE,POST  NET 7:demo            ",
                                 "  1 1    3 , 1 2 ",
                                 "  2 0    1 , 3 ",
                                 "@",
                                 "pl-nr. name             icp",
                                 "    1: p1                 0",
                                 "    2: p2                 0",
                                 "@",
                                 "tr-nr. name             pri md conditions; signals;",
                                 "    1: t1                 0 v  ;;",
                                 "    2: t2                 1 v  ;;",
                                 "    3: t3                 0 &  ; 1 2;",
                                 "@",
                             }));
}

// "New " opens the line that "Net read from" completes; a net typed in at
// the terminal, or a refused file, ends it instead of leaving it open.
TEST(EditorMenus, NewLineEndsWhenNoNetFileIsRead) {
  struct Case {
    const char* name;
    std::string keys;
    std::string part;
  };
  const std::string bad = "no net here\r\n";
  const Case cases[] = {
      // net 5 "x": place 1 with two tokens and an arc to transition 1, named
      // p1 and t1, no conditions or signals, not saved; then written to c
      {"terminal", "EIF!5\nx\n1\n2\nQ1\n\nQQQp1\nt1\nQQNOFNc\nQ" + std::string(QuitWithNet),
       Lines({"Editor", "New ", "Net written to c.pnt", "End of net editor"})},
      {"refused file", "EIFbad\nQ" + std::string(QuitEmpty),
       Lines({"Editor", "New ", "End of net editor"})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SessionHarness h({{"bad.pnt", bad}});
    h.Run(c.keys);
    EXPECT_EQ(EditorPart(h.File("SESSION.vrk")), c.part);
  }
}

TEST(EditorMenus, ReadingAgainAsksToDeleteTheOldNet) {
  SessionHarness h({{"a.pnt", DemoNet}, {"b.pnt", TwoPartsNet}});
  // R is taken as I; "Delete the old net" answered no keeps the demo net
  h.Run("EIFa\nRFNIFYb\nWFNc\nQ" + std::string(QuitWithNet));
  EXPECT_EQ(EditorPart(h.File("SESSION.vrk")),
            Lines({"Editor", "New Net read from a.pnt", "New Net read from b.pnt",
                   "Net written to c.pnt", "End of net editor"}));
  EXPECT_EQ(h.File("c.pnt"), TwoPartsNet);
}

TEST(EditorMenus, FragmentOfPlacesIsKeptOrDeletedOnLeaving) {
  SessionHarness h;
  // place 5 with two tokens and no arcs; the pause after the net check; Q
  // answered no stays in the editor, then yes deletes the fragment
  Net* net = nullptr;
  uint32_t places = 99;
  h.Run(
      "EINY5\n2\nQQ"
      "x"
      "QN"
      "QY" +
          std::string(QuitEmpty),
      [&](Session& s) {
        net = &s.net;
        places = s.net.PlaceCount();
      });
  EXPECT_EQ(EditorPart(h.File("SESSION.vrk")),
            Lines({"Editor", "Input of a net node", "End of net editor"}));
  EXPECT_NE(h.Terminal().find("The net consists of places only!"), std::string::npos);
  EXPECT_NE(h.Terminal().find("Delete the fragmented net? Y/N N"), std::string::npos);
  EXPECT_EQ(places, 0u);
}

TEST(EditorMenus, GuardsOfTheChecksOnANetOfTransitionsOnly) {
  SessionHarness h;
  // transition 3 without arcs; its pause; T and E refuse, S runs
  h.Run(
      "EINN3\nQQ"
      "x"
      "TES"
      "QY" +
      std::string(QuitEmpty));
  EXPECT_EQ(EditorPart(h.File("SESSION.vrk")),
            Lines({"Editor", "Input of a net node", "Searching for signal circuits:",
                   "The net contains no signal circuits.", "End of net editor"}));
  const std::string& shown = h.Terminal();
  EXPECT_NE(shown.find("The net consists of transitions only!"), std::string::npos);
  const std::size_t refused = shown.find("only transitions present!");
  ASSERT_NE(refused, std::string::npos);
  EXPECT_NE(shown.find("only transitions present!", refused + 1), std::string::npos);
}

TEST(EditorMenus, ChangeMenuOffersItsEntriesByTheOptions) {
  SessionHarness h({{"a.pnt", DemoNet}});
  // G and P without their options do nothing and write no heading
  h.Run("EIFa\nCGCPQ" + std::string(QuitWithNet));
  EXPECT_EQ(EditorPart(h.File("SESSION.vrk")),
            Lines({"Editor", "New Net read from a.pnt", "End of net editor"}));
  const std::string& shown = h.Terminal();
  EXPECT_EQ(shown.find("change Greedyness"), std::string::npos);
  EXPECT_EQ(shown.find("change Priorities"), std::string::npos);
  EXPECT_EQ(shown.find("change Initial clock positions"), std::string::npos);
  EXPECT_NE(shown.find("   change nUmbers...............................U"), std::string::npos);
}

TEST(EditorMenus, AnalysisAfterAnEditSeesTheChangedNet) {
  SessionHarness h({{"a.pnt", DemoNet}});
  // analyse, delete p1 and p3, analyse again
  h.Run(
      "EIFa\nQ"
      "A\nNQ"
      "EDNY1\nDNY3\nQ"
      "A\nNQ" +
      std::string(QuitWithNet));
  const std::string report = h.File("SESSION.vrk");
  const std::size_t edit = report.find("Place   3.p3               deleted.");
  ASSERT_NE(edit, std::string::npos) << report;
  // the elementary properties are computed anew after the edit: t2 has
  // lost its pre-place p1
  const std::string_view sourceLess =
      "The net has spontaneous transitions without pre-place and pre-condition.";
  EXPECT_EQ(report.find(sourceLess), report.find(sourceLess, edit));
  EXPECT_NE(report.find(sourceLess, edit), std::string::npos);
}

}  // namespace
}  // namespace tirm::test
