// Nets typed in at the terminal when the net-present check asks for a net
// file and the user chooses the terminal ('!'), black and coloured, and the
// folding of a coloured net read without colours.
#include <gtest/gtest.h>

#include "SessionHarness.h"

namespace tirm::test {
namespace {

constexpr std::string_view ColouredOptions =
    "    80          4294770690    0    1 :CNT"
    "FFTFFFFTFTFFFFFFTFTFTTTFFTTTTFFFFFFTTFFFFTTFF";

// The part of the report that starts with the first line of `expected` and is
// as long as `expected` (what follows belongs to later menus).
std::string ReportPart(const std::string& report, std::string_view expected) {
  const std::size_t at = report.find(expected.substr(0, expected.find('\n') + 1));
  return at == std::string::npos ? "(missing)" : report.substr(at, expected.size());
}

TEST(NetinputTerminal, SignalEventSystemTypedInAndSaved) {
  SessionHarness h;
  const std::string keys =
      "F!"
      "3\n"
      "demo\n"
      "1\n"
      "1\n"
      "2\n"
      "\n"
      "Q"  // place 1: one token, pre-arc from t2
      "3Q"
      "2\n"  // post-arc to t3 of weight 2, ending the list
      "Q"
      "Q"  // end of the places; no isolated transitions
      "p1\n"
      "t2\n"
      "1\n"
      "2\n"
      "Q"
      "Q"  // t2 tests p1 with 2
      "t3\n"
      "Q"
      "2\n"
      "Q"  // t3 receives a signal from t2
      "Y"
      "\n";  // save the net under the default name
  Node* seen = nullptr;
  h.Run(keys, [&](Session& s) { seen = s.net.FindNode(3, false); });
  EXPECT_NE(seen, nullptr);
  EXPECT_EQ(h.File("net00.pnt"),
            "P   M   PRE,POST  NET 3:demo            \r\n"
            "  1 1    2 , 3:2 \r\n"
            "@\r\n"
            "pl-nr. name             icp\r\n"
            "    1: p1                 0\r\n"
            "@\r\n"
            "tr-nr. name             pri md conditions; signals;\r\n"
            "    2: t2                 0 v  1:2 ;;\r\n"
            "    3: t3                 0 v  ; 2;\r\n"
            "@\r\n");
  // the place line goes to the report because the last answer carried a number
  const std::string_view written =
      "line length: 80\r\n"
      "\r\n"
      "  1 1    2 , 3:2 \r\n"
      "Net written to net00.pnt\r\n";
  EXPECT_EQ(ReportPart(h.File("SESSION.vrk"), written), written);
}

TEST(NetinputTerminal, ColouredNetTypedInAndSaved) {
  SessionHarness h({{"OPTIONS.vrk", std::string(ColouredOptions)}});
  const std::string keys =
      "F!"
      "4\n"
      "cn\n"
      "\n"
      "pl\n"
      "2\n"
      "a\n"
      "1\n"
      "b\n"
      "\n"  // place 1: colours a (1 token), b
      "Q"
      "\n"
      "tr\n"
      "C"
      "1\n"  // transition 1: colours copied from place 1
      "E"
      "\n"
      "I\n"
      "Q"  // pre-arcs: identity
      "E"
      "\n"
      "3*I+1\n"
      "Q"  // post-arcs: 3*(I+1)
      "Q"
      "Y"
      "\n";
  h.Run(keys);
  EXPECT_EQ(h.File("net00.cnt"),
            "P   M   PRE,POST  NET 4:cn              \r\n"
            "  1 1    2:3 , 1 \r\n"
            "  2 0    1:3 , 2 \r\n"
            "@\r\n"
            "pl-nr. name             icp\r\n"
            "    1: a                  0\r\n"
            "    2: b                  0\r\n"
            "@\r\n"
            "tr-nr. name             pri md conditions; signals;\r\n"
            "    1: a                  0 v  ;;\r\n"
            "    2: b                  0 v  ;;\r\n"
            "@\r\n"
            "AGGREGATION:\r\n"
            "places:\r\n"
            "    1:pl                  1     2 \r\n"
            "@\r\n"
            "transitions:\r\n"
            "    1:tr                  1     2 \r\n"
            "@\r\n");
  EXPECT_NE(h.File("SESSION.vrk").find("Net written to net00.cnt\r\n"), std::string::npos);
}

TEST(NetinputTerminal, ColouredNetWithoutColoursIsFolded) {
  SessionHarness h({{"OPTIONS.vrk", std::string(ColouredOptions)},
                    {"net00.cnt",
                     "P   M   PRE,POST  NET 0:plain           \r\n"
                     "  1 1    , 1 \r\n"
                     "  2 0    1 \r\n"
                     "@\r\n"
                     "pl-nr. name             icp\r\n"
                     "    1: p1                 0\r\n"
                     "    2: p2                 0\r\n"
                     "@\r\n"
                     "tr-nr. name             pri md conditions; signals;\r\n"
                     "    1: t1                 0 v  ;;\r\n"
                     "@\r\n"}});
  std::vector<std::string> names;
  h.Run("F\nC", [&](Session& s) {
    for (const auto& a : s.net.ColouredPlaces()) names.push_back(TrimmedName(a->name));
    for (Node* p : s.net.Places()) names.push_back(TrimmedName(p->name));
  });
  EXPECT_EQ(names, (std::vector<std::string>{"p1", "p2", "black", "black"}));
  const std::string_view folded =
      "Net read from net00.cnt\r\n"
      "P/T-net folded to a trivially coloured CPN.\r\n";
  EXPECT_EQ(ReportPart(h.File("SESSION.vrk"), folded), folded);
}

}  // namespace
}  // namespace tirm::test
