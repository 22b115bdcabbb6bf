// The trap test and the state equation of a target (sub)marking.
#include "analysis/StateEquation.h"

#include <algorithm>
#include <new>

#include "Session.h"
#include "analysis/Invariants.h"
#include "netio/NodeValues.h"

namespace tirm {

namespace {

// The smallest weight of the arcs from transitions into the place, 1 when
// there are none.
uint32_t SmallestInputWeight(const Node* p) {
  // Zero stands for "none found yet", which is why arcs with count 0 are skipped: weights 3, 0, 2
  // give 2. The fallback of 1 lets a place without input arcs count as too low in TrapViolated
  // exactly when its target is 0.
  uint32_t w = 0;
  for (const BagCell& c : p->preArcs)
    if (c.count > 0 && (w == 0 || c.count < w)) w = c.count;
  return w == 0 ? 1 : w;
}

void WriteTarget(Session& session, const std::vector<uint32_t>& target, const NodeSet& fixed,
                 bool partial) {
  Dialogue& dlg = session.dlg;
  dlg.OutText(partial ? "target submarking:" : "target marking:");
  dlg.OutLn();
  // An uncoloured entry takes 4 + 1 + 4 + 1 = 10 characters, so a line of 80 holds 8. With a bound
  // of 0, onLine would match only before the first entry and no later break would come; hence the
  // minimum of 1.
  const uint32_t perLine = std::max<uint32_t>(1, dlg.LineLength() / 10);
  uint32_t onLine = 0;
  for (const Node* p : session.net.Places()) {
    if (!NodeSetHas(fixed, p->number)) continue;
    if (onLine == perLine) {
      dlg.OutLn();
      onLine = 0;
    }
    const Aggregate* a = session.options.Coloured() ? p->aggregate : nullptr;
    if (a) {
      dlg.OutNumber(a->number, 3);
      dlg.OutChar(';');
      dlg.OutNumberFit(a->PositionOf(p), 1);
    } else {
      dlg.OutNumber(p->number, 4);
    }
    dlg.OutChar(':');
    dlg.OutNumber(target[p->number], 4);
    dlg.OutChar(';');
    ++onLine;
  }
  dlg.OutLn();
}

// Prints the transition part of the basic solution. Column k belongs to the k-th transition of the
// list, the numbering StateEquationTableau gives, so both must walk Transitions() in the same
// order. Slack and artificial columns lie behind the transitions and are not printed.
void WriteSolution(Session& session, const SimplexTableau& tableau) {
  Dialogue& dlg = session.dlg;
  // Non-basic variables are zero in a basic solution, so only the basic columns are filled in,
  // each with the right-hand side of its row.
  std::vector<Rational> value(tableau.columns + 1);
  for (const SimplexRow& row : tableau.rows)
    if (row.basic <= tableau.columns) value[row.basic] = EntryAt(row.entries, 0);
  uint32_t column = 0, written = 0;
  for (const Node* t : session.net.Transitions()) {
    const Rational& v = value[++column];
    if (v.IsZero()) continue;
    if (written > 0 && written % 5 == 0) dlg.OutLn();
    dlg.OutChar('t');
    const Aggregate* a = session.options.Coloured() ? t->aggregate : nullptr;
    dlg.OutNumberFit(a ? a->number : t->number, 1);
    if (a) {
      dlg.OutChar('.');
      dlg.OutNumberFit(a->PositionOf(t), 1);
    }
    dlg.OutChar(':');
    RatWrite(dlg, v, 1);
    dlg.OutText("  ");
    ++written;
  }
  if (written == 0) dlg.OutText("All coefficients are zero.");
  dlg.OutLn();
}

}  // namespace

// A transition that takes tokens from a trap also puts some back into it, at least the smallest
// input weight of the receiving place. So once some trap place holds that weight, some trap place
// always does. If the target leaves all of them below it, the target cannot be reached. Example:
// with smallest weight 2, a target of 1 makes the place a candidate.
bool TrapViolated(const Net& net, const std::vector<uint32_t>& target, const NodeSet& fixed) {
  NodeSet below;
  for (uint32_t n : fixed) {
    const Node* p = net.FindNode(n, true);
    if (p != nullptr && target[n] < SmallestInputWeight(p)) NodeSetIncl(below, n);
  }
  // Cuts the candidates down to the largest trap within them, so it has to run after the set is
  // filled and before the initial marking is looked at.
  NodeSetMaxTrap(net, below);
  for (uint32_t n : below) {
    const Node* p = net.FindNode(n, true);
    if (p->marking >= SmallestInputWeight(p)) return true;
  }
  return false;
}

SimplexTableau StateEquationTableau(const Net& net, const std::vector<uint32_t>& target,
                                    const NodeSet& fixed) {
  std::vector<uint32_t> columnOf(net.LargestNumber(false) + 1, 0);
  uint32_t transitions = 0;
  for (const Node* t : net.Transitions()) columnOf[t->number] = ++transitions;
  uint32_t slacks = 0;
  for (const Node* p : net.Places())
    if (!NodeSetHas(fixed, p->number)) ++slacks;
  SimplexTableau tableau;
  // With 3 transitions and 4 places, one of them not fixed, this is 3 + 1 + 4 = 8 columns: slack
  // in column 4, artificials in 5 to 8.
  tableau.columns = transitions + slacks + net.PlaceCount();
  uint32_t slack = transitions, artificial = transitions + slacks;
  for (const Node* p : net.Places()) {
    const bool isFixed = NodeSetHas(fixed, p->number);
    // A fixed place gives C x = target - m0. One that is not fixed gives C x - s = -m0 with s >=
    // 0, which only asks that its tokens stay non-negative. The difference is formed in 64 bits
    // because it may be negative.
    int64_t rhs = -static_cast<int64_t>(p->marking);
    if (isFixed) rhs += target[p->number];
    // The artificial variable starts with the right-hand side as its value, so that side must not
    // be negative, and the whole row changes sign if it is. Example: marking 3 and target 1 give
    // -2, stored as 2 with negated entries.
    const int64_t sign = rhs < 0 ? -1 : 1;
    SparseRow row;
    if (rhs != 0) row.push_back({0, Rational(sign * rhs)});
    for (SparseEntry& e : IncidenceRow(p, columnOf, false))
      row.push_back({e.column, sign < 0 ? -e.value : std::move(e.value)});
    // The slack takes part in the sign change: marking 3 gives -3, sign -1 and slack coefficient
    // +1, while marking 0 keeps sign 1 and coefficient -1.
    if (!isFixed) row.push_back({++slack, Rational(-sign)});
    row.push_back({++artificial, Rational(1)});
    tableau.AddRow(artificial, std::move(row), true);
  }
  return tableau;
}

// Returns true only for proven non-reachability. False covers a solvable equation as well as an
// abort or lack of memory, so it must not be read as "reachable".
bool NonReachabilityTest(Session& session, const std::vector<uint32_t>& target,
                         const NodeSet& fixed) {
  Dialogue& dlg = session.dlg;
  const Net& net = session.net;
  WriteTarget(session, target, fixed, fixed.Count() < net.PlaceCount());
  if (TrapViolated(net, target, fixed)) {
    dlg.BothText("By violation of the trap property the marking is not reachable.", true);
    return true;
  }
  SimplexResult result;
  // Declared outside the try block because WriteSolution still needs the solved tableau
  // afterwards.
  SimplexTableau tableau;
  try {
    tableau = StateEquationTableau(net, target, fixed);
    result = Simplex(dlg, tableau);
  } catch (const std::bad_alloc&) {
    result = SimplexResult::NoSpace;
  }
  switch (result) {
    // A solution gives firing counts but no order in which the transitions could really fire, so
    // it proves nothing about reachability.
    case SimplexResult::Feasible:
      dlg.BothText("The state equation is solvable:", true);
      WriteSolution(session, tableau);
      dlg.BothText("No conclusion on non-reachability possible.", true);
      return false;
    // The firing counts of any sequence leading to the target would solve the equation, so without
    // a solution there is no such sequence.
    case SimplexResult::Infeasible:
      dlg.BothText("The marking is not reachable.", true);
      return true;
    case SimplexResult::NoSpace:
      dlg.BothText(" no space available ", true);
      dlg.BothText("computation aborted: no space", true);
      return false;
    default:
      dlg.BothText("computation aborted", true);
      return false;
  }
}

void PartialMarkingTest(Session& session) {
  Dialogue& dlg = session.dlg;
  dlg.BothText("Testing non-reachability of a partial marking", true);
  std::vector<uint32_t> target;
  NodeSet selection;
  try {
    const NodeValueTexts texts{"Write the submarking to a file", "token = ",
                               "Please, specify the target (sub)marking:", "submarking "};
    AskNodeValues(dlg, session.net, session.options, target, CatMarking, selection, texts, NoNode,
                  0, true);
    target.resize(session.net.LargestNumber(true) + 1, 0);
  } catch (const std::bad_alloc&) {
    dlg.BothText("no space", true);
    return;
  }
  // A complete marking comes without selection. A place given as oo is
  // not fixed: its tokens only have to stay non-negative.
  NodeSet fixed = selection.Empty() ? session.net.NumberSet(true) : selection;
  // The NoNode values stay in target, so every later use has to consult fixed first. One such
  // place also turns the heading from "target marking" into "target submarking".
  for (const Node* p : session.net.Places())
    if (target[p->number] == NoNode) NodeSetExcl(fixed, p->number);
  NonReachabilityTest(session, target, fixed);
}

}  // namespace tirm
