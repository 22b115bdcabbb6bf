// The graph store: numbering, packing, arcs, time records, comparisons and
// memory exhaustion.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "statespace/StateStore.h"
#include "statespace/ThreadTeam.h"

namespace tirm {
namespace {

using Vec = std::vector<uint32_t>;

std::vector<uint16_t> Places(std::size_t n) {
  std::vector<uint16_t> p;
  for (std::size_t i = 0; i < n; ++i) p.push_back(static_cast<uint16_t>(2 * i + 3));
  return p;
}

TEST(VectorStore, NumbersInOrderOfFirstStorageAndFindsAgain) {
  VectorStore store;
  store.Init(3);
  const std::vector<Vec> vectors = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1},
                                    {1, 0, 0}, {0, 0, 0}, {7, 1, 0}};
  const std::vector<uint32_t> expected = {1, 2, 3, 2, 1, 4};
  const std::vector<bool> expectedNew = {true, true, true, false, false, true};
  for (std::size_t k = 0; k < vectors.size(); ++k) {
    bool isNew = false;
    EXPECT_EQ(store.Store(vectors[k], isNew), expected[k]) << k;
    EXPECT_EQ(isNew, expectedNew[k]) << k;
  }
  EXPECT_EQ(store.Count(), 4u);
  EXPECT_EQ(store.Find(Vec{7, 1, 0}), 4u);
  EXPECT_EQ(store.Find(Vec{7, 1, 1}), 0u);
  EXPECT_EQ(store.Find(Vec{70000, 1, 0}), 0u);  // wider than any field
}

// Values that outgrow their fields widen them; every vector stored before
// keeps its number and its entries.
TEST(VectorStore, WideningKeepsEveryStoredVector) {
  VectorStore store;
  store.Init(40);
  std::mt19937 random(7);
  std::vector<Vec> stored;
  for (uint32_t round = 0; round < 3000; ++round) {
    Vec v(40);
    const uint32_t limit = round < 1000 ? 2 : round < 2000 ? 300 : 4294967295u;
    for (auto& x : v) x = std::uniform_int_distribution<uint32_t>(0, limit)(random);
    bool isNew = false;
    uint32_t n = store.Store(v, isNew);
    ASSERT_TRUE(isNew);
    ASSERT_EQ(n, round + 1);
    stored.push_back(v);
  }
  EXPECT_GT(store.Repacks(), 0u);
  Vec out(40);
  for (uint32_t n = 1; n <= store.Count(); ++n) {
    store.Load(n, out);
    ASSERT_EQ(out, stored[n - 1]) << n;
    ASSERT_EQ(store.Find(stored[n - 1]), n);
    ASSERT_EQ(store.Entry(n, 39), stored[n - 1][39]);
  }
}

// One count of many that keeps outgrowing its field: the idle entries keep
// the one bit they use, so the packed form stays as short as the counts
// need (it used to gain a word with every widening) and everything stored
// is still there.
TEST(VectorStore, WideningOneFieldKeepsTheOthersNarrow) {
  VectorStore store;
  store.Init(641);
  Vec v(641, 1);
  std::vector<Vec> stored;
  for (uint32_t value = 0; value < 1u << 20; value = 2 * value + 1) {
    v[0] = value;
    bool isNew = false;
    ASSERT_NE(store.Store(v, isNew), 0u);
    stored.push_back(v);
  }
  EXPECT_GT(store.Repacks(), 3u);
  EXPECT_LE(store.PackedWords(), 11u);  // 640 bits and 20: at most 11 words
  Vec out(641);
  for (uint32_t n = 1; n <= store.Count(); ++n) {
    store.Load(n, out);
    ASSERT_EQ(out, stored[n - 1]) << n;
  }
}

TEST(VectorStore, ManyVectorsAcrossBlocksAndTableGrowth) {
  VectorStore store;
  store.Init(2);
  for (uint32_t i = 0; i < 300000; ++i) {
    bool isNew = false;
    ASSERT_EQ(store.Store(Vec{i % 1000, i / 1000}, isNew), i + 1);
  }
  for (uint32_t i = 0; i < 300000; i += 997) EXPECT_EQ(store.Find(Vec{i % 1000, i / 1000}), i + 1);
}

