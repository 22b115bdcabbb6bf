// The model checker: CheckState, the propositional evaluation and the
// next-step operators; the path searches are in PathSearch.cpp.
#include "ctl/ModelChecker.h"

#include <algorithm>
#include <new>

#include "ctl/PathSearch.h"
#include "ctl/TimedSearch.h"
#include "firing/StepStore.h"

namespace tirm {

// ---------------------------------------------------------------- results

void ResultTable::Init(uint32_t labels) {
  // Each label starts with an empty vector, which Record grows when a state beyond its end is
  // decided.
  bits_.assign(labels, {});
  decided_.assign(labels, 0);
  trues_.assign(labels, 0);
}

bool ResultTable::Record(int32_t label, StateNumber s, bool value) {
  std::vector<uint64_t>& bits = bits_[static_cast<std::size_t>(label)];
  // A state takes two bits, the lower for "decided" and the upper for its value, so a word holds
  // 32 states. State 37 is in word 1 at shift 10; true sets bits 10 and 11, false only bit 10.
  const std::size_t w = s >> 5;
  if (w >= bits.size()) bits.resize(std::max<std::size_t>(w + 1, bits.size() * 2), 0);
  const unsigned shift = (s & 31u) * 2;
  // The first result stands: a second one changes neither the bits nor the counters, and false
  // tells the caller so.
  if ((bits[w] >> shift) & 1u) return false;
  bits[w] |= (uint64_t{1} | (value ? uint64_t{2} : 0)) << shift;
  ++decided_[static_cast<std::size_t>(label)];
  if (value) ++trues_[static_cast<std::size_t>(label)];
  return true;
}

// ---------------------------------------------------------------- checker

ModelChecker::ModelChecker(const Formula& formula, CheckGraph& graph, const StepStore& steps,
                           ProofWriter* proofs, CheckSettings settings)
    : formula_(formula),
      graph_(graph),
      steps_(steps),
      proofs_(proofs),
      settings_(std::move(settings)) {
  results_.Init(formula.labelCount);
  visited_.assign(formula.labelCount, {});
  onPath_.assign(formula.labelCount, {});
  stepValues_.assign(formula.transitionNodes.size(), {});
  exact_ = proofs_ != nullptr && (proofs_->Tracing() || proofs_->SubformulaPaths());
  const std::vector<TransitionLabel>& labels = steps_.Labels();
  uint32_t largest = 0;
  for (const TransitionLabel& l : labels) largest = std::max(largest, l.number);
  // Maps a transition's number to its index in the step labels. Numbers without a label keep
  // UINT32_MAX, which no label index equals.
  transitionIndex_.assign(std::size_t{largest} + 1, UINT32_MAX);
  for (uint32_t i = 0; i < labels.size(); ++i) transitionIndex_[labels[i].number] = i;
  placeIndex_.assign(formula.nodes.size(), 0);
  const std::span<const uint16_t> places = graph_.Store().PlaceNumbers();
  for (std::size_t i = 0; i < formula.nodes.size(); ++i) {
    if (formula.nodes[i].kind != FormulaKind::PlaceRef) continue;
    // The search is done once per place node here, so that Value can index directly for every
    // state. It relies on ascending place numbers.
    auto it = std::lower_bound(places.begin(), places.end(), formula.nodes[i].resolved);
    placeIndex_[i] = static_cast<uint32_t>(it - places.begin());
  }
}

ModelChecker::~ModelChecker() = default;

// The value counts only when completed is set: an interrupt, exhausted memory or a dead node ends
// the recursion with an arbitrary value. An allocation failure anywhere below is caught here and
// reported like exhausted memory of the graph.
CheckOutcome ModelChecker::Check(StateNumber s) {
  CheckOutcome out;
  try {
    out.value = CheckState(s, formula_.root);
  } catch (const std::bad_alloc&) {
    graph_.Store().ReportMemoryExhausted();
    goOn_ = false;
  }
  out.memoryExhausted = graph_.MemoryExhausted();
  out.deadNodeMet = deadNodeMet_;
  out.completed = goOn_ && !out.memoryExhausted;
  return out;
}

bool ModelChecker::Poll() {
  // The callback is asked on every 4096th call only, while memory is tested each time. Once goOn_
  // is false, the calls of CheckState that are still open unwind without recording.
  if (++polls_ % 4096 == 0 && settings_.interrupted && settings_.interrupted()) goOn_ = false;
  if (graph_.MemoryExhausted()) goOn_ = false;
  return goOn_;
}

// Covers the results that Record has not reported: those of nodes without a label and those of
// states still undecided for the label.
void ModelChecker::TraceUnrecorded(StateNumber s, int32_t f, bool value) {
  if (!proofs_ || !proofs_->Tracing()) return;
  const int32_t label = formula_.Node(f).label;
  if (label < 0 || results_.Get(label, s) < 0) proofs_->SatResult(s, f, value);
}

bool ModelChecker::Record(StateNumber s, int32_t f, bool value) {
  // After a stop the values passed up are mere fillers and must not enter the table.
  if (!goOn_) return false;
  const int32_t label = formula_.Node(f).label;
  if (label < 0) return false;
  if (!results_.Record(label, s, value)) return false;
  if (proofs_) proofs_->SatResult(s, f, value);
  return true;
}

// Looks for a known result first, then evaluates propositional formulae directly, without
// recording them, and hands the rest to the operator's method. False can also mean that the check
// was stopped, so callers that draw conclusions from it must test goOn_.
bool ModelChecker::CheckState(StateNumber s, int32_t f) {
  if (!Poll()) return false;
  const FormulaNode& n = formula_.Node(f);
  if (n.label >= 0) {
    const int known = results_.Get(n.label, s);
    if (known >= 0) return known == 1;
  }
  if (n.propositional) return Propositional(s, f);
  if (proofs_) proofs_->SatQuery(s, f);
  // NextTau and HasTauSuccessor read transitionFormula_, and checking an operand can set it for a
  // nested operator. Without the restore, the outer operator would filter its remaining arcs by
  // the inner formula.
  const int32_t saved = transitionFormula_;
  transitionFormula_ = IsTemporal(n.kind) ? n.transitionFormula : NoFormulaNode;
  bool result = false;
  if (!IsTemporal(n.kind))
    result = Boolean(s, f);
  else if (n.kind == FormulaKind::EX || n.kind == FormulaKind::AX)
    result = NextStep(s, f);
  else
    result = Temporal(s, f);
  transitionFormula_ = saved;
  if (!goOn_) return false;
  Record(s, f, result);
  return result;
}

bool ModelChecker::Boolean(StateNumber s, int32_t f) {
  const FormulaNode& n = formula_.Node(f);
  switch (n.kind) {
    case FormulaKind::Not:
      // After a stop this turns the filler false into true, which does no harm because CheckState
      // tests goOn_ before it records or returns the result.
      return !CheckState(s, n.left);
    case FormulaKind::And:
      return CheckState(s, n.left) && CheckState(s, n.right);
    case FormulaKind::Or:
      return CheckState(s, n.left) || CheckState(s, n.right);
    case FormulaKind::Impl:
      return !CheckState(s, n.left) || CheckState(s, n.right);
    case FormulaKind::Equiv: {
      const bool left = CheckState(s, n.left);
      return left == CheckState(s, n.right);
    }
    default:
      return Propositional(s, f);
  }
}

// ---------------------------------------------------------------- propositions

uint64_t ModelChecker::Value(StateNumber s, int32_t f) {
  const FormulaNode& n = formula_.Node(f);
  switch (n.kind) {
    case FormulaKind::Number:
      return n.low;
    case FormulaKind::PlaceRef: {
      const uint32_t index = placeIndex_[static_cast<std::size_t>(f)];
      if (n.flag) return graph_.Store().TokenCount(graph_.Store().MarkingOf(s), index);
      const std::span<const uint32_t> clocks = graph_.Clocks(s);
      // A place beyond the end of the clock vector reads as 0.
      return index < clocks.size() ? clocks[index] : 0;
    }
    case FormulaKind::Sum:
      // Sums are cut to 32 bits, so 4294967295 + 1 gives 0, although the result type is wider.
      return static_cast<uint32_t>(Value(s, n.left) + Value(s, n.right));
    default:
      // Value and Propositional pass the kinds they do not list to each other. A new kind needs a
      // case in one of them, or the two would call each other without end.
      return Propositional(s, f) ? 1 : 0;
  }
}

bool ModelChecker::Compare(StateNumber s, int32_t f) {
  const FormulaNode& n = formula_.Node(f);
  const FormulaNode& left = formula_.Node(n.left);
  uint64_t a = 0;
  // A chain is nested to the left: for 2 < 3 < 5 the inner 2 < 3 must hold, and then its right
  // operand 3, not its truth value, is compared with 5.
  if (left.kind == FormulaKind::Compare) {
    if (!Compare(s, n.left)) return false;
    a = Value(s, left.right);
  } else {
    a = Value(s, n.left);
  }
  const uint64_t b = Value(s, n.right);
  switch (n.op) {
    case CompareOp::Less:
      return a < b;
    case CompareOp::Greater:
      return a > b;
    case CompareOp::Equal:
      return a == b;
    case CompareOp::Unequal:
      return a != b;
    case CompareOp::LessEqual:
      return a <= b;
    default:
      return a >= b;
  }
}

// Works on the state alone: it neither polls, records nor writes proofs, so all nodes below f must
// be propositional too.
bool ModelChecker::Propositional(StateNumber s, int32_t f) {
  const FormulaNode& n = formula_.Node(f);
  switch (n.kind) {
    case FormulaKind::Constant:
      return n.flag;
    case FormulaKind::Not:
      return !Propositional(s, n.left);
    case FormulaKind::And:
      return Propositional(s, n.left) && Propositional(s, n.right);
    case FormulaKind::Or:
      return Propositional(s, n.left) || Propositional(s, n.right);
    case FormulaKind::Impl:
      return !Propositional(s, n.left) || Propositional(s, n.right);
    case FormulaKind::Equiv:
      return Propositional(s, n.left) == Propositional(s, n.right);
    case FormulaKind::PredicateRef: {
      uint32_t number = 0;
      const Predicate& p = formula_.predicates[n.resolved].predicate;
      return EvaluatePredicate(p, graph_.Marking(s), graph_.Clocks(s), number);
    }
    case FormulaKind::Compare:
      return Compare(s, f);
    default:
      return Value(s, f) != 0;
  }
}

// ---------------------------------------------------------------- tau successors

bool ModelChecker::TransitionNode(int32_t tf, std::span<const uint32_t> step) {
  const TransitionFormulaNode& n = formula_.TNode(tf);
  switch (n.kind) {
    case FormulaKind::Constant:
      return n.value;
    case FormulaKind::Not:
      return !TransitionNode(n.left, step);
    case FormulaKind::And:
      return TransitionNode(n.left, step) && TransitionNode(n.right, step);
    case FormulaKind::Or:
      return TransitionNode(n.left, step) || TransitionNode(n.right, step);
    case FormulaKind::Impl:
      return !TransitionNode(n.left, step) || TransitionNode(n.right, step);
    case FormulaKind::Equiv:
      return TransitionNode(n.left, step) == TransitionNode(n.right, step);
    default: {
      // A number beyond the table belongs to no labelled transition and so is in no step; one
      // inside the table without a label maps to UINT32_MAX and is not found either.
      if (n.resolved >= transitionIndex_.size()) return false;
      const uint32_t t = transitionIndex_[n.resolved];
      // The leaf holds when the transition is part of the step; the search needs the step's
      // indices in ascending order.
      return std::binary_search(step.begin(), step.end(), t);
    }
  }
}

bool ModelChecker::TransitionHolds(int32_t tf, uint32_t step) {
  // No transition formula means that every step is accepted. This must come first, as tf is used
  // as an index below.
  if (tf == NoFormulaNode) return true;
  std::vector<uint8_t>& known = stepValues_[static_cast<std::size_t>(tf)];
  // The value depends on the step alone, so it is kept for all states: 0 unknown, 1 false, 2 true.
  // Growing adds the old size as a reserve: step 10 with 8 entries gives 19.
  if (step >= known.size()) known.resize(std::size_t{step} + 1 + known.size(), 0);
  if (known[step] == 0) known[step] = TransitionNode(tf, steps_.StepTransitions(step)) ? 2 : 1;
  return known[step] == 2;
}

// Finds the next arc from cursor on whose step satisfies transitionFormula_, which CheckState must
// have set. The cursor is left behind that arc, so a repeated call goes on from there. The result
// 0 means either no further successor or a stop; goOn_ tells which.
StateNumber ModelChecker::NextTau(StateNumber s, ArcIndex& cursor, ArcIndex end, int32_t operand,
                                  ArcIndex& arc) {
  const bool tracing = proofs_ && proofs_->Tracing();
  for (; cursor < end; ++cursor) {
    const ArcIndex a = cursor;
    const StateNumber u = graph_.Target(s, a);
    if (u == 0) {
      goOn_ = false;
      return 0;
    }
    if (tracing) proofs_->Successor(s, a, u, operand);
    if (TransitionHolds(transitionFormula_, graph_.Store().ArcOf(a).step)) {
      arc = a;
      // The return skips the loop's own increment; without this one the next call would find the
      // same arc again.
      ++cursor;
      return u;
    }
    if (tracing) proofs_->Note(" is not a tau successor");
  }
  return 0;
}

// Stops at the first match and writes no trace. As in NextTau, a failed target clears goOn_, so
// false is conclusive only while goOn_ is set.
bool ModelChecker::HasTauSuccessor(StateNumber s) {
  ArcIndex cursor = graph_.Store().FirstArc(s);
  const ArcIndex end = cursor + graph_.Store().ArcCountOf(s);
  for (; cursor < end; ++cursor) {
    const StateNumber u = graph_.Target(s, cursor);
    if (u == 0) {
      goOn_ = false;
      return false;
    }
    if (TransitionHolds(transitionFormula_, graph_.Store().ArcOf(cursor).step)) return true;
  }
  return false;
}

// ---------------------------------------------------------------- EX, AX

bool ModelChecker::NextStep(StateNumber s, int32_t f) {
  const FormulaNode& n = formula_.Node(f);
  const bool universal = n.kind == FormulaKind::AX;
  const GraphStore& store = graph_.Store();
  const bool timed = Timed(f);
  // The delay belongs to s itself, so outside the interval both EX and AX are false, whatever the
  // successors are.
  if (timed && (store.StateDelay(s) < n.low || store.StateDelay(s) > n.high)) {
    if (proofs_) proofs_->Note(" out of time ");
    return false;
  }
  ArcIndex cursor = store.FirstArc(s);
  const ArcIndex end = cursor + store.ArcCountOf(s);
  ArcIndex arc = 0;
  bool any = false;
  for (StateNumber u = NextTau(s, cursor, end, n.left, arc); u != 0;
       u = NextTau(s, cursor, end, n.left, arc)) {
    any = true;
    const bool holds = CheckState(u, n.left);
    if (!goOn_) return false;
    // One test serves both operators: EX ends with true at the first successor that holds, AX with
    // false at the first that does not. That successor is also the one given to the proof.
    if (holds != universal) {
      if (proofs_) proofs_->StepProof(s, u, arc, f);
      return holds;
    }
  }
  if (!goOn_) return false;
  // All tau successors were examined and none decided, so AX is true and EX is false.
  if (any) return universal;
  if (proofs_ && proofs_->Tracing()) proofs_->Successor(s, 0, 0, n.left);
  // Without the total setting, a state with no tau successor ends the whole check instead of
  // getting a value.
  if (!settings_.total) {
    deadNodeMet_ = true;
    goOn_ = false;
    return false;
  }
  // A state without arcs is treated as its own successor by step 0, whereas one that has arcs, all
  // rejected by the transition formula, gets no such loop.
  const bool noArcs = store.ArcCountOf(s) == 0;
  const bool emptyStep = TransitionHolds(n.transitionFormula, 0);
  bool result = false;
  if (!universal) {
    result = noArcs && emptyStep && CheckState(s, n.left);
    if (result && proofs_) proofs_->StepProof(s, s, 0, f);
  } else if (timed) {
    // With an interval, step 0 must satisfy the transition formula for AX to hold in a state
    // without arcs; in the untimed case below, a step 0 that fails it makes AX true.
    result = !noArcs || (emptyStep && CheckState(s, n.left));
    if (!result && proofs_) proofs_->StepProof(s, s, 0, f);
  } else {
    result = !noArcs || !emptyStep || CheckState(s, n.left);
    if (!result && proofs_) proofs_->StepProof(s, s, 0, f);
  }
  return result;
}

bool ModelChecker::Timed(int32_t f) const {
  const FormulaNode& n = formula_.Node(f);
  // The interval from 0 to IntervalInfinite restricts nothing, so such formulae take the untimed
  // way even in a timed graph.
  return graph_.Store().Timed() && (n.low != 0 || n.high != IntervalInfinite);
}

bool ModelChecker::Temporal(StateNumber s, int32_t f) {
  if (Timed(f)) return TimedSearch(*this, s, f).Run();
  PathSearch search(*this, s, f);
  return search.Run();
}

}  // namespace tirm
