// Structural boundedness: y = 1 + z with z >= 0 and y . C <= 0.
#include "analysis/StructuralBoundedness.h"

#include <algorithm>
#include <new>
#include <string>

#include "Session.h"
#include "analysis/Invariants.h"

namespace tirm {

namespace {

// Each place's weight: 1 plus the value of its column, then scaled by the
// denominators of the first fractions until all are integers.
std::vector<Rational> Weighting(const Net& net, const SimplexTableau& tableau) {
  // Place k of the list has column k and index k - 1. A place whose column is not basic has z = 0
  // and keeps the weight 1; basic columns beyond the places are slacks or artificials and are
  // passed over.
  std::vector<Rational> weight(net.PlaceCount(), Rational(1));
  for (const SimplexRow& row : tableau.rows)
    if (row.basic >= 1 && row.basic <= weight.size())
      weight[row.basic - 1] = Rational(1) + EntryAt(row.entries, 0);
  // Each round makes at least one fraction whole and integers stay integers, so the loop ends.
  // Example: 1, 3/2, 4/3 times 2 is 2, 3, 8/3, and times 3 is 6, 9, 8. A common positive factor of
  // at least 1 keeps both y . C <= 0 and y >= 1.
  for (;;) {
    auto fraction = std::find_if(weight.begin(), weight.end(),
                                 [](const Rational& r) { return !r.IsInteger(); });
    if (fraction == weight.end()) return weight;
    // Taken before the multiplication, which also changes the entry that fraction points to.
    const Rational scale = Rational::FromMpz(fraction->Denominator());
    for (Rational& w : weight) w *= scale;
  }
}

// Prints blocks of two lines, node numbers above and weights below, in the same column width. The
// weights are indexed by list position, not by place number, and must be integers already, as only
// numerators are written.
void WriteWeighting(Session& session, const std::vector<Rational>& weight) {
  Dialogue& dlg = session.dlg;
  const Net& net = session.net;
  const uint32_t width = Dialogue::NumberWidth(net.LargestNumber(true));
  const uint32_t perLine = std::max<uint32_t>(1, dlg.LineLength() / width);
  std::vector<const Node*> places(net.Places().begin(), net.Places().end());
  for (std::size_t from = 0; from < places.size(); from += perLine) {
    const std::size_t to = std::min(places.size(), from + perLine);
    for (std::size_t k = from; k < to; ++k) {
      const Node* p = places[k];
      const Aggregate* a = session.options.Coloured() ? p->aggregate : nullptr;
      dlg.OutNumber(a ? a->number : p->number, width);
    }
    dlg.OutLn();
    for (std::size_t k = from; k < to; ++k)
      for (char c : SignedText(weight[k].NumeratorText(), width)) dlg.OutChar(c);
    dlg.OutLn();
  }
}

}  // namespace

// Putting y = 1 + z into y . C <= 0 gives, per transition, the sum of e * z plus a slack equal to
// minus the sum of e. Entries -2 and 1 give right-hand side 1, and the slack can start as basic
// variable. Entries -1 and 2 give -1, so the row is negated and its slack gets coefficient -1.
SimplexTableau StructuralBoundednessTableau(const Net& net) {
  std::vector<uint32_t> columnOf(net.LargestNumber(true) + 1, 0);
  uint32_t places = 0;
  for (const Node* p : net.Places()) columnOf[p->number] = ++places;
  uint32_t transitions = net.TransitionCount();
  SimplexTableau tableau;
  uint32_t slack = places, artificial = places + transitions;
  std::vector<SparseRow> rows;
  for (const Node* t : net.Transitions()) {
    const SparseRow entries = IncidenceRow(t, columnOf, true);
    Rational rhs;
    for (const SparseEntry& e : entries) rhs -= e.value;
    // Advanced for negated rows too, so transition k has its slack in column P + k whichever way
    // the row goes.
    ++slack;
    const bool negate = rhs.Sign() < 0;
    SparseRow row;
    if (!rhs.IsZero()) row.push_back({0, negate ? -rhs : rhs});
    for (const SparseEntry& e : entries) row.push_back({e.column, negate ? -e.value : e.value});
    row.push_back({slack, Rational(negate ? -1 : 1)});
    // A slack with coefficient -1 would start with a negative value, so an artificial variable has
    // to be the basic one here.
    if (negate) {
      row.push_back({++artificial, Rational(1)});
      tableau.AddRow(artificial, std::move(row), true);
    } else {
      tableau.AddRow(slack, std::move(row), false);
    }
  }
  // Known only now, since just the negated rows take an artificial column.
  tableau.columns = artificial;
  return tableau;
}

void DecideStructuralBoundedness(Session& session) {
  Dialogue& dlg = session.dlg;
  dlg.BothText("Deciding structural boundedness", true);
  SimplexTableau tableau;
  SimplexResult result;
  try {
    tableau = StructuralBoundednessTableau(session.net);
    // Without artificial variables the starting basis is already a solution with z = 0, and the
    // weighting is 1 for every place.
    result = tableau.artificial.Empty() ? SimplexResult::Feasible : Simplex(dlg, tableau);
    if (result == SimplexResult::Feasible) {
      // Computed before the property is set, so running out of memory here reports no space
      // without having claimed boundedness.
      const std::vector<Rational> weight = Weighting(session.net, tableau);
      session.properties.SetProperty(dlg, session.options, prop::StructurallyBounded, 'Y');
      dlg.BothText("The net is covered by semipositive place sub-invariants.", true);
      WriteWeighting(session, weight);
      return;
    }
  } catch (const std::bad_alloc&) {
    result = SimplexResult::NoSpace;
  }
  switch (result) {
    case SimplexResult::Infeasible:
      dlg.BothText("The Petri net is not covered by semipositive place sub-invariants.", true);
      dlg.BothText("No conclusion on the boundedness of the S/E-net possible.", true);
      break;
    case SimplexResult::NoSpace:
      dlg.BothText(" no space available ", true);
      dlg.BothText("computation aborted: no space", true);
      break;
    default:
      dlg.BothText("computation aborted", true);
      break;
  }
}

}  // namespace tirm
