// The malformed-file corpus: every file reads to its end without a crash and
// leaves a consistent net (written and read back, it gives the same file),
// and the files with known damage give their messages.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "NetFileSupport.h"

namespace tirm::test {
namespace {

const std::filesystem::path Corpus = std::filesystem::path(TIRM_FIXTURES) / "netfile/malformed";

// The comparison is case-sensitive: "bad-aggregate.cnt" is read with token type 'C', while any
// other extension, or none, gives 'B'.
bool Coloured(const std::filesystem::path& file) {
  return file.extension() == ".cnt";
}

struct CorpusRead {
  bool read = false;
  std::string shown;
  std::string written;  // "" when the net stayed empty
};

// Reads a corpus file into a fresh net and checks that the net reads back.
CorpusRead ReadCorpusFile(const std::string& name, Net* inspect = nullptr) {
  const std::filesystem::path file = Corpus / name;
  // Both benches below get this same token type. Otherwise the aggregation section of a coloured
  // net would be lost on the way back and the two texts could not agree.
  const char tokenType = Coloured(file) ? 'C' : 'B';
  NetFileBench bench("", tokenType);
  CorpusRead result;
  result.read = bench.Read(ReadWholeFile(file));
  // Read() empties the terminal text before it starts the reader, so this holds just what the
  // reader itself wrote.
  result.shown = bench.Shown();
  EXPECT_TRUE(bench.dlg.InputIsTerminal()) << name;
  // The check hangs on the net, not on result.read. An empty net is not written, which leaves
  // written as "".
  if (!bench.net.Empty()) {
    result.written = bench.Write();
    // The second bench has its own net. Its text is compared with the first written text rather
    // than with the damaged file, which need not come back byte for byte.
    NetFileBench again("", tokenType);
    EXPECT_TRUE(again.Read(result.written)) << name;
    EXPECT_EQ(again.Write(), result.written) << name;
  }
  // This comes last because bench.Write() above still needs the net.
  if (inspect != nullptr) *inspect = std::move(bench.net);
  return result;
}

TEST(MalformedCorpus, EveryFileEndsCleanlyWithAConsistentNet) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(Corpus)) {
    names.push_back(entry.path().filename().string());
  }
  // Without this an empty directory would pass with nothing checked.
  ASSERT_FALSE(names.empty());
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    ReadCorpusFile(name);
  }
}

// The message is searched for as a substring of the terminal text. A doubled line, as for
// "bad-bag.pnt", therefore demands two messages directly after each other.
struct MessageCase {
  const char* file;
  bool read;
  const char* message;  // a line the reader shows
};

class CorpusMessages : public ::testing::TestWithParam<MessageCase> {};

TEST_P(CorpusMessages, AreShown) {
  const MessageCase& c = GetParam();
  const CorpusRead result = ReadCorpusFile(c.file);
  EXPECT_EQ(result.read, c.read);
  EXPECT_NE(result.shown.find(c.message), std::string::npos) << result.shown;
}

INSTANTIATE_TEST_SUITE_P(
    Files, CorpusMessages,
    ::testing::Values(MessageCase{"not-a-net.pnt", false, "Wrong file!\n"},
                      MessageCase{"empty.pnt", false, "Wrong file!\n"},
                      MessageCase{"only-p.pnt", false, "Wrong file!\n"},
                      MessageCase{"no-nodes.pnt", false, "Wrong file!\n"},
                      MessageCase{"truncated-bag.pnt", true, " Bag error!\n"},
                      MessageCase{"unclosed-bag.pnt", true, " Bag error!\n"},
                      MessageCase{"bad-bag.pnt", true, " Bag error!\n Bag error!\n"},
                      MessageCase{"bad-aggregate.cnt", true,
                                  " read colours error \n read colours error \n"},
                      MessageCase{"big-numbers.pnt", false,
                                  "Node number above 65535: the net file is refused.\n"}),
    [](const auto& info) {
      // Test names may hold only letters, digits and underscores, so "not-a-net.pnt" becomes
      // "not_a_net_pnt".
      std::string name = info.param.file;
      for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      }
      return name;
    });

