// Main menu F on nets read from files: the step lists, their numbers and the
// states in the session report.
#include <gtest/gtest.h>

#include <string>

#include "SessionHarness.h"

namespace tirm::test {
namespace {

std::string WithoutCarriageReturns(const std::string& text) {
  std::string out;
  for (char c : text)
    if (c != '\r') out += c;
  return out;
}

// From the firing session's title on.
std::string FiringPart(const SessionHarness& h) {
  const std::string report = WithoutCarriageReturns(h.File("SESSION.vrk"));
  const std::size_t at = report.find("Fire ");
  return at == std::string::npos ? report : report.substr(at);
}

// t1, t2 and t4 spontaneous (t4 tests place 1 and takes place 4), t3 forced
// by t1 or t2. In the first state {t1,t2,t4} is the maximal step; its
// subsets come in the order {1,2,4}, {2,4}, {1,4}, {4}, {1,2}, {2}, {1};
// each subset with a source of t3 gets t3 and moves to the front.
TEST(FiringMenu, SignalsAndConditionsNumberTheSteps) {
  SessionHarness h;
  h.AddFixture("signals.pnt", TIRM_FIXTURES "/firing/signals.pnt");
  h.Run("Fsignals\nN7\n3\nQ");
  EXPECT_EQ(FiringPart(h),
            "Fire maximal steps\n"
            "Current name options are:\n"
            "     transition names not to be written \n"
            "\n PL: 1 2 3 4\n MA: 1 1 1 1\n"
            "fired step:\n   7: 4,\n"
            "\n PL: 1 2 3 4\n MA: 1 1 1 0\n"
            "fired step:\n   3: 1, 2, 3,\n"
            "\n PL: 1 2 3 4\n MA: 0 0 0 0 no spontaneous transition has concession!\n");
  const std::string terminal = h.Terminal();
  EXPECT_NE(terminal.find("enabled steps:\n   1: 1, 3,\n   2: 2, 3,\n   3: 1, 2, 3,\n"
                          "   4: 1, 3, 4,\n   5: 2, 3, 4,\n   6: 1, 2, 3, 4,\n   7: 4,\n"),
            std::string::npos)
      << terminal;
  // the second state finds its steps stored already
  EXPECT_NE(
      terminal.find("MA: 1 1 1 0\nenabled steps:\n   1: 1, 3,\n   2: 2, 3,\n   3: 1, 2, 3,\n"),
      std::string::npos);
}

}  // namespace
}  // namespace tirm::test
