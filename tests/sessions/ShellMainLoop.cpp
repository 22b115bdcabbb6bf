// Whole sessions through the main menu: start-up, the report, quit.
#include <gtest/gtest.h>

#include "SessionHarness.h"

namespace tirm::test {
namespace {

constexpr std::string_view DefaultOptionsReport =
    "Current net options are:\r\n"
    "    token  type: black\r\n"
    "    time option: no times\r\n"
    "    firing rule: arbitrary maximal steps\r\n"
    "    synchros   : not to be used\r\n"
    "    greediness : not to be used\r\n"
    "    priorities : not to be used\r\n"
    "    line length: 80\r\n"
    "\r\n";

constexpr std::string_view DefaultOptionsFile =
    "    80          4294770690    0    1 :BNT"
    "FFTFFFFTFTFFFFFFTFTFTTTFFTTTTFFFFFFTTFFFFTTFF";

TEST(ShellMainLoop, QuitWritesReportOptionsAndNoCommands) {
  SessionHarness h;
  EXPECT_EQ(h.Run("Q\n"), 0);  // Enter answers "Save the commands" with no
  std::string report = "Quillon session report:\r\n" + std::string(DefaultOptionsReport) +
                       "Current options written to options.vrk\r\n"
                       "\r\n"
                       "End of Analyser session.\r\n";
  EXPECT_EQ(h.File("SESSION.vrk"), report);
  EXPECT_EQ(h.File("OPTIONS.vrk"), DefaultOptionsFile);
  EXPECT_FALSE(h.HasFile("COMMAND.vrk"));
  EXPECT_NE(h.Terminal().find("Save the commands to COMMAND.vrk? Y/N N"), std::string::npos);
}

}  // namespace
}  // namespace tirm::test