// Vectors of one packed word live in the table alone, longer ones in
// blocks: both forms keep their numbers while the table grows segment by
// segment, and the table keeps most of its slots in use.
TEST(VectorStore, ManyVectorsOfOneAndOfSeveralWords) {
  for (const std::size_t length : {std::size_t{2}, std::size_t{150}}) {
    VectorStore store;
    store.Init(length);
    const uint32_t count = 200000;
    Vec v(length, 1);
    for (uint32_t i = 0; i < count; ++i) {
      v[0] = i % 1000;
      v[length - 1] = i / 1000;
      bool isNew = false;
      ASSERT_EQ(store.Store(v, isNew), i + 1) << length;
    }
    EXPECT_EQ(store.PackedWords(), length == 2 ? 1u : 3u);
    Vec out(length);
    for (uint32_t i = 0; i < count; i += 331) {
      v[0] = i % 1000;
      v[length - 1] = i / 1000;
      ASSERT_EQ(store.Find(v), i + 1);
      store.Load(i + 1, out);
      ASSERT_EQ(out, v);
    }
    v[0] = 1000;
    EXPECT_EQ(store.Find(v), 0u);
    // a slot of 12 bytes and a slot index, or a slot of 8 and the words
    const std::size_t perVector = length == 2 ? 12 + 4 : 8 + 8 * store.PackedWords();
    EXPECT_LT(store.BytesUsed(), count * (perVector * 17 / 10)) << length;
  }
}

// Loads vectors 1 .. count in bulk, entered by the given threads.
template <typename Vector>
bool BulkLoad(VectorStore& store, uint32_t count, const Vec& largest, Vector vector,
              unsigned threads) {
  if (!store.BulkBegin(count, largest)) return false;
  std::vector<uint32_t> tally(VectorStore::BulkTallies, 0);
  std::vector<uint64_t> scratch(store.PackedWords());
  for (uint32_t i = 0; i < count; ++i) store.BulkTally(vector(i), tally, scratch.data());
  if (!store.BulkTable(tally)) return false;
  std::vector<std::vector<uint64_t>> words(threads, scratch);
  RunParts(threads, [&](unsigned part) {
    for (uint32_t i = part; i < count; i += threads)
      store.BulkPut(i + 1, vector(i), words[part].data());
  });
  store.BulkFinish();
  return true;
}

// A store loaded in bulk, on one thread or several, is the store of the
// same vectors stored one by one under the same first widths: the same
// numbers, the same table size, and it goes on storing and widening. When
// memory runs out it is empty and has given its memory back.
TEST(VectorStore, BulkLoadIsStoringInNumberOrder) {
  struct Case {
    std::size_t length;
    uint32_t count;
    unsigned threads;
  };
  for (const Case c :
       {Case{3, 0, 2}, Case{3, 1, 1}, Case{2, 70000, 3}, Case{40, 50000, 8}, Case{40, 20000, 1}}) {
    SCOPED_TRACE(std::to_string(c.length) + " " + std::to_string(c.count));
    auto vector = [&](uint32_t i) {
      Vec v(c.length, 0);
      v[0] = i % 300;
      v[c.length - 1] = i / 300;
      if (c.length > 2) v[1] = (i * 7) % 5;
      return v;
    };
    Vec largest(c.length, 0);
    for (uint32_t i = 0; i < c.count; ++i)
      for (std::size_t k = 0; k < c.length; ++k) largest[k] = std::max(largest[k], vector(i)[k]);
    MemoryBudget oneByOneBudget, bulkBudget;
    VectorStore oneByOne, bulk;
    oneByOne.SetBudget(&oneByOneBudget);
    bulk.SetBudget(&bulkBudget);
    oneByOne.Init(c.length, largest);
    for (uint32_t i = 0; i < c.count; ++i) {
      bool isNew = false;
      ASSERT_EQ(oneByOne.Store(vector(i), isNew), i + 1);
    }
    bulk.Init(c.length);
    ASSERT_TRUE(BulkLoad(bulk, c.count, largest, vector, c.threads));
    EXPECT_EQ(bulk.Count(), c.count);
    EXPECT_EQ(bulk.BytesUsed(), oneByOne.BytesUsed());
    EXPECT_EQ(bulkBudget.used, bulk.BytesUsed());
    Vec out(c.length);
    for (uint32_t i = 0; i < c.count; i += 7) {
      ASSERT_EQ(bulk.Find(vector(i)), i + 1);
      bulk.Load(i + 1, out);
      ASSERT_EQ(out, vector(i));
    }
    // an old vector, and a new one that widens every field
    bool isNew = false;
    if (c.count > 0) {
      EXPECT_EQ(bulk.Store(vector(0), isNew), 1u);
      EXPECT_FALSE(isNew);
    }
    Vec beyond(c.length);
    for (std::size_t k = 0; k < c.length; ++k) beyond[k] = 2 * largest[k] + 1;
    EXPECT_EQ(bulk.Store(beyond, isNew), c.count + 1);
    EXPECT_TRUE(isNew);
    for (uint32_t i = 0; i < c.count; i += 7) ASSERT_EQ(bulk.Find(vector(i)), i + 1);
    EXPECT_EQ(bulk.Find(beyond), c.count + 1);

    for (const std::size_t limit : {std::size_t{1000}, oneByOne.BytesUsed() / 2}) {
      MemoryBudget small;
      small.limit = limit;
      VectorStore tight;
      tight.SetBudget(&small);
      tight.Init(c.length);
      if (BulkLoad(tight, c.count, largest, vector, c.threads)) continue;  // small enough
      EXPECT_EQ(tight.Count(), 0u);
      EXPECT_EQ(small.used, 0u);
    }
  }
}

