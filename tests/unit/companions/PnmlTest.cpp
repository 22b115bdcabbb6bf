// PNML import and export: export then import gives the same net file byte
// for byte; a plain P/T document (pages, references, names, markings,
// weights) becomes the net it describes; documents that cannot become a net
// are refused naming the element and its line, leaving the net empty.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "common/NetFiles.h"
#include "pnml/PnmlExport.h"
#include "pnml/PnmlImport.h"

namespace tirm::test {
namespace {

// Binary mode keeps line ends as they are, which a comparison byte for byte needs. A file that
// cannot be opened gives an empty string.
std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The directory lives as long as the object and goes with all its contents. Copying is barred,
// since a copy would remove the directory while the other object still uses it.
class TempDir {
 public:
  TempDir() {
    // mkdtemp overwrites the X's in place, so it gets the string's own buffer; path_ takes the
    // name only once the directory exists.
    std::string pattern = (std::filesystem::temp_directory_path() / "tirm-pnml-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~TempDir() {
    // With an error_code, remove_all reports a failure instead of throwing; an exception leaving a
    // destructor would end the program.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// Gives the text by which two nets are compared below. The returned string is built before dir is
// destroyed, so the file still exists while it is read.
std::string NetFileText(const Net& net, bool coloured) {
  TempDir dir;
  std::string error;
  const std::filesystem::path file = dir / (coloured ? "n.cnt" : "n.pnt");
  EXPECT_TRUE(tools::WriteNetToFile(file, net, coloured, error)) << error;
  return ReadAll(file);
}

std::string Exported(const Net& net) {
  std::ostringstream out;
  pnml::ExportPnml(net, out);
  return out.str();
}

TEST(PnmlRoundTrip, ExportThenImportGivesTheSameNetFile) {
  const std::filesystem::path fixtures(TIRM_FIXTURES);
  const std::filesystem::path files[] = {
      fixtures / "netfile/handmade.pnt",        fixtures / "netfile/handmade.cnt",
      fixtures / "netfile/colours.cnt",         fixtures / "netfile/signals.pnt",
      fixtures / "nets/peterson-2.pnt",         fixtures / "nets/philosophers-000005.pnt",
      fixtures / "nets/cryptominer-d03n000.pnt"};
  for (const auto& file : files) {
    SCOPED_TRACE(file.filename().string());
    const bool coloured = tools::IsColouredNetFile(file);
    Net net;
    std::string error;
    ASSERT_TRUE(tools::ReadNetFromFile(file, coloured, net, error)) << error;
    const std::string original = ReadAll(file);
    // The fixture must first survive plain reading and writing; otherwise a difference after the
    // import could not be put down to PNML.
    ASSERT_EQ(NetFileText(net, coloured), original);
    Net imported;
    const pnml::ImportResult result = pnml::ImportPnmlText(Exported(net), imported);
    ASSERT_TRUE(result.ok) << result.error;
    // The expected flag comes from the nodes, not from the kind of file: a coloured net file
    // without coloured places or transitions has to give false.
    EXPECT_EQ(result.coloured, net.ColouredPlaceCount() + net.ColouredTransitionCount() > 0);
    EXPECT_EQ(NetFileText(imported, coloured), original);
  }
}

// Names a net file could not read back, numbers that are not 1, 2, ...,
// flags that only this program's own elements carry.
TEST(PnmlRoundTrip, KeepsWhatPlainPnmlCannotSay) {
  Net net;
  // Angle brackets, the ampersand and quotes have a meaning in XML, so the name returns intact
  // only if the export escapes them.
  net.name = MakeName("a <net> & \"x\"");
  net.number = 77;
  // The places get 9 and then 3, so an import that numbered nodes afresh in document order would
  // be noticed.
  Node* p = net.NewNode(9, true);
  // The byte E9 at the end is not valid UTF-8 on its own, so the name cannot go into a UTF-8
  // document as it stands, yet it has to come back unchanged.
  p->name = MakeName("two words%\xE9");
  p->icp = 4;
  // The largest 32-bit value, used again as an arc weight below; the import refuses a marking one
  // higher.
  p->marking = 4294967295u;
  Node* q = net.NewNode(3, true);
  Node* t = net.NewNode(65535, false);
  Node* u = net.NewNode(2, false);
  t->priority = 6;
  t->conjunction = true;
  u->greedy = true;
  net.SetArc(p, t, 4294967295u);
  net.SetArc(t, q, 2);
  BagAdd(t->conditions, q, 0);
  // A transition that signals itself, next to one that signals another, must come back as well.
  ListInsert(t, t->signals);
  ListInsert(u, t->signals);
  Net imported;
  const pnml::ImportResult result = pnml::ImportPnmlText(Exported(net), imported);
  ASSERT_TRUE(result.ok) << result.error;
  EXPECT_EQ(NetFileText(imported, false), NetFileText(net, false));
  EXPECT_EQ(imported.name, net.name);
  EXPECT_EQ(imported.FindNode(9, true)->name, p->name);
}

constexpr const char* Head =
    "<?xml version=\"1.0\"?>\n"
    "<pnml xmlns=\"http://www.pnml.org/version-2009/grammar/pnml\">\n"
    "<net id=\"N\" type=\"http://www.pnml.org/version-2009/grammar/ptnet\">\n";
constexpr const char* Tail = "</net>\n</pnml>\n";

std::string Document(const std::string& body) {
  return Head + body + Tail;
}

TEST(PnmlImport, JoinsPagesAndResolvesReferences) {
  // Arc a4 names t-later before that transition appears, so arc ends cannot be resolved while
  // reading in order. Reference r2 leads over r1 to p-a, and rt to t-x, which makes a1 an arc from
  // place 1 to transition 1. The place inside toolspecific must not count, as the total of 4
  // places shows.
  const std::string doc = Document(
      "<name><text>model with a long name</text></name>\n"
      "<page id=\"pg1\"><name><text>page name</text></name>\n"
      "  <place id=\"p-a\"><name><text>waiting for the lock</text></name>\n"
      "    <initialMarking><text> 3 </text></initialMarking>\n"
      "    <graphics><position x=\"1\" y=\"2\"/></graphics></place>\n"
      "  <transition id=\"t-x\"><name><text>go</text></name></transition>\n"
      "  <toolspecific tool=\"other\"><place id=\"fake\"/></toolspecific>\n"
      "  <page id=\"pg2\">\n"
      "    <place id=\"p-b\"/>\n"
      "    <referencePlace id=\"r1\" ref=\"p-a\"/>\n"
      "    <referencePlace id=\"r2\" ref=\"r1\"/>\n"
      "    <referenceTransition id=\"rt\" ref=\"t-x\"/>\n"
      "    <place id=\"p-c\"><name><text>waiting for the lock too</text></name></place>\n"
      "    <place id=\"p-d\"><name><text>caf\xC3\xA9 \xE2\x82\xAC</text></name></place>\n"
      "  </page>\n"
      "  <arc id=\"a1\" source=\"r2\" target=\"rt\">\n"
      "    <inscription><text>2</text></inscription></arc>\n"
      "  <arc id=\"a2\" source=\"t-x\" target=\"p-b\"/>\n"
      "  <arc id=\"a3\" source=\"t-x\" target=\"p-b\"><inscription><text>4</text></inscription>"
      "</arc>\n"
      "  <arc id=\"a4\" source=\"t-later\" target=\"p-c\"/>\n"
      "  <transition id=\"t-later\"/>\n"
      "</page>\n");
  Net net;
  const pnml::ImportResult result = pnml::ImportPnmlText(doc, net);
  ASSERT_TRUE(result.ok) << result.error;
  EXPECT_EQ(TrimmedName(net.name), "model_with_a_lon");
  ASSERT_EQ(net.PlaceCount(), 4u);
  ASSERT_EQ(net.TransitionCount(), 2u);
  // Numbers follow the order of the document across both pages: p-a is 1, p-b 2, p-c 3 and p-d 4.
  const Node* a = net.FindNode(1, true);
  EXPECT_EQ(TrimmedName(a->name), "waiting_for_the_");
  EXPECT_EQ(a->marking, 3u);
  EXPECT_EQ(TrimmedName(net.FindNode(2, true)->name), "p-b");  // no name: the id
  // Cut to 16 characters, this name would equal that of place 1, so its end makes way for a
  // suffix: 14 characters and "_2".
  EXPECT_EQ(TrimmedName(net.FindNode(3, true)->name), "waiting_for_th_2");
  // One underscore for each character, not for each byte: the accented letter has two bytes, the
  // blank one and the euro sign three, yet three underscores follow "caf".
  EXPECT_EQ(TrimmedName(net.FindNode(4, true)->name), "caf___");
  const Node* go = net.FindNode(1, false);
  EXPECT_EQ(net.ArcWeight(a, go), 2u);
  // Arc a2 has no inscription and counts as 1; a3 adds 4.
  EXPECT_EQ(net.ArcWeight(go, net.FindNode(2, true)), 5u);  // parallel arcs add up
  EXPECT_EQ(net.ArcWeight(net.FindNode(2, false), net.FindNode(3, true)), 1u);
  EXPECT_EQ(pnml::MapText(result.map),
            "place 1 p-a\nplace 2 p-b\nplace 3 p-c\nplace 4 p-d\n"
            "transition 1 t-x\ntransition 2 t-later\n");
}

struct RefusedCase {
  const char* label;
  std::string document;
  const char* message;  // part of the error, which begins with "line N: "
  uint32_t line;
};

class PnmlRefused : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(PnmlRefused, NamesTheElementAndItsLine) {
  const RefusedCase& c = GetParam();
  Net net;
  const pnml::ImportResult result = pnml::ImportPnmlText(c.document, net);
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.error.rfind("line " + std::to_string(c.line) + ": ", 0), 0u) << result.error;
  EXPECT_NE(result.error.find(c.message), std::string::npos) << result.error;
  // Holds also for errors found after nodes were read: a refused document leaves nothing
  // half-built behind.
  EXPECT_TRUE(net.Empty());
  EXPECT_TRUE(result.map.empty());
}

const std::string TwoNodes = "<page id=\"g\">\n<place id=\"p\"/>\n<transition id=\"t\"/>\n";

INSTANTIATE_TEST_SUITE_P(
    Documents, PnmlRefused,
    ::testing::Values(
        RefusedCase{"symmetric net",
                    "<pnml>\n<net id=\"n\" type=\"http://www.pnml.org/version-2009/grammar/"
                    "symmetricnet\">\n</net></pnml>",
                    "only place/transition nets", 2},
        RefusedCase{"coloured place",
                    Document("<page id=\"g\">\n<place id=\"p\">\n<type><structure/></type>"
                             "</place></page>"),
                    "<type>: coloured", 6},
        RefusedCase{"declarations", Document("<declaration/>"), "coloured", 4},
        RefusedCase{"missing arc end",
                    Document(TwoNodes + "<arc id=\"a\" source=\"p\" target=\"nothing\"/></page>"),
                    "no place or transition has the id 'nothing'", 7},
        RefusedCase{"arc without target",
                    Document(TwoNodes + "<arc id=\"a\" source=\"p\"/></page>"),
                    "arc 'a': without its source or target", 7},
        RefusedCase{"arc joining places",
                    Document(TwoNodes + "<place id=\"q\"/>\n<arc id=\"a\" source=\"p\" "
                                        "target=\"q\"/></page>"),
                    "'q' is no transition", 8},
        RefusedCase{"marking beyond the range",
                    Document("<page id=\"g\">\n<place id=\"p\"><initialMarking>\n"
                             "<text>4294967296</text></initialMarking></place></page>"),
                    "place 'p': initial marking '4294967296' is not a number", 6},
        RefusedCase{"marking not a number",
                    Document("<page id=\"g\">\n<place id=\"p\"><initialMarking><text>-1</text>"
                             "</initialMarking></place></page>"),
                    "initial marking '-1'", 5},
        RefusedCase{"weight 0",
                    Document(TwoNodes + "<arc id=\"a\" source=\"p\" target=\"t\">\n"
                                        "<inscription><text>0</text></inscription></arc></page>"),
                    "weight '0' is not a number from 1", 8},
        RefusedCase{
            "weights adding beyond the range",
            Document(TwoNodes + "<arc id=\"a\" source=\"p\" target=\"t\"><inscription><text>"
                                "4294967295</text></inscription></arc>\n"
                                "<arc id=\"b\" source=\"p\" target=\"t\"/></page>"),
            "add up to more than 4294967295", 8},
        RefusedCase{"arc time below its earliest time",
                    Document(TwoNodes + "<arc id=\"a\" source=\"p\" target=\"t\">\n"
                                        "<toolspecific tool=\"tirm\"><time eft=\"5\" lft=\"3\"/>"
                                        "</toolspecific></arc></page>"),
                    "time: lft 3 is below eft 5", 8},
        RefusedCase{"duplicate id", Document(TwoNodes + "<place id=\"t\"/></page>"),
                    "place 't': the id is used by line 6 already", 7},
        RefusedCase{"circular references",
                    Document(TwoNodes + "<referencePlace id=\"r1\" ref=\"r2\"/>\n"
                                        "<referencePlace id=\"r2\" ref=\"r1\"/></page>"),
                    "go round in a circle", 8},
        RefusedCase{"reference to the other kind",
                    Document(TwoNodes + "<referencePlace id=\"r\" ref=\"t\"/></page>"),
                    "reference 'r' leads to a node of the other kind", 7},
        RefusedCase{"not well-formed", Document(TwoNodes + "<place id=\"x\"></page>"),
                    "not well-formed", 7},
        RefusedCase{"no net", "<pnml/>", "no <net> element", 1}),
    [](const auto& info) { return std::to_string(info.index); });

TEST(PnmlImport, RefusesMoreThan65535Places) {
  std::string body = "<page id=\"g\">\n";
  for (uint32_t i = 1; i <= 65536; ++i) body += "<place id=\"p" + std::to_string(i) + "\"/>\n";
  Net net;
  const pnml::ImportResult result = pnml::ImportPnmlText(Document(body + "</page>"), net);
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.error, "line 65540: place 'p65536': more than 65535 places");
  EXPECT_TRUE(net.Empty());
}

}  // namespace
}  // namespace tirm::test
