// The pictures: the net's nodes and arcs of every kind, and the graph drawn
// from the program's own construction (state and step numbers, dead states,
// the refusal above the limit).

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "dot/GraphPicture.h"
#include "dot/NetPicture.h"

namespace tirm::test {
namespace {

// p1 (1 token) -> t1 -> p2; t2 tests p2 and takes p1 (never enabled after
// t1); t2 is forced by t1 with priority 3.
void BuildNet(Net& net) {
  Node* p1 = net.NewNode(1, true);
  Node* p2 = net.NewNode(2, true);
  p1->marking = 1;
  p1->name = MakeName("start\"q\\");
  Node* t1 = net.NewNode(1, false);
  Node* t2 = net.NewNode(2, false);
  net.SetArc(p1, t1, 1);
  net.SetArc(t1, p2, 3);
  net.SetArc(p1, t2, 1);
  BagAdd(t2->conditions, p2, 2);
  ListInsert(t1, t2->signals);
  t2->priority = 3;
}

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST(NetPicture, DrawsEveryKindOfNodeAndArc) {
  Net net;
  BuildNet(net);
  const std::string dot = dot::NetPicture(net);
  EXPECT_TRUE(Has(dot, "p1 [shape=circle, label=\"p1\\nstart\\\"q\\\\\\n1 token\""));
  EXPECT_TRUE(Has(dot, "t2 [shape=box, label=\"t2\\npri 3, v signals\"]"));
  EXPECT_TRUE(Has(dot, "  t1 -> p2 [label=\"3\"];\n"));
  EXPECT_TRUE(Has(dot, "  p1 -> t1;\n"));
  EXPECT_TRUE(Has(dot, "  p2 -> t2 [style=dashed, arrowhead=odot"));
  EXPECT_TRUE(Has(dot, "  t1 -> t2 [style=bold, color=blue"));
  EXPECT_TRUE(Has(dot, "cluster_legend"));
}

class GraphPictureTest : public ::testing::Test {
 protected:
  GraphPictureTest() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tirm-dot-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) dir_ = pattern;
  }
  ~GraphPictureTest() override {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  dot::GraphPictureResult Draw(uint32_t limit, char rule, bool timed = false) {
    dot::QuietConsole console("");
    Session session(console, dir_);
    session.options.arcTimed = timed;
    BuildNet(session.net);
    dot::GraphRequest request;
    request.limit = limit;
    request.rule = rule;
    return dot::GraphPicture(session, request);
  }

 private:
  std::filesystem::path dir_;
};

// Rule S: t2 is forced, so only t1 fires: s1 -> s2, and s2 is dead.
TEST_F(GraphPictureTest, DrawsStatesStepsAndDeadStates) {
  const dot::GraphPictureResult result = Draw(10, 'S');
  ASSERT_TRUE(result.ok) << result.error;
  EXPECT_TRUE(Has(result.dot, "  s1 [label=\"s1\\np1\", penwidth=3];\n"));
  EXPECT_TRUE(
      Has(result.dot, "  s2 [label=\"s2\\np2:3\\ndead\", style=filled, fillcolor=lightgray];\n"));
  EXPECT_TRUE(Has(result.dot, "  s1 -> s2 [label=\"1: {t1}\"];\n"));
  EXPECT_FALSE(Has(result.dot, "s3"));
}

// Arc timed without a durations file: every arc [0,oo], so t1 fires at
// once; the arcs carry the states' delays.
TEST_F(GraphPictureTest, TimedGraphsWithoutDurationsTakeTheDefaultIntervals) {
  const dot::GraphPictureResult result = Draw(10, 'N', true);
  ASSERT_TRUE(result.ok) << result.error;
  EXPECT_TRUE(Has(result.dot, "  s1 -> s2 [label=\"delay 0 1: {t1}\"];\n"));
}

TEST_F(GraphPictureTest, RefusesAGraphAboveTheLimit) {
  const dot::GraphPictureResult result = Draw(1, 'S');
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.error, "the graph has more than 1 states (--limit sets the most states drawn)");
}

}  // namespace
}  // namespace tirm::test
