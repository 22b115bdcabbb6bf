// The verdicts of the state equation, the structural boundedness and the
// coverage by place-invariants on random small nets, against a dense exact
// phase-one simplex with Bland's rule written here independently.
#include <gtest/gtest.h>

#include <gmpxx.h>

#include <optional>
#include <random>
#include <vector>

#include "StructuralSupport.h"
#include "analysis/Invariants.h"
#include "analysis/StateEquation.h"
#include "analysis/StructuralBoundedness.h"

namespace tirm {
namespace {

using Matrix = std::vector<std::vector<mpq_class>>;

// Is there x >= 0 with a x = b?
bool Feasible(Matrix a, std::vector<mpq_class> b) {
  // Without rows there is nothing to violate, and the function ends with true.
  const std::size_t m = a.size(), n = m == 0 ? 0 : a[0].size();
  for (std::size_t i = 0; i < m; ++i) {
    // The start solution sets each artificial variable to b[i], which must not be negative, so
    // such a row is negated first. For x = -1 this gives -x + s = 1; no column can improve it, s
    // stays 1 and the answer is false.
    if (b[i] < 0) {
      b[i] = -b[i];
      for (mpq_class& v : a[i]) v = -v;
    }
    for (std::size_t k = 0; k < m; ++k) a[i].push_back(i == k ? 1 : 0);
  }
  std::vector<std::size_t> basis(m);
  for (std::size_t i = 0; i < m; ++i) basis[i] = n + i;
  const std::size_t cols = n + m;
  for (;;) {
    // Reduced costs of the cost 1 on the artificial columns.
    std::size_t entering = cols;
    // Takes the lowest column with a negative reduced cost, not the most negative one. Together
    // with the tie rule for the leaving row this is what keeps the method from cycling.
    for (std::size_t j = 0; j < cols && entering == cols; ++j) {
      mpq_class d = j >= n ? 1 : 0;
      for (std::size_t i = 0; i < m; ++i)
        if (basis[i] >= n) d -= a[i][j];
      if (d < 0) entering = j;
    }
    if (entering == cols) break;
    std::size_t leaving = m;
    mpq_class best;
    for (std::size_t i = 0; i < m; ++i) {
      // Only a positive entry limits how far the entering variable can grow.
      if (a[i][entering] <= 0) continue;
      const mpq_class ratio = b[i] / a[i][entering];
      if (leaving == m || ratio < best || (ratio == best && basis[i] < basis[leaving])) {
        leaving = i;
        best = ratio;
      }
    }
    // A leaving row always exists here: a negative reduced cost means that the entries of the rows
    // with artificial basis variables have a positive sum, so at least one of them is positive.
    const mpq_class p = a[leaving][entering];
    for (mpq_class& v : a[leaving]) v /= p;
    b[leaving] /= p;
    for (std::size_t i = 0; i < m; ++i) {
      if (i == leaving || a[i][entering] == 0) continue;
      const mpq_class f = a[i][entering];
      for (std::size_t j = 0; j < cols; ++j) a[i][j] -= f * a[leaving][j];
      b[i] -= f * b[leaving];
    }
    basis[leaving] = entering;
  }
  // An artificial variable left in the basis at 0 does no harm; one with another value means the
  // equations cannot all hold.
  for (std::size_t i = 0; i < m; ++i)
    if (basis[i] >= n && b[i] != 0) return false;
  return true;
}

struct RandomNet {
  test::NetFixture f;
  std::vector<Node*> places, transitions;

