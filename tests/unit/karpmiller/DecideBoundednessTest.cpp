// The decision as the menu runs it, where the scripted sessions cannot go:
// an interrupt by a key typed during the search.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "Session.h"
#include "analysis/KarpMiller.h"
#include "netio/NetFile.h"
#include "shell/Console.h"

namespace tirm {
namespace {

// A key is always waiting, and it is Q.
class InterruptingConsole : public ScriptConsole {
 public:
  InterruptingConsole() : ScriptConsole("QQQQ") {}
  bool KeyWaiting() override { return true; }
};

TEST(DecideBoundedness, AnInterruptEndsWithoutAVerdict) {
  InterruptingConsole console;
  Session session(console, std::filesystem::temp_directory_path());
  session.dlg.EnableTerminal(true);
  {
    Dialogue files(console, TIRM_NETS);
    files.Naming().defaultName = "fms-00002.pnt";
    files.OpenCategoryFile(true, false, CatPetriNet + AskNot);
    ASSERT_TRUE(ReadNetFile(files, session.net, false));
    files.CloseFiles(true, false);
  }
  DecideBoundedness(session);
  const std::string& out = console.Output();
  const std::size_t stopped = out.find("\n stopped!\n");
  ASSERT_NE(stopped, std::string::npos) << out;
  EXPECT_LT(out.find("Checking boundedness of the underlying Petri net.\n"), stopped);
  EXPECT_NE(out.find("Markings generated: ", stopped), std::string::npos) << out;
  EXPECT_EQ(out.find("bounded.", stopped), std::string::npos) << out;
  EXPECT_EQ(session.properties.Get(9), '?');
}

}  // namespace
}  // namespace tirm
