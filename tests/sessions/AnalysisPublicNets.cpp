// The public benchmark nets through the menus as a user takes them: options
// for single transition steps, main menu A, R with the graph options kept.
// The property table after the elementary analysis and after the graph must
// agree with the published results (dead marking, safeness, boundedness),
// and no derivation may contradict an earlier entry.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SessionHarness.h"

namespace tirm {
namespace {

using test::SessionHarness;

constexpr std::string_view TableHead =
    "SCV SCF Ft0 tF0 Fp0 pF0 CPI CTI  B  SB  REV DSt BSt DTr DCF  L   LV L&B ";

// The rows under every table head of the report, in order.
std::vector<std::string> TableRows(const std::string& report) {
  std::vector<std::string> rows;
  for (std::size_t at = report.find(TableHead); at != std::string::npos;
       at = report.find(TableHead, at + 1)) {
    const std::size_t start = report.find('\n', at) + 1;
    rows.push_back(report.substr(start, report.find('\r', start) - start));
  }
  return rows;
}

// The letter of entry (1..18) in a table row.
char Entry(const std::string& row, int entry) {
  const std::size_t at = static_cast<std::size_t>(entry - 1) * 4 + 1;
  return at < row.size() ? row[at] : ' ';
}

TEST(AnalysisPublicNets, PropertiesAgreeWithThePublishedResults) {
  struct Case {
    const char* net;
    bool dead;     // a dead marking is reachable
    bool safe;     // at most one token in a place
    bool bounded;  // finitely many markings
    // The table after the elementary analysis and after the graph.
    const char* elementary;
    const char* graph;
  };
  const std::vector<Case> cases = {
      {"philosophers-000005", true, true, true,
       " N   N   N   N   N   N   ?   ?   ?   ?   ?   ?   ?   ?   ?   ?   ?   ?  ",
       " N   N   N   N   N   N   ?   ?   Y   ?   N   Y   ?   N   ?   N   N   N  "},
      {"tokenring-005", false, true, true,
       " Y   N   N   N   N   N   ?   ?   Y   Y   ?   ?   ?   ?   ?   ?   ?   ?  ",
       " Y   N   N   N   N   N   ?   ?   Y   Y   ?   N   ?   Y   ?   N   ?   N  "},
      {"fms-00002", false, false, true,
       " N   N   N   N   N   N   ?   ?   ?   ?   ?   ?   ?   ?   ?   ?   ?   ?  ",
       " N   N   N   N   N   N   ?   ?   Y   ?   ?   N   ?   N   ?   ?   ?   ?  "},
      {"dekker-010", false, true, true,
       " Y   N   N   N   N   N   ?   ?   Y   Y   ?   ?   ?   ?   ?   ?   ?   ?  ",
       " Y   N   N   N   N   N   ?   ?   Y   Y   ?   N   ?   N   ?   ?   ?   ?  "},
      {"peterson-2", false, true, true,
       " Y   N   N   N   N   N   ?   ?   Y   Y   ?   ?   ?   ?   ?   ?   ?   ?  ",
       " Y   N   N   N   N   N   ?   ?   Y   Y   ?   N   ?   N   ?   ?   ?   ?  "},
      // The search stops at the first covering; its dead state is found
      // before.
      {"cryptominer-d03n000", true, false, false,
       " N   N   N   Y   N   Y   ?   ?   ?   ?   ?   ?   ?   ?   ?   ?   ?   N  ",
       " N   N   N   Y   N   Y   N   ?   N   N   N   Y   ?   ?   ?   N   ?   N  "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.net);
    SessionHarness h;
    const std::string net = std::string(c.net) + ".pnt";
    h.AddFixture(net, std::string(TIRM_NETS "/") + net);
    // Options: reset, black tokens, no times, single transition steps. A,
    // keep the name options, do not print the conflicts; R, keep the graph
    // options, keep the unboundedness test (asked while boundedness is not
    // known), do not list dead states; pause, leave the graph menu, pause,
    // leave the analysis menu, quit.
    const bool asksTest = Entry(c.elementary, 9) != 'Y';
    const std::string keys =
        "OBNSN\nA" + net + "\nNNRN" + (asksTest ? "N" : "") + (c.dead ? "N" : "") + " Q QQYN";
    ASSERT_EQ(h.Run(keys), 0);
    const std::string report = h.File("SESSION.vrk");
    const std::vector<std::string> rows = TableRows(report);
    ASSERT_EQ(rows.size(), 2u) << report;
    EXPECT_EQ(rows[0], c.elementary);
    EXPECT_EQ(rows[1], c.graph);
    EXPECT_EQ(Entry(rows[1], 9), c.bounded ? 'Y' : 'N');
    EXPECT_EQ(Entry(rows[1], 12), c.dead ? 'Y' : 'N');
    const std::string safe = c.safe ? "The net is safe.\r\n" : "The net is not safe.\r\n";
    const std::string unsafe = c.safe ? "The net is not safe.\r\n" : "The net is safe.\r\n";
    EXPECT_NE(report.find(safe), std::string::npos);
    EXPECT_EQ(report.find(unsafe), std::string::npos);
    EXPECT_EQ(report.find("Reset of property"), std::string::npos);
  }
}

}  // namespace
}  // namespace tirm