  // The generator is taken by reference, so each round continues the sequence and gets another
  // net. There are 2 to 6 nodes of each kind.
  explicit RandomNet(std::mt19937& random) {
    const int np = 2 + static_cast<int>(random() % 5), nt = 2 + static_cast<int>(random() % 5);
    for (int i = 1; i <= np; ++i)
      places.push_back(f.P(static_cast<NodeNumber>(i), static_cast<uint32_t>(random() % 3)));
    for (int i = 1; i <= nt; ++i) transitions.push_back(f.T(static_cast<NodeNumber>(i)));
    for (Node* p : places)
      for (Node* t : transitions) {
        // The two directions are drawn separately, each with chance 1/3 and weight 1 to 3, so
        // loops and nodes without arcs occur too.
        if (random() % 3 == 0) f.Arc(p, t, 1 + static_cast<uint32_t>(random() % 3));
        if (random() % 3 == 0) f.Arc(t, p, 1 + static_cast<uint32_t>(random() % 3));
      }
  }
  // C(p, t) = W(t, p) - W(p, t).
  mpq_class C(const Node* p, const Node* t) const {
    return mpq_class(static_cast<long>(f.session.net.ArcWeight(t, p))) -
           mpq_class(static_cast<long>(f.session.net.ArcWeight(p, t)));
  }
};

TEST(RandomLp, StateEquationVerdicts) {
  // The fixed seed makes a failing round repeatable; the trace names its number.
  std::mt19937 random(11);
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE(round);
    RandomNet net(random);
    // Indexed by place number, which starts at 1, so element 0 is unused.
    std::vector<uint32_t> target(net.places.size() + 1, 0);
    NodeSet fixed;
    Matrix a;
    std::vector<mpq_class> b;
    // Every row gets a slack column for each place to keep the matrix rectangular; the column of a
    // fixed place is all 0.
    const std::size_t slacks = net.places.size();
    for (std::size_t i = 0; i < net.places.size(); ++i) {
      const Node* p = net.places[i];
      target[p->number] = static_cast<uint32_t>(random() % 4);
      const bool isFixed = random() % 3 != 0;
      if (isFixed) NodeSetIncl(fixed, p->number);
      std::vector<mpq_class> row;
      for (const Node* t : net.transitions) row.push_back(net.C(p, t));
      for (std::size_t k = 0; k < slacks; ++k) row.push_back(!isFixed && k == i ? -1 : 0);
      a.push_back(row);
      // A fixed place needs C x = target - marking. Any other place needs only marking + C x >= 0,
      // written as C x - s = -marking with s >= 0.
      b.push_back(isFixed ? mpq_class(static_cast<long>(target[p->number])) -
                                static_cast<long>(p->marking)
                          : mpq_class(-static_cast<long>(p->marking)));
    }
    SimplexTableau tableau = StateEquationTableau(net.f.session.net, target, fixed);
    const SimplexResult result = Simplex(net.f.session.dlg, tableau);
    EXPECT_EQ(result == SimplexResult::Feasible, Feasible(a, b));
    // The solution satisfies the equation.
    if (result != SimplexResult::Feasible) continue;
    // Equal verdicts do not show that the solution is right, so the marking it reaches is computed
    // again from the net. Variable k + 1 of the tableau belongs to transition k, and its value may
    // be a fraction.
    for (std::size_t i = 0; i < net.places.size(); ++i) {
      const Node* p = net.places[i];
      Rational m(int64_t{p->marking});
      for (std::size_t k = 0; k < net.transitions.size(); ++k)
        m += tableau.Value(static_cast<uint32_t>(k + 1)) *
             Rational::FromMpq(net.C(p, net.transitions[k]));
      if (NodeSetHas(fixed, p->number))
        EXPECT_EQ(m, Rational(int64_t{target[p->number]}));
      else
        EXPECT_GE(m.Sign(), 0);
    }
  }
}

TEST(RandomLp, StructuralBoundednessAndCoverageVerdicts) {
  std::mt19937 random(5);
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE(round);
    RandomNet net(random);
    // y = 1 + z, z >= 0: per transition z.C(t) + s_t = -1.C(t) (bounded),
    // and z.C(t) = -1.C(t) (covered by a place-invariant).
    Matrix bounded, covered;
    std::vector<mpq_class> b;
    for (std::size_t k = 0; k < net.transitions.size(); ++k) {
      std::vector<mpq_class> row;
      // sum is 1.C(t), the part of y.C(t) that the substitution moves to the right side. With C(t)
      // = (-1, 2) it is 1, and -z1 + 2 z2 = -1 has the solution z = (1, 0), so y = (2, 1).
      mpq_class sum = 0;
      for (const Node* p : net.places) {
        row.push_back(net.C(p, net.transitions[k]));
        sum += row.back();
      }
      // Stored before the slack columns are appended, since covering demands equality where
      // boundedness allows y.C(t) <= 0.
      covered.push_back(row);
      for (std::size_t s = 0; s < net.transitions.size(); ++s) row.push_back(s == k ? 1 : 0);
      bounded.push_back(row);
      b.push_back(-sum);
    }
    SimplexTableau tableau = StructuralBoundednessTableau(net.f.session.net);
    // Without artificial variables the start solution is already feasible, and the simplex is not
    // run.
    const bool feasible = tableau.artificial.Empty() ||
                          Simplex(net.f.session.dlg, tableau) == SimplexResult::Feasible;
    EXPECT_EQ(feasible, Feasible(bounded, b));
    std::optional<SparseRow> covering;
    const InvariantSet set = ComputeInvariants(net.f.session.net, true);
    // Each net has at least two places, so an empty set of invariants cannot cover them.
    const char verdict =
        set.invariants.empty() ? 'N' : DecideCoverage(net.f.session.dlg, set, covering);
    EXPECT_EQ(verdict == 'Y', Feasible(covered, b));
  }
}

}  // namespace
}  // namespace tirm
