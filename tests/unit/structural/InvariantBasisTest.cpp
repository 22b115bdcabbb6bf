// The invariant basis, checked against a dense exact elimination written
// here independently: y.C = 0, primitive vectors, |nodes| - rank of them, and
// the canonical vector of every free column.
#include <gtest/gtest.h>

#include <gmpxx.h>

#include <string>
#include <vector>

#include "StructuralSupport.h"
#include "analysis/Invariants.h"

namespace tirm {
namespace {

using Dense = std::vector<std::vector<mpq_class>>;

// The incidence entry (p, t) = W(t, p) - W(p, t).
mpq_class Entry(const Net& net, const Node* p, const Node* t) {
  // Both weights become mpq_class before the subtraction, so the difference may be negative. Equal
  // weights in both directions cancel to 0.
  return mpq_class(static_cast<long>(net.ArcWeight(t, p))) -
         mpq_class(static_cast<long>(net.ArcWeight(p, t)));
}

// Columns: the nodes of the kind (for transitions only those with arcs, the
// others follow as unit vectors); rows: every node of the other kind.
std::vector<std::vector<mpz_class>> ExpectedBasis(const Net& net, bool ofPlaces) {
  std::vector<const Node*> cols, noArcs, rows;
  for (const Node* n : net.Nodes(ofPlaces)) {
    if (!ofPlaces && n->PreCount() == 0 && n->PostCount() == 0)
      noArcs.push_back(n);
    else
      cols.push_back(n);
  }
  for (const Node* n : net.Nodes(!ofPlaces)) rows.push_back(n);
  // For place-invariants the matrix is transposed, one equation per transition; for
  // transition-invariants there is one equation per place. In both cases a solution vector has one
  // entry per column.
  Dense a(rows.size(), std::vector<mpq_class>(cols.size()));
  for (std::size_t r = 0; r < rows.size(); ++r)
    for (std::size_t c = 0; c < cols.size(); ++c)
      a[r][c] = ofPlaces ? Entry(net, cols[c], rows[r]) : Entry(net, rows[r], cols[c]);
  // Reduced row echelon form.
  std::vector<int> pivotRowOf(cols.size(), -1);
  std::size_t rank = 0;
  // Once every row holds a pivot the loop ends early; the columns not yet visited keep -1 and
  // count as free.
  for (std::size_t c = 0; c < cols.size() && rank < rows.size(); ++c) {
    std::size_t r = rank;
    while (r < rows.size() && a[r][c] == 0) ++r;
    // No remaining row has an entry here, so the column is free and rank stays where it is for the
    // next column.
    if (r == rows.size()) continue;
    std::swap(a[r], a[rank]);
    // A copy is needed because the loop below divides a[rank][c] itself, turning it into 1 before
    // the later entries are divided.
    const mpq_class lead = a[rank][c];
    for (mpq_class& v : a[rank]) v /= lead;
    // Rows above the pivot are cleared too, not only those below; the basis can then be read off
    // without back substitution.
    for (std::size_t o = 0; o < rows.size(); ++o) {
      if (o == rank || a[o][c] == 0) continue;
      const mpq_class f = a[o][c];
      for (std::size_t k = 0; k < cols.size(); ++k) a[o][k] -= f * a[rank][k];
    }
    pivotRowOf[c] = static_cast<int>(rank++);
  }
  std::vector<std::vector<mpz_class>> basis;
  const std::size_t all = cols.size() + noArcs.size();
  for (std::size_t f = 0; f < cols.size(); ++f) {
    if (pivotRowOf[f] >= 0) continue;
    // One vector per free column: that column gets 1, the other free ones 0, and each pivot column
    // the negated entry of its row. For t: p1 -> p2 + p3 the row (-1, 1, 1) reduces to (1, -1,
    // -1), so the free column p2 gives (1, 1, 0).
    std::vector<mpq_class> y(cols.size());
    y[f] = 1;
    for (std::size_t c = 0; c < cols.size(); ++c)
      if (pivotRowOf[c] >= 0) y[c] = -a[pivotRowOf[c]][f];
    // Multiplying by the common denominator l and dividing by the common divisor g makes the
    // vector primitive. The cycle with weights 2 and 1 reduces to (1, -1/2), so y = (1/2, 1), l =
    // 2 and z = (1, 2). As y[f] is 1, g cannot end as 0.
    mpz_class l = 1, g = 0;
    for (const mpq_class& v : y) mpz_lcm(l.get_mpz_t(), l.get_mpz_t(), v.get_den_mpz_t());
    std::vector<mpz_class> z;
    for (const mpq_class& v : y) {
      mpz_class i = v.get_num() * (l / v.get_den());
      z.push_back(i);
      mpz_gcd(g.get_mpz_t(), g.get_mpz_t(), i.get_mpz_t());
    }
    // The sign is fixed by the first entry that is not zero, so (-1, 1) becomes (1, -1) and each
    // vector has just one accepted form.
    int sign = 0;
    for (mpz_class& v : z) {
      v /= g;
      if (sign == 0 && v != 0) sign = sgn(v);
    }
    if (sign < 0)
      for (mpz_class& v : z) v = -v;
    basis.push_back(z);
  }
  // Map to the positions among all nodes of the kind.
  std::vector<std::vector<mpz_class>> mapped;
  // position[c] is the place of column c among all nodes of the kind. With t1 lacking arcs and t2
  // having some, column 0 is t2 and position[0] is 1.
  std::vector<std::size_t> position;
  std::size_t k = 0;
  for (const Node* n : net.Nodes(ofPlaces)) {
    if (ofPlaces || n->PreCount() > 0 || n->PostCount() > 0) position.push_back(k);
    ++k;
  }
  for (const auto& v : basis) {
    std::vector<mpz_class> full(all);
    for (std::size_t c = 0; c < v.size(); ++c) full[position[c]] = v[c];
    mapped.push_back(full);
  }
  // The unit vectors come after all vectors of the elimination, whatever the position of their
  // nodes, and the comparison depends on that order.
  k = 0;
  for (const Node* n : net.Nodes(ofPlaces)) {
    if (!ofPlaces && n->PreCount() == 0 && n->PostCount() == 0) {
      std::vector<mpz_class> unit(all);
      unit[k] = 1;
      mapped.push_back(unit);
    }
    ++k;
  }
  return mapped;
}

// Spreads the sparse entries over the full number of nodes; a node without an entry stays 0, which
// gives the shape ExpectedBasis returns.
std::vector<std::vector<mpz_class>> Computed(const Net& net, bool ofPlaces) {
  const InvariantSet set = ComputeInvariants(net, ofPlaces);
  std::vector<std::vector<mpz_class>> result;
  for (const Invariant& inv : set.invariants) {
    std::vector<mpz_class> full(set.nodes.size());
    for (const SparseEntry& e : inv.entries) full[e.column] = e.value.Numerator();
    result.push_back(full);
  }
  return result;
}

// The lists are compared element by element, so the order of the vectors counts as well as their
// contents.
void ExpectCanonical(const Net& net) {
  for (bool ofPlaces : {true, false}) {
    SCOPED_TRACE(ofPlaces ? "place-invariants" : "transition-invariants");
    EXPECT_EQ(Computed(net, ofPlaces), ExpectedBasis(net, ofPlaces));
  }
}

TEST(InvariantBasis, PublicNetsGiveTheCanonicalBasis) {
  for (const char* name :
       {"philosophers-000005.pnt", "tokenring-005.pnt", "fms-00002.pnt", "dekker-010.pnt",
        "peterson-2.pnt", "kanban-00005.pnt", "cryptominer-d03n000.pnt"}) {
    SCOPED_TRACE(name);
    Net net;
    test::ReadPublicNet(net, name);
    // An empty net would give two empty bases that agree, so the comparison would prove nothing.
    ASSERT_GT(net.PlaceCount(), 0u);
    ExpectCanonical(net);
  }
}

TEST(InvariantBasis, SmallNets) {
  struct Case {
    const char* name;
    std::function<void(test::NetFixture&)> build;
    std::vector<std::vector<mpz_class>> places, transitions;
  };
  using V = std::vector<mpz_class>;
  const Case cases[] = {
      {"loop p <-> t",
       [](test::NetFixture& f) {
         // The two arcs cancel to an incidence of 0, which leaves both the place and the
         // transition free.
         f.Arc(f.P(1), f.T(1));
         f.Arc(f.T(1), f.P(1));
       },
       {V{1}},
       {V{1}}},
      {"cycle with weights 2 and 1",
       [](test::NetFixture& f) {
         // Per transition 2 y1 = y2, hence (1, 2); per place the two transitions must fire equally
         // often, hence (1, 1).
         Node *p1 = f.P(1), *p2 = f.P(2), *t1 = f.T(1), *t2 = f.T(2);
         f.Arc(p1, t1, 2);
         f.Arc(t1, p2, 1);
         f.Arc(p2, t2, 1);
         f.Arc(t2, p1, 2);
       },
       {V{1, 2}},
       {V{1, 1}}},
      {"place and transition without arcs",
       [](test::NetFixture& f) {
         // p1 is in no equation and stays free, while the single arc p2 -> t2 forces the entries
         // of p2 and t2 to 0.
         f.P(1);
         f.Arc(f.P(2), f.T(2));
         f.T(1);
       },
       {V{1, 0}},
       {V{1, 0}}},
      {"a first entry that comes out negative is negated",
       [](test::NetFixture& f) {
         // t: p1 -> p2 + p3: y2 + y3 = y1; free columns p2 and p3.
         Node* t = f.T(1);
         f.Arc(f.P(1), t);
         f.Arc(t, f.P(2));
         f.Arc(t, f.P(3));
       },
       {V{1, 1, 0}, V{1, 0, 1}},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::NetFixture f;
    c.build(f);
    EXPECT_EQ(Computed(f.net(), true), c.places);
    EXPECT_EQ(Computed(f.net(), false), c.transitions);
    ExpectCanonical(f.net());
  }
}

TEST(InvariantBasis, LargeWeightsAndEntriesBeyondMachineWords) {
  // A chain p1 -1-> t1 -3-> p2 -1-> t2 -3-> ...: the invariant (3^59, ..., 1).
  test::NetFixture f;
  // Each transition demands y(i) = 3 y(i+1). The 59 independent equations on 60 places leave one
  // invariant, and its first entry needs about 94 bits.
  for (NodeNumber i = 1; i < 60; ++i) {
    f.Arc(f.P(i), f.T(i), 1);
    f.Arc(f.T(i), f.P(static_cast<NodeNumber>(i + 1)), 3);
  }
  const auto basis = Computed(f.net(), true);
  ASSERT_EQ(basis.size(), 1u);
  mpz_class power;
  mpz_ui_pow_ui(power.get_mpz_t(), 3, 59);
  EXPECT_EQ(basis[0].front(), power);
  EXPECT_EQ(basis[0].back(), 1);
  ExpectCanonical(f.net());
  // Weights near 65535 whose products pass 32 bits.
  test::NetFixture g;
  // Three places and two independent transitions leave one place-invariant and no
  // transition-invariant; the expected values come from the dense elimination alone.
  Node *p1 = g.P(1), *p2 = g.P(2), *p3 = g.P(3), *t1 = g.T(1), *t2 = g.T(2);
  g.Arc(p1, t1, 65535);
  g.Arc(t1, p2, 65534);
  g.Arc(p2, t2, 65533);
  g.Arc(t2, p3, 65531);
  g.Arc(t2, p1, 2);
  ExpectCanonical(g.net());
}

}  // namespace
}  // namespace tirm