using Arcs = std::vector<std::pair<uint32_t, uint32_t>>;

// Keeps the order of the bag, so a comparison also checks the order of the arcs: {3, 1} stands for
// node 3 with count 1.
Arcs ArcsOf(const Bag& bag) {
  Arcs arcs;
  for (const BagCell& cell : bag) arcs.emplace_back(cell.node->number, cell.count);
  return arcs;
}

TEST(MalformedCorpus, WhatIsReadBeforeTheDamageStays) {
  // One net serves all the reads: each call replaces its contents, so a node pointer must not be
  // kept across calls.
  Net net;
  ReadCorpusFile("truncated-place.pnt", &net);
  ASSERT_NE(net.FindNode(1, true), nullptr);
  EXPECT_EQ(ArcsOf(net.FindNode(1, true)->preArcs), (Arcs{{3, 1}}));

  ReadCorpusFile("truncated-aggregate.cnt", &net);
  ASSERT_EQ(net.ColouredPlaceCount(), 1u);
  EXPECT_EQ(net.ColouredPlaces()[0]->MemberCount(), 2u);

  ReadCorpusFile("nul-inside.pnt", &net);
  EXPECT_EQ(net.PlaceCount(), 1u);
  EXPECT_EQ(ArcsOf(net.FindNode(1, true)->preArcs), (Arcs{{2, 1}}));

  ReadCorpusFile("no-sections.pnt", &net);
  EXPECT_EQ(ArcsOf(net.FindNode(1, true)->preArcs), (Arcs{{2, 1}}));

  ReadCorpusFile("bad-bag.pnt", &net);
  EXPECT_EQ(ArcsOf(net.FindNode(3, false)->conditions), (Arcs{{1, 2}}));
}

TEST(MalformedCorpus, NumbersBeyondTheirRange) {
  Net net;
  ReadCorpusFile("big-numbers.pnt", &net);
  EXPECT_TRUE(net.Empty());

  ReadCorpusFile("huge-multiplicity.pnt", &net);
  // 4294967295 is the largest uint32_t. The marking and the arcs on both sides are expected to
  // hold it as it is, not a wrapped small number.
  const Node* place = net.FindNode(1, true);
  EXPECT_EQ(place->marking, 4294967295u);
  EXPECT_EQ(ArcsOf(place->preArcs), (Arcs{{3, 4294967295u}}));
  EXPECT_EQ(ArcsOf(place->postArcs), (Arcs{{4, 4294967295u}}));
}

TEST(MalformedCorpus, LinesOfThousandsOfCharacters) {
  Net net;
  ReadCorpusFile("long-line.pnt", &net);
  const Node* place = net.FindNode(1, true);
  EXPECT_EQ(place->PreCount(), 5000u);
  EXPECT_EQ(place->PostCount(), 5000u);
  EXPECT_EQ(TrimmedName(place->name), std::string(16, 'n'));
  const Node* t = net.FindNode(1, false);
  // A bag has one cell for a node, so the place appears once with the count 3000, while signals is
  // a list with 5000 separate entries.
  EXPECT_EQ(ArcsOf(t->conditions), (Arcs{{1, 3000}}));
  EXPECT_EQ(t->signals.size(), 5000u);
}

// Carriage returns alone end the lines as a line feed would.
TEST(MalformedCorpus, CarriageReturnsWithoutLineFeedsEndTheLines) {
  Net net;
  const CorpusRead result = ReadCorpusFile("lone-cr.pnt", &net);
  EXPECT_TRUE(result.read);
  EXPECT_EQ(net.number, 5u);
  ASSERT_EQ(net.PlaceCount(), 2u);
  // The arcs on either side of the comma and the second place show that the carriage returns
  // separated the lines and did not run them together.
  EXPECT_EQ(ArcsOf(net.FindNode(1, true)->preArcs), (Arcs{{2, 1}}));
  EXPECT_EQ(ArcsOf(net.FindNode(1, true)->postArcs), (Arcs{{3, 1}}));
  EXPECT_EQ(net.FindNode(4, true)->marking, 0u);
  EXPECT_EQ(net.TransitionCount(), 2u);
}

}  // namespace
}  // namespace tirm::test
