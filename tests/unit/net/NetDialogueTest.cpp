// The net operations that talk to the dialogue: the layouts of the node set
// writers (black and coloured, with line wrapping), BagRead on well-formed,
// malformed and truncated input, and the exhaustion boundary.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <new>
#include <sstream>
#include <string>

#include "net/Net.h"
#include "net/NodeContainers.h"
#include "netio/NetFile.h"
#include "shell/Dialogue.h"
#include "shell/FileNaming.h"

namespace tirm {
namespace {

// Pads with blanks to the full 16 characters and cuts longer text, so a name built here has the
// same form as one shorter or longer than the field.
Name NameOf(std::string_view text) {
  Name name;
  name.fill(' ');
  std::copy_n(text.begin(), std::min<std::size_t>(text.size(), 16), name.begin());
  return name;
}

NodeSet SetOf(std::initializer_list<uint32_t> members) {
  NodeSet set;
  for (uint32_t n : members) NodeSetIncl(set, n);
  return set;
}

// A dialogue whose current output is the captured terminal, working in a
// directory of its own.
class DialogueFixture : public ::testing::Test {
 protected:
  DialogueFixture() : dir_(MakeDir()), dlg(console, dir_) { dlg.EnableTerminal(true); }
  ~DialogueFixture() override {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  static std::filesystem::path MakeDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tirm-net-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) return std::filesystem::temp_directory_path();
    return pattern;
  }
  // What was written since the last call.
  std::string Written() {
    std::string all = console.Output();
    std::string fresh = all.substr(seen_);
    seen_ = all.size();
    return fresh;
  }
  // Makes the file the dialogue's input.
  void InputFile(const std::string& content) {
    // The stream is a temporary and is closed at the end of this statement, so the content is on
    // disk before the dialogue opens the file. The name must be the one the dialogue uses when
    // told not to ask.
    std::ofstream(dir_ / "net00.pnt", std::ios::binary) << content;
    dlg.OpenCategoryFile(true, false, CatPetriNet + AskNot);
    // Drops whatever opening the file wrote, so that later checks see the text of the tested call
    // alone.
    Written();
  }

  // The order of these members matters: the dialogue is built from the directory and the console,
  // so both have to be declared before it.
  std::filesystem::path dir_;
  ScriptConsole console{""};
  Dialogue dlg;
  Net net;

