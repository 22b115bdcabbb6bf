// The analysis menu's B: deciding boundedness of the underlying net, with
// its verdicts, property B and the trace, on small nets typed as files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SessionHarness.h"

namespace tirm {
namespace {

std::string WithoutCarriageReturns(std::string text) {
  std::erase(text, '\r');
  return text;
}

// A net file of places 1..n named p1.., transitions t1.. (lines as given).
std::string NetFile(const std::vector<std::string>& placeLines,
                    const std::vector<std::string>& transitionLines) {
  std::string text = "P   M   PRE,POST  NET 0:km\r\n";
  for (const std::string& line : placeLines) text += line + "\r\n";
  text += "@\r\npl-nr. name             icp\r\n";
  for (std::size_t p = 1; p <= placeLines.size(); ++p)
    text += "    " + std::to_string(p) + ": p" + std::to_string(p) + "                 0\r\n";
  text += "@\r\ntr-nr. name             pri md conditions; signals;\r\n";
  for (std::size_t t = 1; t <= transitionLines.size(); ++t)
    text += "    " + std::to_string(t) + ": t" + std::to_string(t) + "                 0 v  " +
            transitionLines[t - 1] + "\r\n";
  return text + "@\r\n";
}

// t1 takes p1 and gives two tokens to p2, t2 takes p2 and gives p1 back.
std::string Pump(uint32_t tokens) {
  return NetFile({"  1 " + std::to_string(tokens) + "    2 , 1 ", "  2 0    1:2 , 2 "},
                 {";;", ";;"});
}

TEST(KarpMillerSession, VerdictsAndTraces) {
  struct Case {
    const char* what;
    std::string net;
    const char* keys;  // after the net file's name, up to the end of the analysis
    std::string report;
    char bounded;  // property B afterwards
  };
  const std::vector<Case> cases = {
      {"the pump covers the initial marking after two firings", Pump(1), "NBY",
       "Checking boundedness of the underlying Petri net.\n"
       "\n"
       "The underlying Petri net is not bounded.\n"
       "Unbounded places:\n"
       "       2,\n"
       "The net is not bounded.\n"
       "The net is not structurally bounded.\n"
       "The net is not live and bounded at the same state.\n"
       "The net is not covered by semipositive P-invariants.\n"
       "The net is not safe.\n"
       "Trace of length 2\n"
       "State nr: 1  covered properly!\n"
       " PL: 1 2\n"
       " MA: 1 0\n"
       "m 1==t1==> m 2\n"
       "State nr: 2\n"
       " PL: 1 2\n"
       " MA: 0 2\n"
       "m 2==t2==> m 3\n"
       "State nr: 3\n"
       " PL: 1 2\n"
       " MA: 1 1\n"
       "Markings generated: 3\n",
       'N'},
      {"without the trace", Pump(1), "NBN",
       "The net is not safe.\n"
       "Markings generated: 3\n",
       'N'},
      {"nothing enabled", Pump(0), "NB",
       "Checking boundedness of the underlying Petri net.\n"
       "Initial state is dead.\n"
       "Markings generated: 1\n"
       "The underlying Petri net is bounded.\n"
       "The net is bounded.\n",
       'Y'},
      // t1 would pump tokens into p2 but tests the empty place p3.
      {"a condition arc is respected",
       NetFile({"  1 1    1 , 1 2 ", "  2 0    1 ", "  3 0 ", "  4 0    2 "}, {"3:1 ;;", ";;"}),
       "NNB",
       "Checking boundedness of the underlying Petri net.\n"
       "Markings generated: 2\n"
       "The underlying Petri net is bounded.\n"
       "The net is bounded.\n",
       'Y'},
      // t1 puts a token on p1 from nothing; the forced t2 takes it with
      // every firing of t1 in the net itself.
      {"signal arcs are ignored, and the net itself stays undecided",
       NetFile({"  1 0    1 , 2 "}, {";;", "; 1;"}), "NBY",
       "Checking boundedness of the underlying Petri net.\n"
       "\n"
       "The underlying Petri net is not bounded.\n"
       "Unbounded places:\n"
       "       1,\n"
       "No conclusions on the boundedness of the SE-net possible.\n"
       "Trace of length 1\n"
       "State nr: 1  covered properly!\n"
       " PL: 1\n"
       " MA: 0\n"
       "m 1==t1==> m 2\n"
       "State nr: 2\n"
       " PL: 1\n"
       " MA: 1\n"
       "Markings generated: 2\n",
       '?'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::SessionHarness h({{"km.pnt", c.net}});
    char bounded = 0;
    h.Run(std::string("OBNSN\nAkm.pnt\n") + c.keys + " ",
          [&](Session& s) { bounded = s.properties.Get(9); });
    const std::string report = WithoutCarriageReturns(h.File("SESSION.vrk"));
    EXPECT_NE(report.find(c.report), std::string::npos) << report;
    EXPECT_EQ(bounded, c.bounded);
  }
}

// Once decided, the entry leaves the menu and its key is ignored.
TEST(KarpMillerSession, EntryLeavesTheMenuOnceDecided) {
  test::SessionHarness h({{"km.pnt", Pump(0)}});
  h.Run("OBNSN\nAkm.pnt\nNB BQ");
  const std::string& terminal = h.Terminal();
  const std::string entry = "   Decide boundedness";
  const std::size_t first = terminal.find(entry);
  ASSERT_NE(first, std::string::npos) << terminal;
  const std::size_t checked = terminal.find("Checking boundedness", first);
  ASSERT_NE(checked, std::string::npos);
  EXPECT_EQ(terminal.find(entry, checked), std::string::npos);
  EXPECT_EQ(terminal.find("Checking boundedness", checked + 1), std::string::npos);
}

}  // namespace
}  // namespace tirm
