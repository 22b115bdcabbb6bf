// Nets read by the net-present check of the main menu and written at quit.
#include <gtest/gtest.h>

#include <string>

#include "Session.h"
#include "SessionHarness.h"
#include "netio/NetFile.h"

namespace tirm::test {
namespace {

std::string Fixture(const std::string& path) {
  return SessionHarness::ReadWhole(std::string(TIRM_FIXTURES) + "/" + path);
}

// A whole session: F reads the net, the firing session is left at once, and
// quit writes the net to another file. The keys answer the firing session
// (one Q more where its list of steps pauses).
struct MenuNet {
  const char* path;
  const char* firingKeys;
};

class ThroughTheMainMenu : public ::testing::TestWithParam<MenuNet> {};

TEST_P(ThroughTheMainMenu, ReadAtFireAndWrittenAtQuit) {
  const std::string original = Fixture(GetParam().path);
  SessionHarness h({{"alpha.pnt", original}});
  h.Run(std::string("Falpha\n") + GetParam().firingKeys + "QNbeta\n\n");
  EXPECT_EQ(h.Status(), 0) << h.Terminal();
  EXPECT_EQ(h.File("beta.pnt"), original);
  const std::string report = h.File("SESSION.vrk");
  EXPECT_NE(report.find("Net read from alpha.pnt\r\n"), std::string::npos) << report;
  EXPECT_NE(report.find("Net written to beta.pnt\r\n"), std::string::npos) << report;
  EXPECT_NE(h.Terminal().find("choice > F\nNet"), std::string::npos);
  EXPECT_NE(h.Terminal().find("Forget the net"), std::string::npos);
}

// handmade.pnt: odd names, high node numbers, multiplicities above 100000, a
// place of exactly ten arc items, conditions, both kinds of signals, greedy
// transitions and priorities.
INSTANTIATE_TEST_SUITE_P(PublicNets, ThroughTheMainMenu,
                         ::testing::Values(MenuNet{"nets/cryptominer-d03n000.pnt", "NQ"},
                                           MenuNet{"netfile/signals.pnt", "NQ"},
                                           MenuNet{"netfile/handmade.pnt", "NQQ"}),
                         [](const auto& info) {
                           const std::string path = info.param.path;
                           const auto slash = path.find('/') + 1;
                           return path.substr(slash, path.find_first_of("-.") - slash);
                         });

// The entry points on a session of their own, with the session report open.
class NetEntryPoints : public ::testing::Test {
 protected:
  void Start(std::string keys, char tokenType = 'B') {
    console = std::make_unique<ScriptConsole>(std::move(keys));
    session = std::make_unique<Session>(*console, h.Dir());
    session->options.tokenType = tokenType;
    session->dlg.EnableTerminal(true);
    session->dlg.OpenCategoryFile(false, true, CatSessionReport + AskNot);
  }
  std::string Report() {
    session->dlg.CloseFiles(true, true);
    return h.File("SESSION.vrk");
  }

  SessionHarness h;
  std::unique_ptr<ScriptConsole> console;
  std::unique_ptr<Session> session;
};

TEST_F(NetEntryPoints, AColouredNetIsReadFromAColnetFile) {
  h.AddFile("colours.cnt", Fixture("netfile/colours.cnt"));
  Start("colours\n", 'C');
  EXPECT_TRUE(NetPresentCheck(*session));
  EXPECT_EQ(session->net.PlaceCount(), 4u);
  EXPECT_EQ(session->net.ColouredPlaceCount(), 2u);
  EXPECT_EQ(session->net.ColouredTransitionCount(), 2u);
  EXPECT_EQ(Report(), "Net read from colours.cnt\r\n");
  EXPECT_NE(console->Output().find("Colnet input file > "), std::string::npos);
  const std::size_t shown = console->Output().size();
  EXPECT_TRUE(NetPresentCheck(*session));  // the net is present: nothing is asked
  EXPECT_EQ(console->Output().size(), shown);
}

// handmade.cnt: aggregates of more than eight members and of exactly eight,
// a full 16-character name followed directly by a five-digit member.
TEST_F(NetEntryPoints, AColouredNetWrittenAtQuitReadsBackTheSame) {
  for (const char* fixture : {"colours", "handmade"}) {
    SCOPED_TRACE(fixture);
    const std::string name = std::string(fixture) + ".cnt";
    const std::string original = Fixture("netfile/" + name);
    h.AddFile(name, original);
    const std::string copy = std::string(fixture) + "-copy.cnt";
    Start(std::string(fixture) + "\nN" + copy + "\n", 'C');
    ASSERT_TRUE(NetPresentCheck(*session));
    ForgetOrWriteNet(*session);
    EXPECT_EQ(h.File(copy), original);
    EXPECT_EQ(Report(), "Net read from " + name + "\r\nNet written to " + copy + "\r\n");
  }
}

TEST_F(NetEntryPoints, RefusedFilesAreAskedForAgain) {
  h.AddFile("bad.pnt", "no net\r\n");
  h.AddFile("good.pnt", Fixture("nets/cryptominer-d03n000.pnt"));
  Start("missing\nbad\ngood\n");
  EXPECT_TRUE(NetPresentCheck(*session));
  const std::string shown = console->Output();
  EXPECT_NE(shown.find(" can not open infile"), std::string::npos) << shown;
  EXPECT_NE(shown.find("Wrong file!\n"), std::string::npos) << shown;
  EXPECT_EQ(session->net.PlaceCount(), 8u);
  EXPECT_EQ(Report(), "Net read from good.pnt\r\n");
}

// With automatic naming an unusable default file is not taken again and
// again: after it the user is asked.
TEST_F(NetEntryPoints, AutomaticNamingDoesNotLoopOnAWrongDefault) {
  h.AddFile("auto.pnt", "not a net\r\n");
  h.AddFile("good.pnt", Fixture("nets/cryptominer-d03n000.pnt"));
  Start("good\n");
  session->dlg.Naming().defaultName = "auto.pnt";
  session->dlg.Naming().automaticNaming = true;
  EXPECT_TRUE(NetPresentCheck(*session));
  EXPECT_EQ(session->net.PlaceCount(), 8u);
  EXPECT_TRUE(session->dlg.Naming().automaticNaming);
}

TEST_F(NetEntryPoints, NetsWithoutPlacesOrTransitionsAreRefused) {
  Start("");
  session->net.NewNode(1, true);
  EXPECT_FALSE(NetPresentCheck(*session));
  EXPECT_NE(console->Output().find("The net has no transitions. Please, edit it.\n"),
            std::string::npos);
  Start("");
  session->net.NewNode(1, false);
  EXPECT_FALSE(NetPresentCheck(*session));
  EXPECT_NE(console->Output().find("The net has no places. Please, edit it.\n"), std::string::npos);
}

TEST_F(NetEntryPoints, QuitAsksOnlyForANetAndWritesOnlyWhenNotForgotten) {
  Start("");
  ForgetOrWriteNet(*session);  // empty net: no question
  EXPECT_EQ(console->Output(), "");

  Start("Y");
  session->net.NewNode(1, true);
  ForgetOrWriteNet(*session);
  EXPECT_NE(console->Output().find("Forget the net"), std::string::npos);
  EXPECT_FALSE(h.HasFile("net00.pnt"));
  EXPECT_EQ(Report(), "");
}

}  // namespace
}  // namespace tirm::test
