// Seeded random keys through every menu on small nets: each session ends, by
// quit or at the end of its keys, with a complete report and, after quit, an
// options file of one well-formed line.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "SessionHarness.h"

namespace tirm::test {
namespace {

// Keys from a string like the script console, but a computation that polls
// for a key long enough is interrupted with 'Q', as a user at the terminal
// would: an unbounded net built from random keys then cannot run for long.
class PatientConsole : public Console {
 public:
  explicit PatientConsole(std::string keys) : keys_(std::move(keys)) {}
  void Write(std::string_view bytes) override { output_.append(bytes); }
  void Flush() override {}
  unsigned char ReadKey() override {
    if (polls_ > PollBudget) {
      polls_ = 0;
      return 'Q';
    }
    polls_ = 0;
    if (next_ >= keys_.size()) throw EndOfInput{};
    return static_cast<unsigned char>(keys_[next_++]);
  }
  bool KeyWaiting() override { return ++polls_ > PollBudget; }
  const std::string& Output() const { return output_; }

 private:
  static constexpr int PollBudget = 2000;
  std::string keys_;
  std::size_t next_ = 0;
  int polls_ = 0;
  std::string output_;
};

const char* const CondNet =
    "P   M   PRE,POST  NET 7:cond\r\n"
    "  1 2    3 , 1 2:2 \r\n"
    "  2 0    1 , 3 \r\n"
    "  3 1    2 , 4 \r\n"
    "  4 0    4:3 , \r\n"
    "@\r\n"
    "pl-nr. name             icp\r\n"
    "    1: src                 2\r\n"
    "    2: mid                 0\r\n"
    "    3: cnd                 1\r\n"
    "    4: sink                0\r\n"
    "@\r\n"
    "tr-nr. name             pri md conditions; signals;\r\n"
    "    1: a                   2 g  3:1 ;;\r\n"
    "    2: b                   1 v  ;;\r\n"
    "    3: c                   0 &  1:1 ; 1 2;\r\n"
    "    4: d                   3 v  2:1 ; 3;\r\n"
    "@\r\n";

const char* const TriNet =
    "P   M   PRE,POST  NET 5:tri\r\n"
    "  1 1    2 , 1 \r\n"
    "  2 0    1 , 2 \r\n"
    "  3 1    4 , 3 \r\n"
    "  4 0    3 , 4 \r\n"
    "@\r\n"
    "pl-nr. name             icp\r\n"
    "    1: idle                0\r\n"
    "    2: busy                0\r\n"
    "    3: idle                0\r\n"
    "    4: busy                0\r\n"
    "@\r\n"
    "tr-nr. name             pri md conditions; signals;\r\n"
    "    1: take                0 v  ;;\r\n"
    "    2: give                0 v  ;;\r\n"
    "    3: take                0 v  ; 1;\r\n"
    "    4: give                0 g  ;;\r\n"
    "@\r\n"
    "AGGREGATION:\r\n"
    "places:\r\n"
    "    1:idle                1     3 \r\n"
    "    2:busy                2     4 \r\n"
    "@\r\n"
    "transitions:\r\n"
    "    1:take                1     3 \r\n"
    "    2:give                2     4 \r\n"
    "@\r\n";

// Node numbers 0 and 65535, a token load of 4294967295, the largest weights.
const char* const EdgeNet =
    "P   M   PRE,POST  NET 65535:edge\r\n"
    "  0 65535    65535:65535 , 0:3 \r\n"
    "  65535 4294967295    0 , 65535:2 1 \r\n"
    "  2 1    1:2 , 0 1 65535 \r\n"
    "@\r\n"
    "pl-nr. name             icp\r\n"
    "    0: zero            65535\r\n"
    "65535: top             4294967295\r\n"
    "    2: two                 0\r\n"
    "@\r\n"
    "tr-nr. name             pri md conditions; signals;\r\n"
    "    0: t0              65535 g  2:65535 ;;\r\n"
    "    1: t1                  0 &  0:1 65535:1 ; 0 65535;\r\n"
    "65535: tmax                1 v  ; 0 1 65535;\r\n"
    "@\r\n";

const std::string Flags = "FFTFFFFTFTFFFFFFTFTFTTTFFTTTTFFFFFFTTFFFFTTFF";

// Option lines and the files the dialogues may be pointed at, some damaged.
const std::vector<std::string> OptionLines = {
    "    80          4294770690    0    1 :BNT" + Flags,
    "    80                   2    0    1 :BST" + Flags,
    "    40                   3    1    1 :CDE" + Flags,
    "    80                   4    0    1 :BNTT" + Flags.substr(1),
    "   999 1 2 3 :ZZZ",
    "x",
};

const std::vector<std::pair<std::string, std::string>> Extras = {
    {"m1.mar", "   1:   1;\r\n   2:   0*\r\n@"},
    {"m2.mar", "   9:   1;\r\n   1 2\r\n"},
    {"p1.pdc",
     "predicate for net:   7 BN\r\nConjunction nr: 1\r\nm + p1.src               low =  1  upp = "
     "oo\r\n@\r\n"},
    {"p2.pdc", "predicate for net:   5 BN\r\nConjunction nr: 1\r\nm - p9.x"},
    {"d1.tmd", "   1-   1:   0,  oo\r\n   1-   2:   1,   4\r\n@\r\n"},
    {"v1.val", "   1:  2;\r\n   2: oo*\r\n@"},
    {"f1.ctl", "AG(p1 >= 0)"},
};

const std::vector<std::string> NetNames = {"signals", "colours", "chain", "choice",
                                           "cond",    "tri",     "edge"};

struct Outcome {
  int status;
  std::string report;
  std::string options;
  bool quit;
  std::string reloaded;
};

std::string Keys(std::mt19937& random) {
  static const std::vector<std::string> tokens = {
      "E",          "F",  "A",  "S",  "D",  "O",  "Q",  "R",  "W",    "X",  "M",
      "P",          "G",  "T",  "I",  "C",  "N",  "Y",  "B",  "K",    "L",  "V",
      "U",          "H",  "e",  "f",  "a",  "q",  "r",  "w",  "m",    "p",  "t",
      "c",          "n",  "y",  "b",  "0",  "1",  "2",  "3",  "5",    "9",  "65535",
      "4294967296", "\n", "\n", "\n", "!",  "@",  "?",  "\b", "\x7f", " ",  ":",
      ";",          "o",  "m1", "m2", "p1", "p2", "d1", "v1", "f1",   "\r", "\n\n\n\n"};
  std::string keys;
  if (random() % 4 != 0)
    keys += std::string(1, "FAAO"[random() % 4]) + NetNames[random() % NetNames.size()] + "\n";
  const unsigned count = 20 + random() % 150;
  for (unsigned i = 0; i < count; ++i) {
    if (random() % 20 == 0) {
      keys += static_cast<char>(random() % 256);
    } else if (random() % 15 == 0) {
      keys += NetNames[random() % NetNames.size()];
    } else {
      keys += tokens[random() % tokens.size()];
    }
  }
  return keys;
}

// The nets every random session can choose from.
void AddNets(SessionHarness& h) {
  h.AddFixture("signals.pnt", TIRM_FIXTURES "/firing/signals.pnt");
  h.AddFixture("colours.cnt", TIRM_FIXTURES "/netfile/colours.cnt");
  h.AddFixture("chain.pnt", TIRM_FIXTURES "/listings/chain.pnt");
  h.AddFixture("choice.pnt", TIRM_FIXTURES "/analysis/choice.pnt");
  h.AddFile("cond.pnt", CondNet);
  h.AddFile("tri.cnt", TriNet);
}

Outcome RunRandom(unsigned seed) {
  std::mt19937 random(seed);
  SessionHarness h;
  AddNets(h);
  h.AddFile("edge.pnt", EdgeNet);
  if (random() % 3 != 0) h.AddFile("OPTIONS.vrk", OptionLines[random() % OptionLines.size()]);
  for (const auto& [name, content] : Extras) {
    if (random() % 2 == 0) h.AddFile(name, content);
  }
  std::string keys = Keys(random);
  PatientConsole console(keys);
  auto session = std::make_unique<Session>(console, h.Dir());
  Outcome run{RunSession(*session), h.File("SESSION.vrk"), h.File("OPTIONS.vrk"), false, ""};
  run.quit = run.status == 0;
  // The options written at quit are read back by the next session unchanged.
  if (run.quit) {
    h.Run("Q\n");
    run.reloaded = h.File("OPTIONS.vrk");
  }
  return run;
}

TEST(RandomKeys, EverySessionEndsWithItsReportAndOptions) {
  const std::regex optionsLine(R"( *(\d+) +\d+ +\d+ +\d+ :[BC][NDS][TE#SN][TF]{45})");
  for (unsigned seed = 1; seed <= 400; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    Outcome run = RunRandom(seed);
    ASSERT_TRUE(run.status == 0 || run.status == 1) << run.status;
    EXPECT_TRUE(run.report.starts_with("Quillon session report:\r\n") ||
                run.report.starts_with("TIRM session report (first part deleted):\r\n"));
    EXPECT_EQ(run.report.find("HALT by internal error"), std::string::npos);
    EXPECT_EQ(run.report.find("HALT by Memory exhausted!"), std::string::npos);
    if (run.quit) {
      EXPECT_TRUE(run.report.ends_with("End of Analyser session.\r\n"));
      std::smatch m;
      ASSERT_TRUE(std::regex_match(run.options, m, optionsLine)) << run.options;
      const unsigned long length = std::stoul(m[1]);
      EXPECT_TRUE(length >= 20 && length <= 255) << run.options;
      EXPECT_EQ(run.reloaded, run.options);
    }
  }
}

// Everything of the net that firing and analysing must leave as it was.
std::string NetPrint(const Net& net) {
  std::ostringstream out;
  auto arcs = [&out](const Bag& bag) {
    for (const BagCell& cell : bag) out << ' ' << cell.node->number << ':' << cell.count;
    out << ';';
  };
  for (const Node* pp : net.Places()) {
    const Node& p = *pp;
    out << 'p' << p.number << ' ' << p.marking << ' ' << p.icp;
    arcs(p.preArcs);
    arcs(p.postArcs);
    out << '\n';
  }
  for (const Node* tp : net.Transitions()) {
    const Node& t = *tp;
    out << 't' << t.number << ' ' << t.priority << t.greedy << t.conjunction;
    arcs(t.conditions);
    for (const Node* source : t.signals) out << ' ' << source->number;
    out << '\n';
  }
  out << net.ColouredPlaceCount() << ' ' << net.ColouredTransitionCount();
  return out.str();
}

// The net a session holds once it has read the named net at the main menu.
std::string NetAsRead(SessionHarness& h, const std::string& name) {
  std::string print;
  h.Run("F" + name + "\n\nQ", [&print](Session& s) { print = NetPrint(s.net); });
  return print;
}

TEST(RandomKeys, FiringAndAnalysingLeaveTheNetAsRead) {
  // No E or O in either case: editing, folding, forgetting the colours and
  // obeying priorities (firing then sets those of forced transitions to 0)
  // are meant to change the net.
  static const std::vector<std::string> tokens = {
      "F", "A",  "S",  "D",  "Q", "R", "W", "X",  "M", "P",  "G",  "T",  "I",   "C",  "N", "Y",
      "B", "K",  "L",  "V",  "U", "a", "q", "r",  "b", "m",  "y",  "n",  "0",   "1",  "2", "3",
      "7", "\n", "\n", "\n", "!", "@", "?", "\b", " ", "m1", "p1", "v1", "1\n", "2\n"};
  const std::vector<std::pair<std::string, std::string>> nets = {
      {"signals", "B"}, {"chain", "B"}, {"choice", "B"},
      {"cond", "B"},    {"tri", "C"},   {"colours", "C"}};
  int quits = 0;
  for (unsigned seed = 1; seed <= 150; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    const auto& [name, tokenType] = nets[random() % nets.size()];
    SessionHarness h;
    AddNets(h);
    for (const auto& [file, content] : Extras) h.AddFile(file, content);
    h.AddFile("OPTIONS.vrk", "    80                   6    0    1 :" + tokenType + "NT" + Flags);
    const std::string expected = NetAsRead(h, name);
    ASSERT_NE(expected.find('p'), std::string::npos);
    std::string keys = std::string(1, "FA"[random() % 2]) + name + "\n";
    for (unsigned i = 20 + random() % 100; i > 0; --i) keys += tokens[random() % tokens.size()];
    // A lone "!" leaves an input file dialogue that asks again for a missing file.
    for (int i = 0; i < 30; ++i) keys += "Q\n@\n!";
    h.AddFile("OPTIONS.vrk", "    80                   6    0    1 :" + tokenType + "NT" + Flags);
    std::string print;
    PatientConsole console(keys);
    auto session = std::make_unique<Session>(console, h.Dir());
    if (RunSession(*session) == 0) {
      ++quits;
      EXPECT_EQ(NetPrint(session->net), expected);
    }
  }
  EXPECT_GT(quits, 50);  // most sessions get back to the main menu and quit
}

}  // namespace
}  // namespace tirm::test
