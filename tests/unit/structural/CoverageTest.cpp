// The coverage decision on invariant sets given directly, each case worked
// out by hand: is there an invariant that is at least 1 on every node?
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "StructuralSupport.h"
#include "analysis/Invariants.h"

namespace tirm {
namespace {

InvariantSet SetOf(const std::vector<std::vector<int>>& vectors, std::size_t nodes) {
  InvariantSet set;
  set.nodes.assign(nodes, nullptr);
  for (const auto& v : vectors) {
    Invariant inv;
    for (uint32_t c = 0; c < v.size(); ++c)
      if (v[c] != 0) inv.entries.push_back({c, Rational(v[c])});
    set.invariants.push_back(std::move(inv));
  }
  return set;
}

std::vector<int> Dense(const SparseRow& row, std::size_t nodes) {
  std::vector<int> v(nodes, 0);
  for (const SparseEntry& e : row) v[e.column] = static_cast<int>(e.value.SmallNumerator());
  return v;
}

TEST(Coverage, DecisionsAndCoveringInvariants) {
  struct Case {
    const char* name;
    std::vector<std::vector<int>> invariants;
    std::size_t nodes;
    char verdict;
    std::vector<int> covering;  // empty: none written
  } cases[] = {
      {"a node in no invariant", {{1, 0, 0}, {1, 1, 0}}, 3, 'N', {}},
      {"the sum is positive", {{1, 1, 0}, {0, 1, 1}}, 3, 'Y', {1, 2, 1}},
      {"positive after the reduced form", {{1, -1, 0}, {0, 1, 1}}, 3, 'Y', {1, 1, 2}},
      {"a node negative in every reduced invariant", {{1, 0, -1}, {0, 1, -1}}, 3, 'N', {}},
      // (a, b, b - 2a) >= 1 with a = 1, b = 3: semipositive parts drop out.
      {"covered by dropping semipositive parts", {{1, 0, -2}, {0, 1, 1}}, 3, 'Y', {}},
      // (a, b, b - a, a - b) >= 1 cannot hold.
      {"opposite demands", {{1, 0, -1, 1}, {0, 1, 1, -1}}, 4, 'N', {}},
      // (a, b, 2b - a, a - b) >= 1 with a = 3, b = 2: only the simplex finds it.
      {"a combination the simplex finds", {{1, 0, -1, 1}, {0, 1, 2, -1}}, 4, 'Y', {}},
      // (a, b, b - 2a, a - b, c): c covers the last node alone, the rest
      // cannot hold.
      {"infeasible after dropping",
       {{1, 0, -2, 1, 0}, {0, 1, 1, -1, 0}, {0, 0, 0, 0, 1}},
       5,
       'N',
       {}},
      // (a, b, b - 2a, a - b + c, c): the semipositive third one mends the
      // fourth node.
      {"a semipositive invariant mends the rest",
       {{1, 0, -2, 1, 0}, {0, 1, 1, -1, 0}, {0, 0, 0, 1, 1}},
       5,
       'Y',
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::NetFixture f;
    std::optional<SparseRow> covering;
    EXPECT_EQ(DecideCoverage(f.session.dlg, SetOf(c.invariants, c.nodes), covering), c.verdict);
    if (c.covering.empty()) {
      EXPECT_FALSE(covering.has_value());
    } else {
      ASSERT_TRUE(covering.has_value());
      EXPECT_EQ(Dense(*covering, c.nodes), c.covering);
    }
  }
}

TEST(Coverage, AnInterruptedSimplexGivesNoVerdict) {
  test::InterruptingConsole console;
  Dialogue dlg(console, ".");
  std::optional<SparseRow> covering;
  EXPECT_EQ(DecideCoverage(dlg, SetOf({{1, 0, -1, 1}, {0, 1, 2, -1}}, 4), covering), '?');
}

// The public nets: the decision agrees with the semipositive invariants a
// covering must be built of, checked through the covering written.
TEST(Coverage, PublicNetsAreCoveredByTheirCoveringInvariant) {
  for (const char* name : {"philosophers-000005.pnt", "tokenring-005.pnt", "fms-00002.pnt",
                           "dekker-010.pnt", "peterson-2.pnt", "kanban-00005.pnt"}) {
    SCOPED_TRACE(name);
    test::NetFixture f;
    test::ReadPublicNet(f.net(), name);
    const InvariantSet set = ComputeInvariants(f.net(), true);
    std::optional<SparseRow> covering;
    EXPECT_EQ(DecideCoverage(f.session.dlg, set, covering), 'Y');
    if (!covering) continue;
    EXPECT_EQ(covering->size(), set.nodes.size());
    for (const SparseEntry& e : *covering) EXPECT_GT(e.value.Sign(), 0);
  }
  // The unbounded net has a place that no place-invariant covers.
  test::NetFixture f;
  test::ReadPublicNet(f.net(), "cryptominer-d03n000.pnt");
  std::optional<SparseRow> covering;
  EXPECT_EQ(DecideCoverage(f.session.dlg, ComputeInvariants(f.net(), true), covering), 'N');
}

}  // namespace
}  // namespace tirm