TEST(MergeChanges, SumsPerEntryAndRefusesGainsThatMaySaturate) {
  struct Case {
    std::vector<EntryChange> in;
    bool merged;
    std::vector<std::pair<uint32_t, int64_t>> out;
  };
  const int64_t half = int64_t{1} << 30;
  const std::vector<Case> cases = {
      {{}, true, {}},
      {{{2, 1}, {0, -1}, {2, -1}}, true, {{0, -1}}},  // a self-loop cancels
      {{{1, -3}, {1, 5}, {0, 2}}, true, {{0, 2}, {1, 2}}},
      {{{0, half}, {0, half - 1}}, true, {{0, 2 * half - 1}}},
      {{{0, half}, {0, half}, {0, -5}}, false, {}},  // gains of 2^31
  };
  for (std::size_t k = 0; k < cases.size(); ++k) {
    std::vector<EntryChange> changes = cases[k].in;
    ASSERT_EQ(MergeChanges(changes), cases[k].merged) << k;
    if (!cases[k].merged) continue;
    std::vector<std::pair<uint32_t, int64_t>> out;
    for (const EntryChange& c : changes) out.emplace_back(c.index, c.delta);
    EXPECT_EQ(out, cases[k].out) << k;
  }
}

// A change worked out on the packed words gives the packing of the changed
// vector, or refuses when a count leaves its field; fields of 32 bits are
// never changed so.
TEST(VectorStore, ChangesOnPackedWordsMatchPackingTheChangedVector) {
  VectorStore store;
  const Vec hint = {3, 1, 255, 0, 70000, 4294967295u, 6};
  store.Init(hint.size(), hint);
  std::vector<VectorStore::FieldChange> wide;
  EXPECT_FALSE(store.CompileChanges(std::vector<EntryChange>{{5, 1}}, wide));
  EXPECT_TRUE(wide.empty());
  std::mt19937 random(11);
  std::size_t refused = 0, changed = 0;
  for (int round = 0; round < 2000; ++round) {
    Vec v(hint.size());
    for (std::size_t i = 0; i < v.size(); ++i)
      v[i] = std::uniform_int_distribution<uint32_t>(0, hint[i])(random);
    std::vector<EntryChange> entries;
    for (uint32_t i = 0; i < 7; ++i)
      if (i != 5 && random() % 2)
        entries.push_back({i, std::uniform_int_distribution<int64_t>(-4, 4)(random)});
    ASSERT_TRUE(MergeChanges(entries));
    std::vector<VectorStore::FieldChange> fields;
    ASSERT_TRUE(store.CompileChanges(entries, fields));
    std::vector<uint64_t> from(store.PackedWords()), words(store.PackedWords()),
        expected(store.PackedWords());
    ASSERT_TRUE(store.Pack(v, from.data()));
    Vec w = v;
    bool fits = true;
    for (const EntryChange& c : entries) {
      const int64_t x = int64_t{w[c.index]} + c.delta;
      fits = fits && x >= 0;
      w[c.index] = static_cast<uint32_t>(x);
    }
    fits = fits && store.Pack(w, expected.data());
    uint64_t hash = 0, expectedHash = 0;
    ASSERT_EQ(store.ChangeAndPrefetch(from.data(), fields, words.data(), hash), fits) << round;
    if (!fits) {
      ++refused;
      continue;
    }
    ++changed;
    EXPECT_EQ(words, expected) << round;
    ASSERT_TRUE(store.PackAndPrefetch(w, expected.data(), expectedHash));
    EXPECT_EQ(hash, expectedHash) << round;
  }
  EXPECT_GT(refused, 0u);
  EXPECT_GT(changed, 0u);
}

