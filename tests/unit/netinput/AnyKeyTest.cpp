// Any keys at any prompt: every dialogue either returns or ends at the end of
// the keys, and leaves a consistent net.
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "TestDialogue.h"
#include "netio/Colours.h"
#include "netio/NetInput.h"

namespace tirm::test {
namespace {

// A fixed seed gives the same keys on each run, so a failing seed can be repeated. Digits and
// Enter occur several times in the alphabet, which makes complete numbers likelier than with an
// even choice.
std::string RandomKeys(uint32_t seed, std::size_t length) {
  static const std::string alphabet =
      "0123456789012345678999999 \n\n\n\nQqAYNSZCEHIRPFMDBT@!+*()?\b#x.:";
  std::mt19937 random(seed);
  std::string keys;
  for (std::size_t i = 0; i < length; ++i) keys += alphabet[random() % alphabet.size()];
  return keys;
}

// A small coloured net: places 1-4 in coloured places 1 {1,2} and 2 {3,4},
// transitions 1-2 in coloured transition 1. With a gap place 2 is deleted,
// which leaves colour 2 of coloured place 1 without its node.
void ColouredNet(Net& net, bool withGap) {
  for (uint32_t i = 1; i <= 4; ++i) AddNode(net, i, true, "p");
  for (uint32_t i = 1; i <= 2; ++i) AddNode(net, i, false, "t");
  auto make = [&](bool isPlace, uint32_t number, std::vector<uint32_t> members) {
    std::unique_ptr<Aggregate> agg =
        Net::NewAggregate(number, static_cast<uint32_t>(members.size()));
    for (std::size_t i = 0; i < members.size(); ++i) {
      agg->members[i] = net.FindNode(members[i], isPlace);
      // The back pointer is taken before the move below. It stays valid because moving a
      // unique_ptr leaves the aggregate at its address.
      agg->members[i]->aggregate = agg.get();
    }
    net.InsertAggregate(isPlace, std::move(agg));
  };
  make(true, 1, {1, 2});
  make(true, 2, {3, 4});
  make(false, 1, {1, 2});
  net.SetArc(net.FindNode(1, true), net.FindNode(1, false), 1);
  net.SetArc(net.FindNode(1, false), net.FindNode(2, true), 2);
  if (withGap) net.DeleteNode(net.FindNode(2, true));
}

// Checks links from both ends: a member points to its aggregate, and a node's aggregate finds it
// at a position other than 0. A null member is allowed, since a deleted node leaves one. The
// post-arc cells must agree with ArcWeight.
void ExpectConsistent(const Net& net) {
  for (bool isPlace : {true, false}) {
    for (const auto& agg : net.Coloured(isPlace)) {
      for (const Node* m : agg->members) {
        if (m != nullptr) {
          EXPECT_EQ(m->aggregate, agg.get());
        }
      }
    }
    for (const Node* n : net.Nodes(isPlace)) {
      if (n->aggregate != nullptr) {
        EXPECT_NE(n->aggregate->PositionOf(n), 0u);
      }
      for (const BagCell& c : n->postArcs) EXPECT_EQ(net.ArcWeight(n, c.node), c.count);
    }
  }
}

using Dialogue_ = std::function<void(ScriptedInput&)>;

struct AnyKeyCase {
  const char* name;
  char tokenType;
  Dialogue_ run;
};

class AnyKeys : public ::testing::TestWithParam<AnyKeyCase> {};

// Each seed starts with a new dialogue and net and mixes the options by its divisors. Seed 30
// turns on all three; seed 45 turns on priorities and greediness and, as 45 % 4 is 1, gives a
// coloured net its gap.
TEST_P(AnyKeys, EndsWithoutCrashOrLoop) {
  const AnyKeyCase& c = GetParam();
  for (uint32_t seed = 1; seed <= 60; ++seed) {
    ScriptedInput in(RandomKeys(seed, 400), c.tokenType);
    in.options.arcTimed = seed % 2 == 0;
    in.options.priorities = seed % 3 == 0;
    in.options.greediness = seed % 5 == 0;
    if (c.tokenType == 'C') ColouredNet(in.net, seed % 4 == 1);
    try {
      // Running out of keys throws EndOfInput, which is a permitted end. The check after the catch
      // then sees the net as the broken-off dialogue left it.
      c.run(in);
    } catch (const EndOfInput&) {
    }
    ExpectConsistent(in.net);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Dialogues, AnyKeys,
    ::testing::Values(
        AnyKeyCase{"SignalEventSystem", 'B',
                   [](ScriptedInput& in) { InputSESystem(in.dlg, in.net, in.options); }},
        AnyKeyCase{"Node", 'B', [](ScriptedInput& in) { InputNode(in.dlg, in.net, false); }},
        AnyKeyCase{"AskNodeColoured", 'C',
                   [](ScriptedInput& in) { AskNode(in.dlg, in.net, in.options, true, true); }},
        AnyKeyCase{"InfoMenu", 'C',
                   [](ScriptedInput& in) { NetInfoMenu(in.dlg, in.net, in.options); }},
        AnyKeyCase{"ColouredNet", 'C',
                   [](ScriptedInput& in) { InputColouredNet(in.dlg, in.net, in.options); }},
        AnyKeyCase{"Arcs", 'C',
                   [](ScriptedInput& in) {
                     // InputArcs handles one transition and returns, so it is repeated until the
                     // keys run out. EndOfInput is the way out of this loop; a call that took no
                     // key would hang the test.
                     for (;;) InputArcs(in.dlg, in.net, in.options, true, 1);
                   }},
        AnyKeyCase{"Fold", 'B',
                   [](ScriptedInput& in) {
                     // Folding starts from an uncoloured net, and token type 'B' gets none from
                     // the test body, so the nodes are made here.
                     for (uint32_t i = 1; i <= 3; ++i) {
                       AddNode(in.net, i, true);
                       AddNode(in.net, i, false);
                     }
                     FoldNet(in.dlg, in.net, in.options);
                   }}),
    [](const ::testing::TestParamInfo<AnyKeyCase>& info) { return info.param.name; });

}  // namespace
}  // namespace tirm::test
