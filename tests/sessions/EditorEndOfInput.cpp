// The input may end anywhere inside the editor's dialogues: every prefix of
// scripted editor sessions ends the program cleanly with its report closed.
#include <gtest/gtest.h>

#include "EditorFixtures.h"
#include "SessionHarness.h"

namespace tirm::test {
namespace {

// Runs every prefix of several editor scripts, each in a session of its own, and checks how the
// program ends when its input runs out. The script keys start inside the editor, after a.pnt has
// been read; b.pnt lies ready for the script that merges nets. No script may quit the program
// itself, since status 1 is expected after each prefix, the full script included.
struct Script {
  const char* name;
  std::string_view keys;
  std::string_view net = DemoNet;
};

class EveryPrefix : public ::testing::TestWithParam<Script> {};

TEST_P(EveryPrefix, EndsTheSessionCleanly) {
  const Script& script = GetParam();
  const std::string keys = "EIFa\n" + std::string(script.keys);
  for (std::size_t n = 0; n <= keys.size(); ++n) {
    SessionHarness h({{"a.pnt", std::string(script.net)}, {"b.pnt", TwoPartsNet}});
    const int status = h.Run(keys.substr(0, n));
    ASSERT_EQ(status, 1) << "after " << n << " keys";
    const std::string report = h.File("SESSION.vrk");
    // A search from position 0 backwards can match only at the very start of the report.
    ASSERT_EQ(report.rfind("Quillon session report:", 0), 0u) << "after " << n << " keys";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Editor, EveryPrefix,
    ::testing::Values(Script{"change", "CM4\n4\n3\nYCC1\nY4\nY2\n\nQCS4\nNY4\n1\nQCH4\nY"},
                      Script{"values", "CT!2\n5\nQYc\nCT"},
                      Script{"numbers", "CUN12\nCUA10\nCURCUP2\n9\nYCNP1\nx#y\n"},
                      Script{"delete", "DNY4\nDNN3\nDIDR"},
                      Script{"compose", "MOY3\n1\nMDT2\n8\nQMNb\nNMCYm1\nm2\n"},
                      Script{"checks", "ESTNYc\ne\n"}, Script{"output", "OFY1\n2@d\nOTNQ"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tirm::test
