// Minimal paths from the analysis menu (entries P and O) on the dining
// philosophers under the firing rule of maximal single spontaneous steps.

#include <gtest/gtest.h>

#include "SessionHarness.h"

namespace tirm {
namespace {

std::string WithoutCarriageReturns(std::string text) {
  std::erase(text, '\r');
  return text;
}

std::string PredicateFile(const std::string& atom) {
  return "predicate for net:   0 BN\r\nConjunction nr: 1\r\n" + atom + "\r\n@\r\n";
}

struct Case {
  const char* name;
  const char* keys;                // from the analysis menu on
  std::vector<std::string> lines;  // in this order in the session report
};

TEST(MinimalPathSession, Goals) {
  const std::string places =
      "P.nr:  1  2  3  4  5  6  7  8  9 10 11 12 13 14 15 16 17 18 19 20 21 22 23\n"
      "    : 24 25\n";
  const std::vector<Case> cases = {
      // The deadlock where every philosopher holds one fork: five steps.
      {"submarking",
       "OL!16\n1\n17\n1\n18\n1\n19\n1\n21\n1\nQNNYN Q",
       {"Computation of a minimal path to a state:\nPath with minimal length.\n\n"
        "States generated: 243\nThe submarking is reachable.\nThe minimal length is: 5\n"
        "State nr.    1\n" +
            places +
            "toks:  1  1  1  1  1  1  1  1  1  1  0  0  0  0  0  0  0  0  0  0  0  0  0\n"
            "    :  0  0\n   s1=={t12}==> s2\n",
        "toks:  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  1  1  1  1  0  1  0  0\n"
        "    :  0  0\n"}},
      // The initial state itself: cost 0 and a path of one state.
      {"initial state",
       "OL!1\n1\nQNNYN Q",
       {"The submarking is reachable.\nThe minimal length is: 0\nState nr.    1\n" + places +
        "toks:  1  1  1  1  1  1  1  1  1  1  0  0  0  0  0  0  0  0  0  0  0  0  0\n"
        "    :  0  0\n"}},
      {"never satisfied",
       "PLnever.pdc\nN Q",
       {"Predicate read from never.pdc\n\nStates generated: 243\n"
        "The predicate is not satisfyable.\n"}},
      {"counted in values",
       "PV!QNnever.pdc\nN Q",
       {"Path with minimal value:\n"
        "The value of a path is the sum of the values of the fired transitions.\n",
        "The predicate is not satisfyable.\n"}},
      // The goal holds only in bad states, which are dropped.
      {"bad states excluded",
       "OL!11\n1\nQNYB\nNbad.pdc\n Q",
       {"Predicate read from bad.pdc\n\nStates generated: 189\n54 bad states excluded.\n"
        "The submarking is not reachable.\n"}},
  };
  for (const Case& c : cases) {
    test::SessionHarness h;
    h.AddFixture("philosophers-000005.pnt", TIRM_NETS "/philosophers-000005.pnt");
    h.AddFile("never.pdc", PredicateFile("m + p1.Think_1           low =  2  upp = oo"));
    h.AddFile("bad.pdc", PredicateFile("m + p11.Catch1_1          low =  1  upp = oo"));
    h.Run(std::string("OBNSN\nAphilosophers-000005.pnt\nNN") + c.keys);
    const std::string report = WithoutCarriageReturns(h.File("SESSION.vrk"));
    std::size_t at = 0;
    for (const std::string& line : c.lines) {
      const std::size_t found = report.find(line, at);
      ASSERT_NE(found, std::string::npos) << c.name << ": " << line << "\n" << report.substr(at);
      at = found + line.size();
    }
  }
}

}  // namespace
}  // namespace tirm
