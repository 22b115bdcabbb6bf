#pragma once
// The contest formulas of the public nets (one a line: id, verified verdict,
// formula), the verdicts a session report shows, and their check on demand.

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SessionHarness.h"

namespace tirm::test {

struct ContestFormula {
  std::string id;
  std::string verdict;
  std::string text;
};

inline std::vector<ContestFormula> ReadFormulas(const std::string& name) {
  std::ifstream in(std::string(TIRM_NETS "/ctl/") + name + ".txt");
  std::vector<ContestFormula> formulas;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    ContestFormula f;
    if (std::getline(fields, f.id, '\t') && std::getline(fields, f.verdict, '\t') &&
        std::getline(fields, f.text))
      formulas.push_back(f);
  }
  return formulas;
}

// The verdicts of the session report, in order ("TRUE", "FALSE" or the
// line of any other outcome).
inline std::vector<std::string> Verdicts(const std::string& report) {
  std::vector<std::string> verdicts;
  std::istringstream lines(report);
  std::string line;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line == "The formula is TRUE" || line == "The formula is FALSE")
      verdicts.push_back(line.substr(15));
    else if (line.starts_with("The formula has errors") || line.starts_with("No decision") ||
             line.starts_with("Sorry"))
      verdicts.push_back(line);
  }
  return verdicts;
}

constexpr const char* Options = "OBNSN\n";  // black tokens, no times, rule S

// Every contest formula of the net, each in a session of its own: F on the
// analysis menu, the formula file, ok, the options kept.
inline void CheckOnDemand(const std::string& net) {
  for (const char* kind : {"-CTLCardinality", "-CTLFireability"}) {
    const std::vector<ContestFormula> formulas = ReadFormulas(net + kind);
    ASSERT_FALSE(formulas.empty()) << net << kind;
    for (const ContestFormula& f : formulas) {
      SessionHarness h;
      h.AddFixture(net + ".pnt", std::string(TIRM_NETS "/") + net + ".pnt");
      h.AddFile("q.ctl", f.text + "@");
      h.Run(std::string(Options) + "A" + net + ".pnt\nNNFq\nYN");
      const std::vector<std::string> got = Verdicts(h.File("SESSION.vrk"));
      ASSERT_FALSE(got.empty()) << f.id;
      EXPECT_EQ(got[0], f.verdict) << f.id;
    }
  }
}

}  // namespace tirm::test