 private:
  std::size_t seen_ = 0;
};

using NodeSetWriteTest = DialogueFixture;

TEST_F(NodeSetWriteTest, Layouts) {
  struct Case {
    std::initializer_list<uint32_t> members;
    uint32_t label, widthCode, lineLength;
    std::string want;
  };
  // A line starts with five characters, either blank or the label and a colon, and the numbers
  // follow right-aligned in the given width. Width 0 leaves no padding, and 1234 in width 3 is
  // written in full. Code 104 means width 4 with the label shown even though it is 0. For the
  // wrapping, three entries of width 2 end at column 5 + 3 * 3 = 14, and 2 + 14 + 4 = 20 breaks a
  // line of length 20 but not one of 21.
  const Case cases[] = {
      {{1, 2, 3}, 0, 2, 80, "\n      1, 2, 3,"},
      {{1, 2, 3}, 0, 0, 80, "\n     1,2,3,"},
      {{1, 22}, 7, 3, 80, "\n   7:  1, 22,"},
      {{1234}, 0, 3, 80, "\n     1234,"},
      {{5}, 0, 104, 80, "\n   0:   5,"},
      {{}, 0, 2, 80, "\n      empty"},
      {{}, 12, 2, 80, "\n  12: empty"},
      // wrapped as soon as width + column + 4 reaches the line length
      {{1, 2, 3, 4, 5}, 0, 2, 20, "\n      1, 2, 3,\n      4, 5,"},
      {{1, 2, 3, 4, 5}, 0, 2, 21, "\n      1, 2, 3, 4,\n      5,"},
  };
  for (const Case& c : cases) {
    dlg.SetLineLength(c.lineLength);
    NodeSetWrite(dlg, SetOf(c.members), c.label, c.widthCode);
    EXPECT_EQ(Written(), c.want) << c.want;
  }
}

class NodeSetWriteNodesTest : public DialogueFixture {
 protected:
  // Node 2 has no name, the name of node 12 contains a blank, and node 7 is left out of the sets
  // written below. Transition 1 shares its number with place 1, so a mix-up of the two kinds would
  // show in the name.
  NodeSetWriteNodesTest() {
    net.NewNode(1, true)->name = NameOf("alpha");
    net.NewNode(2, true);  // blank name
    net.NewNode(12, true)->name = NameOf("b c");
    net.NewNode(7, true)->name = NameOf("notInSet");
    net.NewNode(1, false)->name = NameOf("t");
  }
  // The aggregates are inserted as 4, then 2, while the expected output has 2 first. A colour is
  // the position in members: places 1 and 2 are colours 1 and 2 of ring, the empty third position
  // is allowed, and place 7 would be colour 4.
  void Colour() {
    auto x = Net::NewAggregate(2, 1);
    x->name = NameOf("x");
    x->members = {net.FindNode(12, true)};
    auto ring = Net::NewAggregate(4, 4);
    ring->name = NameOf("ring");
    ring->members = {net.FindNode(1, true), net.FindNode(2, true), nullptr, net.FindNode(7, true)};
    net.InsertAggregate(true, std::move(ring));
    net.InsertAggregate(true, std::move(x));
  }
};

TEST_F(NodeSetWriteNodesTest, BlackLayouts) {
  struct Case {
    bool withNames;
    uint32_t widthCode, label, lineLength;
    std::string want;
  };
  // A blank name drops the dot as well, and "b c" is cut to b. With names and length 30, node 2
  // moves to a new line although it needs four characters after column 15: the test for room
  // allows for a longer name. Code 2000 heads the line with the step number, as in "s3 =", and
  // 1003 with the plain label.
  const Case cases[] = {
      {true, 3, 0, 80, "\n       1.alpha,  2, 12.b,"},
      {false, 3, 0, 80, "\n       1,  2, 12,"},
      {true, 3, 0, 30, "\n       1.alpha,\n       2,\n      12.b,"},
      {false, 3, 0, 12, "\n       1,\n       2,\n      12,"},
      {false, 3, 0, 14, "\n       1,  2,\n      12,"},
      {false, 2000, 3, 80, "\ns3 =   1,   2,  12,"},
      {false, 1003, 5, 80, "\n   5:  1,  2, 12,"},
      {false, 2, 9, 80, "\n   9: 1, 2, 12,"},
  };
  for (const Case& c : cases) {
    dlg.SetLineLength(c.lineLength);
    // 40 is in the set but not in the net, and nothing is written for it.
    NodeSetWriteNodes(dlg, net, false, true, c.withNames, false, SetOf({1, 2, 12, 40}), c.widthCode,
                      c.label);
    EXPECT_EQ(Written(), c.want) << c.want;
  }
  NodeSetWriteNodes(dlg, net, false, false, true, false, SetOf({1}), 3, 0);
  EXPECT_EQ(Written(), "\n       1.t,");
  // The empty set has a blank after the word here, which NodeSetWrite does not write.
  NodeSetWriteNodes(dlg, net, false, true, true, false, NodeSet{}, 3, 0);
  EXPECT_EQ(Written(), "\n      empty ");
}

TEST_F(NodeSetWriteNodesTest, ColouredLayouts) {
  Colour();
  struct Case {
    bool withNames, withMemberNames;
    uint32_t lineLength;
    std::string want;
  };
  // Aggregate and colour names are written in all their 16 characters, blanks
  // included (unlike the black rule, which stops at the first blank).
  const Case cases[] = {
      {true, true, 80,
       "\n       2.x               ;1.b c             ,"
       "\n       4.ring            ;1.alpha           ,"
       "\n       4.ring            ;2.                ,"},
      {true, true, 90,
       "\n       2.x               ;1.b c             ,  4.ring            ;1.alpha           ,"
       "\n       4.ring            ;2.                ,"},
      {false, false, 20, "\n       2;1,\n       4;1,\n       4;2,"},
      {false, false, 22, "\n       2;1,  4;1,\n       4;2,"},
      {true, false, 40,
       "\n       2.x               ;1,\n       4.ring            ;1,"
       "\n       4.ring            ;2,"},
      {true, false, 60,
       "\n       2.x               ;1,  4.ring            ;1,\n       4.ring            ;2,"},
      {false, true, 80,
       "\n       2;1.b c             ,  4;1.alpha           ,\n       4;2.                ,"},
  };
  // An entry with both names takes 40 characters. After the five at the start, two of them end at
  // column 85, which fits into 90 but not into 80. With the aggregate name alone an entry takes
  // 23, so two end at column 51 and fit into 60 but not into 40.
  for (const Case& c : cases) {
    dlg.SetLineLength(c.lineLength);
    NodeSetWriteNodes(dlg, net, true, true, c.withNames, c.withMemberNames, SetOf({1, 2, 12}), 3,
                      0);
    EXPECT_EQ(Written(), c.want) << c.want;
  }
}

using BagReadTest = DialogueFixture;

TEST_F(BagReadTest, EntriesErrorsAndTheEndOfInput) {
  for (NodeNumber n : {1, 2, 3}) net.NewNode(n, true);
  struct Case {
    // Most inputs end in XY because the last character of a file counts as its end. Y is given up
    // for that, and X can still be read after the bag.
    std::string input;
    std::vector<std::pair<uint32_t, uint32_t>> want;
    int errors;
    char next;  // the character after the bag (0: the input has ended)
  };
  // Counts for the same place add up, 2 + 3 = 5, and the largest 32-bit count is kept as it is. A
  // faulty entry costs one message and is skipped, and reading goes on with the next one. In "1:2
  // 3:1" the final 1 is the end of the file, so the count of place 3 is missing: the entry is
  // dropped with an error. In "1:2 3:" the end comes before any count and is no error.
  const Case cases[] = {
      {"1:2 3:1 ;XY", {{1, 2}, {3, 1}}, 0, 'X'},
      {";XY", {}, 0, 'X'},
      {"1:2 1:3 ;XY", {{1, 5}}, 0, 'X'},
      {"2:4294967295 ;XY", {{2, 4294967295u}}, 0, 'X'},
      {"1:0 2:5 ;XY", {{1, 0}, {2, 5}}, 0, 'X'},      // a count of 0 is kept
      {"1:2 9:4 3:1 ;XY", {{1, 2}, {3, 1}}, 1, 'X'},  // unknown node skipped
      {"70000:1 2:1 ;XY", {{2, 1}}, 1, 'X'},          // never wraps onto a node
      {"1:2;3:1 ;XY", {{3, 1}}, 1, 'X'},              // count not ended by a blank
      {"x 1:1 ;XY", {{1, 1}}, 1, 'X'},                // not a number
      {"1:2 \r\n3:1 ;XY", {{1, 2}, {3, 1}}, 1, 'X'},  // a line end is an error
      {"1:2 3:", {{1, 2}}, 0, 0},                     // ends inside an entry
      {"1:2 3:1", {{1, 2}}, 1, 0},                    // ends inside a count
      {"1:2 9:1", {{1, 2}}, 1, 0},                    // ends while skipping
      {"1:2 ", {}, 1, 0},                             // the file's last character is its end
      {"", {}, 0, 0},
  };
  for (const Case& c : cases) {
    InputFile(c.input);
    Bag bag;
    // These nine tokens must be gone after reading, which the cases without place 3 would reveal.
    BagAdd(bag, net.FindNode(3, true), 9);  // the bag starts empty
    BagRead(dlg, net, bag, true);
    std::vector<std::pair<uint32_t, uint32_t>> got;
    for (const BagCell& cell : bag) got.emplace_back(cell.node->number, cell.count);
    EXPECT_EQ(got, c.want) << c.input;
    const std::string said = Written();
    int errors = 0;
    for (std::size_t at = said.find(" Bag error!\n"); at != std::string::npos;
         at = said.find(" Bag error!\n", at + 1)) {
      ++errors;
    }
    EXPECT_EQ(errors, c.errors) << c.input;
    // Reading one more character shows that the bag took its semicolon and nothing beyond it.
    EXPECT_EQ(dlg.ReadChar(), c.next) << c.input;
    // The input has to be closed before the next case writes and opens the same file again.
    dlg.CloseFiles(true, false);
  }
}

TEST_F(BagReadTest, TransitionBagsFindTransitions) {
  net.NewNode(4, false);
  net.NewNode(5, true);
  // Place 5 exists, but a transition bag looks among the transitions, where 5 is unknown and
  // therefore skipped.
  InputFile("4:1 5:1 ;XY");
  Bag bag;
  BagRead(dlg, net, bag, false);
  ASSERT_EQ(bag.size(), 1u);
  EXPECT_EQ(bag[0].node, net.FindNode(4, false));
}

// A condition of multiplicity 0 in a net file survives reading and writing.
TEST_F(BagReadTest, ZeroConditionSurvivesTheNetFile) {
  const std::string file =
      "P   M   PRE,POST  NET 0:z               \r\n"
      "  1 0    \r\n"
      "  2 1    , 4 \r\n"
      "@\r\n"
      "pl-nr. name             icp\r\n"
      "    1: p1                 0\r\n"
      "    2: p2                 0\r\n"
      "@\r\n"
      "tr-nr. name             pri md conditions; signals;\r\n"
      "    4: t4                 0 v  1:0 2:3 ;;\r\n"
      "@\r\n";
  InputFile(file);
  ASSERT_TRUE(ReadNetFile(dlg, net, false));
  // The net is written back under the same name, so the input is closed first.
  dlg.CloseFiles(true, false);
  EXPECT_EQ(BagCount(net.FindNode(1, true), net.FindNode(4, false)->conditions), 0u);
  // A count of 0 does not tell a cell with zero from a missing one; BagHas does.
  EXPECT_TRUE(BagHas(net.FindNode(1, true), net.FindNode(4, false)->conditions));
  std::ostringstream written;
  ASSERT_NE(dlg.OpenCategoryFile(false, true, CatPetriNet + AskNot), 0u);
  WriteNetFile(dlg, net, false, nullptr);
  // Closing the output brings the whole text to disk before it is read back and compared byte for
  // byte.
  dlg.CloseFiles(false, true);
  std::ifstream in(dir_ / "net00.pnt", std::ios::binary);
  written << in.rdbuf();
  EXPECT_EQ(written.str(), file);
}

using ExhaustionTest = DialogueFixture;

TEST_F(ExhaustionTest, BadAllocEndsTheProgramWithItsMessage) {
  // Without an exception the result of the function is passed through. A bad_alloc is turned into
  // SessionEnd, after the message for the given kind of overflow has been written.
  EXPECT_EQ(HaltOnExhaustion(dlg, SetOverflow, [] { return 5; }), 5);
  EXPECT_THROW(HaltOnExhaustion(dlg, BagOverflow, []() -> int { throw std::bad_alloc(); }),
               SessionEnd);
  EXPECT_NE(Written().find(" HALT by Bag overflow"), std::string::npos);
}

TEST_F(ExhaustionTest, SignalClosureOfANetWithoutTransitions) {
  // no transitions: an empty table, not the failure of "No space for signals"
  const std::optional<SignalTable> none = net.SignalClosure(dlg);
  ASSERT_TRUE(none.has_value());
  EXPECT_TRUE(none->empty());
  EXPECT_EQ(Written(), "");
  net.NewNode(1, false);
  EXPECT_TRUE(net.SignalClosure(dlg).has_value());
}

}  // namespace
}  // namespace tirm
