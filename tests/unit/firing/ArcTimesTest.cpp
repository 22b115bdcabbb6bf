// Arc time intervals: the terminal dialogue and the durations file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <stdlib.h>

#include "netio/ArcTimes.h"
#include "shell/Console.h"
#include "shell/Dialogue.h"

namespace tirm {
namespace {

class ArcTimes : public ::testing::Test {
 protected:
  ArcTimes() {
    // a directory of its own: tests run side by side in separate processes,
    // where the fixture may well sit at the same address
    std::string pattern =
        (std::filesystem::temp_directory_path() / "tirm-arctimes-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) dir = pattern;
    EXPECT_FALSE(dir.empty()) << "no temporary directory";
  }
  ~ArcTimes() override {
    if (!dir.empty()) std::filesystem::remove_all(dir);
  }

  // Arcs 1->1, 1->2 and 3->2.
  void Build() {
    std::vector<ArcRef> arcs(3);
    arcs[0].place = 1, arcs[0].transition = 1;
    arcs[1].place = 1, arcs[1].transition = 2;
    arcs[2].place = 3, arcs[2].transition = 2;
    for (auto& a : arcs) a.from.number = a.place, a.to.number = a.transition;
    table.BuildArcTimeTable(arcs);
  }
  // Runs the dialogue with the keys; returns the terminal output.
  std::string Ask(const std::string& keys) {
    ScriptConsole console(keys);
    Dialogue dlg(console, dir);
    dlg.EnableTerminal(true);
    table.AskArcTimes(dlg);
    return console.Output();
  }
  void Expect(uint32_t p, uint32_t t, uint32_t eft, uint32_t lft) {
    const ArcInterval i = table.ArcTime(p, t);
    EXPECT_EQ(i.eft, eft) << p << "-" << t;
    EXPECT_EQ(i.lft, lft) << p << "-" << t;
  }
  void File(const std::string& name, const std::string& text) {
    std::ofstream(dir / name, std::ios::binary) << text;
  }
  std::string Read(const std::string& name) {
    std::ifstream in(dir / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  std::filesystem::path dir;
  ArcTimeTable table;
};

constexpr uint32_t oo = Infinite32;

TEST_F(ArcTimes, EnterEverywhereGivesTheDefault) {
  Build();
  const std::string out = Ask("!\n\n\n\n\n\nN");
  Expect(1, 1, 0, oo);
  Expect(1, 2, 0, oo);
  Expect(3, 2, 0, oo);
  EXPECT_NE(out.find("Please,  give the arc time intervals [eft,lft].\n"
                     "Default: eft = 0, lft = oo.  For \"oo\" type \"o\".\n"
                     "\nFrom place   1 to transition   1: eft :=  \b0 lft :=  \boo"
                     "\nFrom place   1 to transition   2: eft :=  \b0 lft :=  \boo"),
            std::string::npos);
}

TEST_F(ArcTimes, QAtLftGivesTheRestTheDefault) {
  Build();
  Ask("!2\nQN");
  Expect(1, 1, 2, oo);
  Expect(1, 2, 0, oo);
  Expect(3, 2, 0, oo);
}

TEST_F(ArcTimes, LftBelowEftIsAskedAgain) {
  Build();
  const std::string out = Ask("!5\n3\n5\n7\n1\no0\n9\nN");
  EXPECT_NE(out.find("wrong lft"), std::string::npos);
  Expect(1, 1, 5, 7);
  Expect(1, 2, 1, oo);
  Expect(3, 2, 0, 9);
}

TEST_F(ArcTimes, WrittenFileReadsBack) {
  Build();
  Ask("!2\n5\n\nO3\n3\nY\n");
  EXPECT_EQ(Read("net00.tmd"),
            "   1-   1:   2,   5\r\n   1-   2:   0,  oo\r\n   3-   2:   3,   3\r\n@\r\n");
  Build();
  Ask("\n");
  Expect(1, 1, 2, 5);
  Expect(1, 2, 0, oo);
  Expect(3, 2, 3, 3);
}

TEST_F(ArcTimes, FilesThatDoNotFitAreRefused) {
  const char* bad[] = {
      "   1-   1:   2,   5\n   1-   2:   0,  oo\n   3-   2:   1,   1\n   3-   3:   1,   1\n@\n",
      "   1-   1:   2,   5\n   1-   2:   0,  oo\n@\n",                       // an arc missing
      "   1-   1:   6,   5\n   1-   2:   0,  oo\n   3-   2:   1,   1\n@\n",  // eft above lft
      // an eft beyond 32 bits does not wrap round below its lft
      "   1-   1:5000000000,800000000\n   1-   2:   0,  oo\n   3-   2:   1,   1\n@\n",
      "   1-   2:   0,  oo\n   1-   1:   2,   5\n   3-   2:   1,   1\n@\n",  // other order
  };
  for (const char* text : bad) {
    Build();
    File("bad.tmd", text);
    // the bad file, then the terminal with the default for every arc
    const std::string out = Ask("bad.tmd\n!\n\n\n\n\n\nN");
    EXPECT_NE(out.find(" wrong file\nArc times"), std::string::npos) << text;
    Expect(1, 1, 0, oo);
  }
}

}  // namespace
}  // namespace tirm