TEST(GraphStore, StatesArcsAndTheirNumbering) {
  GraphStore g;
  ASSERT_TRUE(g.InitGraphStore(Places(2), false));
  bool isNew = false;
  // 70000 states cross the first block of every array.
  for (uint32_t s = 1; s <= 70000; ++s) {
    MarkingNumber m = g.StoreMarking(Vec{s, 1}, isNew);
    ASSERT_EQ(m, s);
    std::vector<uint32_t> steps;
    for (uint32_t k = 0; k < s % 3; ++k) steps.push_back(s + k);
    ASSERT_EQ(g.AddState(m, 0, steps), s);
  }
  EXPECT_FALSE(g.ValidState(0));
  EXPECT_FALSE(g.ValidState(70001));
  EXPECT_TRUE(g.ValidState(70000));
  // State 3 has no steps: no arcs and first arc 0.
  EXPECT_EQ(g.ArcCountOf(3), 0u);
  EXPECT_EQ(g.FirstArc(3), 0u);
  EXPECT_EQ(g.FirstArc(1), 1u);
  EXPECT_EQ(g.FirstArc(2), 2u);
  EXPECT_EQ(g.FirstArc(4), 4u);
  ArcIndex next = 1;
  for (StateNumber s = 1; s <= 70000; ++s) {
    if (g.ArcCountOf(s) == 0) continue;
    ASSERT_EQ(g.FirstArc(s), next);
    for (uint32_t k = 0; k < g.ArcCountOf(s); ++k) ASSERT_EQ(g.ArcOf(next + k).step, s + k);
    next += g.ArcCountOf(s);
  }
  EXPECT_EQ(g.ArcCount(), next - 1);
  EXPECT_FALSE(g.ValidArc(0));
  EXPECT_FALSE(g.ValidArc(g.ArcCount() + 1));
  EXPECT_EQ(g.FindArc(69998, 69999), g.FirstArc(69998) + 1);
  EXPECT_EQ(g.FindArc(69998, 5), 0u);
  EXPECT_EQ(g.FindArc(3, 3), 0u);
  g.SetArcTarget(5, 42);
  EXPECT_EQ(g.ArcOf(5).target, 42u);
  EXPECT_EQ(g.ArcOf(6).target, 0u);
  EXPECT_EQ(g.FindState(70000), 70000u);
  EXPECT_EQ(g.StateDelay(5), NoDelay);
  Vec marking(2);
  g.LoadState(65537, marking);
  EXPECT_EQ(marking, (Vec{65537, 1}));
  EXPECT_EQ(g.CapacityOfPlace(3), 70000u);
  EXPECT_EQ(g.CapacityOfPlace(5), 1u);
  EXPECT_EQ(g.CapacityOfPlace(4), 0u);  // no such place
  g.ClearGraphStore();
  EXPECT_EQ(g.StateCount(), 0u);
  EXPECT_EQ(g.BytesUsed(), 0u);
}

// Step numbers take one, two or four bytes per arc, as the largest step of
// a block of arcs needs: a larger step widens its block and keeps every
// step and target stored in it before.
TEST(GraphStore, StepsOfEveryWidthKeepTheirArcs) {
  GraphStore g;
  ASSERT_TRUE(g.InitGraphStore(Places(1), false));
  std::vector<uint32_t> expected;
  auto add = [&](std::vector<uint32_t> steps) {
    bool isNew = false;
    const MarkingNumber m = g.StoreMarking(Vec{static_cast<uint32_t>(g.StateCount() + 1)}, isNew);
    ASSERT_NE(g.AddState(m, 0, steps), 0u);
    expected.insert(expected.end(), steps.begin(), steps.end());
  };
  add({1, 255, 0});
  add({256, 3});
  add(std::vector<uint32_t>(70000, 9));  // across the first block's end
  std::vector<StateNumber> targets(g.ArcCount() + 1, 0);
  for (ArcIndex i = 1; i <= g.ArcCount(); i += 1 + i / 3) {
    targets[i] = i % 5 + 1;
    g.SetArcTarget(i, targets[i]);
  }
  add({65536, 4294967294u});  // widens the second block, whose targets are set
  add({2, 1});
  targets.resize(g.ArcCount() + 1, 0);
  ASSERT_EQ(g.ArcCount(), expected.size());
  for (ArcIndex i = 1; i <= g.ArcCount(); ++i) {
    ASSERT_EQ(g.ArcOf(i).step, expected[i - 1]) << i;
    ASSERT_EQ(g.ArcOf(i).target, targets[i]) << i;
  }
  EXPECT_EQ(g.FindArc(4, 4294967294u), g.FirstArc(4) + 1);
  EXPECT_EQ(g.FindArc(5, 1), g.FirstArc(5) + 1);
}

