// The path searches of the model checker.
#include "ctl/PathSearch.h"

#include <algorithm>

namespace tirm {

namespace {
using K = FormulaKind;
}

// Sets or clears the bit of s, growing the vector with zeros when s lies beyond its end; doubling
// keeps the growth cheap while higher state numbers turn up. State 130 uses bit 2 of word 2.
void PathSearch::Set(std::vector<uint64_t>& bits, StateNumber s, bool on) {
  const std::size_t w = s >> 6;
  if (w >= bits.size()) bits.resize(std::max<std::size_t>(w + 1, bits.size() * 2), 0);
  const uint64_t bit = uint64_t{1} << (s & 63u);
  bits[w] = on ? bits[w] | bit : bits[w] & ~bit;
}

PathSearch::PathSearch(ModelChecker& checker, StateNumber s, int32_t f)
    : mc_(checker),
      n_(checker.formula_.Node(f)),
      f_(f),
      kind_(n_.kind),
      s_(s),
      visited_(checker.visited_[static_cast<std::size_t>(n_.label)]),
      onPath_(checker.onPath_[static_cast<std::size_t>(n_.label)]) {}

// The bit sets belong to the checker and are shared by successive searches of the same label, so a
// search must leave them empty. Only the bits of touched states are cleared, which avoids a sweep
// over the whole graph; the path may still hold entries after an abort or a witness.
PathSearch::~PathSearch() {
  for (StateNumber v : visitedList_) Set(visited_, v, false);
  for (const PathEntry& e : path_) Set(onPath_, e.to, false);
  Set(onPath_, s_, false);
}

bool PathSearch::Holds(StateNumber s, int32_t g) {
  return mc_.CheckState(s, g);
}

void PathSearch::Note(const char* note) {
  if (mc_.proofs_) mc_.proofs_->Note(note);
}

void PathSearch::WritePath(StateNumber u, ArcIndex arc, bool infinite, bool value) {
  if (!mc_.proofs_) return;
  mc_.TraceUnrecorded(u, f_, value);
  mc_.proofs_->Path(path_, c_, u, arc, infinite, value, f_);
}

void PathSearch::WriteState(bool single) {
  if (mc_.proofs_) mc_.proofs_->StateProof(s_, f_, single);
}

StateNumber PathSearch::Next(ArcIndex& arc) {
  return mc_.NextTau(c_, cursor_, end_, n_.left, arc);
}

// Makes u the current state. The entry keeps the arc it was reached by, from which Pop finds the
// place to resume. For A[ B ] the new state's low starts at its own position, meaning that nothing
// below it has looped back further up.
void PathSearch::Push(StateNumber u, ArcIndex arc) {
  path_.push_back({c_, u, arc, time_});
  c_ = u;
  const GraphStore& store = mc_.graph_.Store();
  cursor_ = store.FirstArc(u);
  end_ = cursor_ + store.ArcCountOf(u);
  Set(onPath_, u, true);
  if (kind_ == K::AB) low_.push_back(static_cast<uint32_t>(path_.size()));
}

// Returns to the predecessor and resumes behind the arc that led down. Positions above the new top
// may be filled by other states later, so gFree_ falls back to at most path_.size() + 1. The low
// of the removed state is merged into its predecessor, as a loop from the subtree concerns both.
void PathSearch::Pop() {
  const PathEntry e = path_.back();
  path_.pop_back();
  Set(onPath_, e.to, false);
  c_ = e.from;
  const GraphStore& store = mc_.graph_.Store();
  cursor_ = e.arc + 1;
  end_ = store.FirstArc(c_) + store.ArcCountOf(c_);
  time_ = e.time;
  gFree_ = std::min(gFree_, path_.size() + 1);
  if (kind_ == K::AB) {
    const uint32_t low = low_.back();
    low_.pop_back();
    low_.back() = std::min(low_.back(), low);
  }
}

// Gives the value to every state on the path and empties it. The start state is not among the
// entries; its result is what the search returns. A proof needs the stack, so WritePath has to
// come before this call.
void PathSearch::Mark(bool value) {
  while (!path_.empty()) {
    mc_.Record(path_.back().to, f_, value);
    Pop();
  }
}

void PathSearch::KeepVisited(bool value) {
  for (StateNumber v : visitedList_) mc_.Record(v, f_, value);
}

bool PathSearch::Run() {
  const bool result = RunSearch();
  // After an abort the result means nothing and must not spread to other states.
  if (!mc_.goOn_ || mc_.exact_) return result;
  // Outside traces and subformula proofs every state the search has shown
  // to be decided is remembered: the states of an EF or EU witness path,
  // and every state visited by a failing EF or EU or a successful AG.
  const bool existential = kind_ == K::EF || kind_ == K::EU;
  // The searches of EF and EU leave their path standing on success, so it can be recorded here;
  // the other kinds mark theirs during the search.
  if (existential && result) Mark(true);
  if ((existential && !result) || (kind_ == K::AG && result)) KeepVisited(result);
  return result;
}

// The start actions; decided tells whether they gave the result.
bool PathSearch::Start(bool& decided) {
  // Holds for every early return below; only falling out of the switch resets it.
  decided = true;
  const ModelChecker& mc = mc_;
  if ((kind_ == K::EF || kind_ == K::AG) && !mc.graph_.OnDemand()) {
    const int32_t label = mc.formula_.Node(n_.left).label;
    const uint32_t states = mc.graph_.StateCount();
    // With the whole graph built and the operand decided in every state, the count of true states
    // can settle EF and AG without a search: no true state refutes EF everywhere, and no false
    // state proves AG everywhere.
    if (label >= 0 && mc.results_.Decided(label) == states) {
      const uint32_t trues = mc.results_.TrueCount(label);
      if (kind_ == K::EF && trues == 0) return false;
      if (kind_ == K::AG && trues == states) return true;
    }
  }
  switch (kind_) {
    case K::EF:
      if (Holds(s_, n_.left)) {
        WriteState(true);
        return true;
      }
      break;
    case K::EG:
      if (!Holds(s_, n_.left)) return false;
      break;
    case K::EU:
      // The right operand comes first, since a state satisfying it fulfils the until whether or
      // not the left one holds.
      if (Holds(s_, n_.right)) {
        WriteState(true);
        return true;
      }
      if (!Holds(s_, n_.left)) return false;
      break;
    case K::EB:
      if (Holds(s_, n_.right)) return false;
      break;
    case K::AF:
      if (Holds(s_, n_.left)) return true;
      break;
    case K::AG:
      if (!Holds(s_, n_.left)) {
        WriteState(true);
        return false;
      }
      break;
    case K::AU:
      if (Holds(s_, n_.right)) return true;
      if (!Holds(s_, n_.left)) {
        WriteState(true);
        return false;
      }
      break;
    case K::AB:
      if (Holds(s_, n_.right)) {
        WriteState(true);
        return false;
      }
      break;
    default:
      break;
  }
  decided = false;
  return false;
}

// The start state has no tau successor (the total option is on).
bool PathSearch::NoSuccessor() {
  switch (kind_) {
    case K::EG:
      WriteState(false);
      return true;
    case K::EB:
      WriteState(true);
      return true;
    case K::AF:
    case K::AU:
      return false;
    case K::AG:
    case K::AB:
      return true;
    default:
      return false;
  }
}

// Drives the depth-first search: Next delivers a successor, Visit judges it, Push descends into
// it, and Pop returns once the arcs of a state are used up. The search ends with a deciding
// successor or when the start state itself is exhausted.
bool PathSearch::RunSearch() {
  bool decided = false;
  const bool started = Start(decided);
  if (decided || !mc_.goOn_) return mc_.goOn_ && started;
  const GraphStore& store = mc_.graph_.Store();
  c_ = s_;
  cursor_ = store.FirstArc(s_);
  end_ = cursor_ + store.ArcCountOf(s_);
  time_ = 0;
  Set(onPath_, s_, true);
  if (kind_ == K::AB) low_.push_back(0);
  ArcIndex arc = 0;
  StateNumber u = Next(arc);
  // Tested before u is looked at, so that an interrupted search is not taken for a state without
  // successors.
  if (!mc_.goOn_) return false;
  if (u == 0) {
    if (mc_.proofs_ && mc_.proofs_->Tracing()) mc_.proofs_->Successor(s_, 0, 0, n_.left);
    // AF and A[ U ] show their self loop even when the check stops here.
    if (kind_ == K::AF || kind_ == K::AU) WriteState(false);
    // Without the total option a dead state makes the check meaningless: it is noted and the check
    // aborted, and the false returned here is no answer.
    if (!mc_.settings_.total) {
      mc_.deadNodeMet_ = true;
      mc_.Abort();
      return false;
    }
    return NoSuccessor();
  }
  for (;;) {
    if (!mc_.goOn_) return false;
    if (u == 0) {
      // A state comes here only after its last arc; Exhausted needs c_ and its low as they are,
      // hence the call before Pop.
      Exhausted();
      if (path_.empty()) return EmptyResult();
      Pop();
      u = Next(arc);
      continue;
    }
    const Step step = Visit(u, arc);
    if (!mc_.goOn_) return false;
    if (step == Step::True || step == Step::False) return step == Step::True;
    if (step == Step::Skip) {
      u = Next(arc);
      continue;
    }
    Push(u, arc);
    // The first successor of the new state is fetched at once to tell a dead end, which goes to
    // Terminal, from a state whose arcs merely run out later, which goes to Exhausted.
    ArcIndex next = 0;
    const StateNumber v = Next(next);
    if (!mc_.goOn_) return false;
    if (v != 0) {
      u = v;
      arc = next;
      continue;
    }
    if (mc_.proofs_ && mc_.proofs_->Tracing()) mc_.proofs_->Successor(c_, 0, 0, n_.left);
    if (!mc_.settings_.total) {
      mc_.deadNodeMet_ = true;
      mc_.Abort();
      return false;
    }
    const Step end = Terminal();
    if (end == Step::True || end == Step::False) return end == Step::True;
    // Terminal has popped the dead state, so this continues with the next arc of its predecessor.
    u = Next(arc);
  }
}

PathSearch::Step PathSearch::Visit(StateNumber u, ArcIndex arc) {
  const bool onPath = Test(onPath_, u);
  const int recorded = onPath ? -1 : mc_.results_.Get(n_.label, u);
  switch (kind_) {
    case K::EF:
    case K::EU:
      if (onPath) {
        Note(" is on path");
        return Step::Skip;
      }
      if (recorded == 1) {
        WritePath(u, arc, false, true);
        return Step::True;
      }
      if (recorded == 0) return Step::Skip;
      // Visited and no longer on the path means that the subtree was searched to its end without
      // finding a witness; a second search would find none either.
      if (Test(visited_, u)) {
        Note(" visited");
        return Step::Skip;
      }
      if (Holds(u, kind_ == K::EF ? n_.left : n_.right)) {
        mc_.Record(u, f_, true);
        WritePath(u, arc, false, true);
        return Step::True;
      }
      // The right operand has just failed, so without the left one u cannot satisfy the until.
      if (kind_ == K::EU && !Holds(u, n_.left)) {
        mc_.Record(u, f_, false);
        return Step::Skip;
      }
      Set(visited_, u, true);
      visitedList_.push_back(u);
      return Step::Descend;
    case K::EG:
      // All states on the path satisfy the operand, so closing a loop gives an infinite witness.
      // EG needs no visited set, because exhausted states are recorded as false and skipped by
      // that.
      if (onPath) {
        Note(" is on path");
        mc_.Record(u, f_, true);
        WritePath(u, arc, true, true);
        Mark(true);
        return Step::True;
      }
      if (recorded == 1) {
        WritePath(u, arc, false, true);
        Mark(true);
        return Step::True;
      }
      if (recorded == 0) return Step::Skip;
      if (Holds(u, n_.left)) return Step::Descend;
      mc_.Record(u, f_, false);
      return Step::Skip;
    case K::EB:
      if (onPath) {
        Note(" is on path");
        WritePath(u, arc, false, true);
        Mark(true);
        return Step::True;
      }
      if (recorded == 1) {
        WritePath(u, arc, false, true);
        Mark(true);
        return Step::True;
      }
      // A failing successor does not end the matter: a state satisfying g at or before c_ still
      // makes the path a witness.
      if (recorded == 0) return BeforeTestE();
      if (!Holds(u, n_.right)) return Step::Descend;
      mc_.Record(u, f_, false);
      return BeforeTestE();
    case K::AF:
      // No state on the path satisfies the operand, so the loop is a way to avoid it forever.
      if (onPath) {
        Note(" is on path");
        mc_.Record(u, f_, false);
        WritePath(u, arc, true, false);
        Mark(false);
        return Step::False;
      }
      if (recorded == 1) return Step::Skip;
      if (recorded == 0) {
        WritePath(u, arc, true, false);
        Mark(false);
        return Step::False;
      }
      if (Holds(u, n_.left)) {
        mc_.Record(u, f_, true);
        return Step::Skip;
      }
      return Step::Descend;
    case K::AG:
      if (onPath) {
        Note(" is on path");
        return Step::Skip;
      }
      if (recorded == 1) return Step::Skip;
      if (recorded == 0) {
        WritePath(u, arc, false, false);
        Mark(false);
        return Step::False;
      }
      if (Test(visited_, u)) {
        Note(" visited");
        return Step::Skip;
      }
      if (Holds(u, n_.left)) {
        // The operand holds in u, but the result for u stays open until the search ends; Run
        // records the visited states only if the whole AG succeeds.
        Set(visited_, u, true);
        visitedList_.push_back(u);
        return Step::Descend;
      }
      mc_.Record(u, f_, false);
      WritePath(u, arc, false, false);
      Mark(false);
      return Step::False;
    case K::AU:
      if (onPath) {
        Note(" is on path");
        mc_.Record(u, f_, false);
        WritePath(u, arc, true, false);
        Mark(false);
        return Step::False;
      }
      if (recorded == 1) return Step::Skip;
      if (recorded == 0) {
        WritePath(u, arc, false, false);
        Mark(false);
        return Step::False;
      }
      if (Holds(u, n_.right)) {
        mc_.Record(u, f_, true);
        return Step::Skip;
      }
      if (!Holds(u, n_.left)) {
        mc_.Record(u, f_, false);
        WritePath(u, arc, false, false);
        Mark(false);
        return Step::False;
      }
      return Step::Descend;
    case K::AB:
      if (onPath) {
        Note(" is on path");
        // The subtree depends on a state still on the path: the states below
        // it are not taken as satisfying the formula when exhausted.
        std::size_t position = path_.size();
        while (position > 0 && At(position) != u) --position;
        // With start s5 and path s7, s9, an arc from s9 back to s7 finds position 1 and lowers the
        // low of s9 from 2 to 1.
        low_.back() = std::min(low_.back(), static_cast<uint32_t>(position));
        return Step::Skip;
      }
      if (recorded == 1) return Step::Skip;
      if (recorded == 0) return BeforeTestA(u, arc);
      if (!Holds(u, n_.right)) return Step::Descend;
      mc_.Record(u, f_, false);
      return BeforeTestA(u, arc);
    default:
      return Step::Skip;
  }
}

// u, just pushed, has no tau successor (the total option is on).
PathSearch::Step PathSearch::Terminal() {
  const StateNumber u = c_;
  // Saved before Pop removes the entry. Popping first makes c_ the predecessor again, so that
  // WritePath shows the path up to it and then the arc to u.
  const ArcIndex arc = path_.back().arc;
  switch (kind_) {
    case K::EF:
      mc_.Record(u, f_, false);
      Pop();
      return Step::Skip;
    case K::EG:
      Pop();
      mc_.Record(u, f_, true);
      WritePath(u, arc, true, true);
      Mark(true);
      return Step::True;
    case K::EU:
      Pop();
      mc_.Record(u, f_, false);
      return Step::Skip;
    case K::EB:
      Pop();
      WritePath(u, arc, false, true);
      Mark(true);
      return Step::True;
    case K::AF:
      Pop();
      mc_.Record(u, f_, false);
      WritePath(u, arc, true, false);
      Mark(false);
      return Step::False;
    case K::AG:
    case K::AB:
      mc_.Record(u, f_, true);
      Pop();
      return Step::Skip;
    case K::AU:
      Pop();
      WritePath(u, arc, true, false);
      Mark(false);
      return Step::False;
    default:
      Pop();
      return Step::Skip;
  }
}

// Kinds that end at the first loop can record an exhausted state, since its result rests on no
// open state. EF, EU and AG skip states on the path and so leave the exhausted state undecided
// here.
void PathSearch::Exhausted() {
  switch (kind_) {
    case K::EG:
    case K::EB:
      mc_.Record(c_, f_, false);
      break;
    case K::AF:
    case K::AU:
      mc_.Record(c_, f_, true);
      break;
    case K::AB:
      // A low equal to the state's own position means no dependence on states above. At position 2
      // with low 1 nothing is recorded, while the state at position 1 with low 1 becomes true.
      if (low_.back() >= path_.size()) mc_.Record(c_, f_, true);
      break;
    default:
      break;
  }
}

// The start state is exhausted: no counterexample proves the A operators, no witness refutes the E
// operators.
bool PathSearch::EmptyResult() const {
  return kind_ == K::AF || kind_ == K::AG || kind_ == K::AU || kind_ == K::AB;
}

// E[g B h]: u satisfies h or is known not to satisfy the formula; a state
// satisfying g on the path makes the path a witness.
PathSearch::Step PathSearch::BeforeTestE() {
  // Runs from the newest position down to gFree_; with three entries and gFree_ 2 it tests
  // positions 3 and 2. Lower positions were tested by earlier calls.
  for (std::size_t p = path_.size() + 1; p-- > gFree_;) {
    const bool g = Holds(At(p), n_.left);
    if (!mc_.goOn_) return Step::False;
    if (!g) continue;
    while (path_.size() > p) Pop();
    // Only states up to the one satisfying g are marked; those after it were popped without a
    // result.
    Mark(true);
    return Step::True;
  }
  gFree_ = path_.size() + 1;
  return Step::Skip;
}

// A[g B h]: without a state satisfying g on the path, the path and the arc
// to u are a counterexample; otherwise the states after the newest such
// state do not satisfy the formula.
PathSearch::Step PathSearch::BeforeTestA(StateNumber u, ArcIndex arc) {
  for (std::size_t p = path_.size() + 1; p-- > gFree_;) {
    const bool g = Holds(At(p), n_.left);
    if (!mc_.goOn_) return Step::False;
    if (!g) continue;
    // These states reach u with no g on the way, so they fail. The state at p becomes current
    // again, and the search goes on with its next arc.
    while (path_.size() > p) {
      mc_.Record(c_, f_, false);
      Pop();
    }
    return Step::Skip;
  }
  gFree_ = path_.size() + 1;
  WritePath(u, arc, false, false);
  Mark(false);
  return Step::False;
}

}  // namespace tirm