TEST(GraphStore, TimedStatesShareTheirMarking) {
  GraphStore g;
  ASSERT_TRUE(g.InitGraphStore(Places(2), true));
  bool isNew = false;
  const Vec marking{1, 0};
  MarkingNumber m = g.StoreMarking(marking, isNew);
  ClockNumber c1 = g.StoreClocks(Vec{0, 0}, isNew);
  ClockNumber c2 = g.StoreClocks(Vec{3, 0}, isNew);
  MarkingNumber m2 = g.StoreMarking(Vec{0, 1}, isNew);
  EXPECT_EQ(g.AddState(m, c1, std::vector<uint32_t>{1}, 2), 1u);
  EXPECT_EQ(g.AddState(m2, c1, {}, NoDelay), 2u);
  EXPECT_EQ(g.AddState(m, c2, {}, 0), 3u);
  EXPECT_EQ(g.FindState(m, c2), 3u);
  EXPECT_EQ(g.FindState(m, c1), 1u);
  EXPECT_EQ(g.FindState(m2, c2), 0u);
  EXPECT_EQ(g.StatesWithMarking(m), (std::vector<StateNumber>{1, 3}));
  EXPECT_EQ(g.StateDelay(1), 2u);
  EXPECT_EQ(g.StateDelay(2), NoDelay);
  EXPECT_EQ(g.ClocksOf(3), c2);
  EXPECT_EQ(g.MarkingCount(), 2u);
  EXPECT_EQ(g.ClockCount(), 2u);
  Vec mk(2), ck(2);
  g.LoadState(3, mk, ck);
  EXPECT_EQ(mk, marking);
  EXPECT_EQ(ck, (Vec{3, 0}));
}

TEST(GraphStore, Comparisons) {
  GraphStore g;
  ASSERT_TRUE(g.InitGraphStore(Places(3), false));
  bool isNew = false;
  MarkingNumber m = g.StoreMarking(Vec{1, 0, 2}, isNew);
  struct Case {
    Vec vector;
    bool covers;
    std::vector<std::size_t> greater;
    bool covered;
  };
  const std::vector<Case> cases = {
      {{1, 0, 2}, true, {}, true},      {{2, 0, 2}, true, {0}, false},
      {{1, 5, 3}, true, {1, 2}, false}, {{0, 9, 9}, false, {}, false},
      {{0, 0, 0}, false, {}, true},
  };
  for (const Case& c : cases) {
    std::vector<std::size_t> greater{99};
    EXPECT_EQ(g.VectorCoversStored(c.vector, m, &greater), c.covers);
    EXPECT_EQ(greater, c.greater);
    EXPECT_EQ(g.StoredCoversVector(c.vector, m), c.covered);
  }
  EXPECT_FALSE(g.VectorCoversStored(Vec{1, 0, 2}, 0));  // no stored vector
  EXPECT_FALSE(g.StoredCoversVector(Vec{1, 0, 2}, 2));
}

TEST(GraphStore, MemoryExhaustionIsAResultNotACrash) {
  GraphStore g;
  g.SetMemoryLimit(std::size_t{3} << 20);
  int messages = 0;
  g.SetMessages({[&] { ++messages; }, {}});
  ASSERT_TRUE(g.InitGraphStore(Places(8), false));
  uint32_t stored = 0;
  for (uint32_t s = 1; s < 10000000; ++s) {
    bool isNew = false;
    MarkingNumber m = g.StoreMarking(Vec{s, s, s, s, 0, 0, 0, 1}, isNew);
    if (m == 0) break;
    if (g.AddState(m, 0, std::vector<uint32_t>{1, 2, 3}) == 0) break;
    stored = s;
  }
  EXPECT_TRUE(g.MemoryExhausted());
  g.ReportMemoryExhausted();
  EXPECT_EQ(messages, 1);
  EXPECT_GT(stored, 1000u);
  EXPECT_LE(g.BytesUsed(), std::size_t{3} << 20);
  Vec out(8);
  g.LoadState(stored, out);
  EXPECT_EQ(out[0], stored);
  EXPECT_EQ(g.ArcCount(), 3 * stored);
}

}  // namespace
}  // namespace tirm
