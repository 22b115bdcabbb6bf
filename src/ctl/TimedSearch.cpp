// The timed path searches of the model checker.
#include "ctl/TimedSearch.h"

#include <algorithm>

namespace tirm {

namespace {
using K = FormulaKind;

// Bit s is bit s & 63 of word s >> 6, so state 130 is bit 2 of word 2. The vector grows to at
// least twice its length with zeroed words, which keeps growth rare while state numbers rise.
void SetBit(std::vector<uint64_t>& bits, StateNumber s, bool on) {
  const std::size_t w = s >> 6;
  if (w >= bits.size()) bits.resize(std::max<std::size_t>(w + 1, bits.size() * 2), 0);
  const uint64_t bit = uint64_t{1} << (s & 63u);
  bits[w] = on ? bits[w] | bit : bits[w] & ~bit;
}
// A state beyond the end of the vector reads as not set, so testing never makes it grow.
bool TestBit(const std::vector<uint64_t>& bits, StateNumber s) {
  const std::size_t w = s >> 6;
  return w < bits.size() && ((bits[w] >> (s & 63u)) & 1u);
}
// PathEntry holds 32-bit times; a larger sum is cut to the largest value there, while times_ keeps
// the exact one for the search itself.
uint32_t Clamp(uint64_t t) {
  return t > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(t);
}
}  // namespace

// onPath_ refers to a bit set of the checker, chosen by the label of the formula and not owned
// here. Searches with the same label share it, so each has to leave it as it found it.
TimedSearch::TimedSearch(ModelChecker& checker, StateNumber s, int32_t f)
    : mc_(checker),
      n_(checker.formula_.Node(f)),
      f_(f),
      s_(s),
      onPath_(checker.onPath_[static_cast<std::size_t>(n_.label)]) {}

// Run can return in the middle of a path. The bits of the entries still on path_ and of the start
// state are cleared here, or a later search would take these states for its own path.
TimedSearch::~TimedSearch() {
  for (const PathEntry& e : path_) SetBit(onPath_, e.to, false);
  SetBit(onPath_, s_, false);
}

bool TimedSearch::Universal() const {
  return n_.kind == K::AF || n_.kind == K::AU;
}
int32_t TimedSearch::Goal() const {
  return n_.kind == K::EF || n_.kind == K::AF ? n_.left : n_.right;
}

void TimedSearch::Note(const char* note) {
  if (mc_.proofs_) mc_.proofs_->Note(note);
}

void TimedSearch::WritePath(StateNumber u, ArcIndex arc, bool infinite, bool value) {
  if (!mc_.proofs_) return;
  mc_.TraceUnrecorded(u, f_, value);
  mc_.proofs_->Path(path_, c_, u, arc, infinite, value, f_);
}

StateNumber TimedSearch::Next(ArcIndex& arc) {
  return mc_.NextTau(c_, cursor_, end_, n_.left, arc);
}

// The entry gets the time at which u is reached; only then is the delay of u added. With time_ 3
// and a delay of 2, the entry holds 3, the successors of u are reached at 5, and Pop goes back to
// 3.
void TimedSearch::Push(StateNumber u, ArcIndex arc) {
  path_.push_back({c_, u, arc, Clamp(time_)});
  times_.push_back(time_);
  c_ = u;
  const GraphStore& store = mc_.graph_.Store();
  cursor_ = store.FirstArc(u);
  end_ = cursor_ + store.ArcCountOf(u);
  time_ += mc_.graph_.Delay(u);
  SetBit(onPath_, u, true);
}

// The search resumes in the previous state just behind the arc that led to the popped one, so no
// arc is taken twice.
void TimedSearch::Pop() {
  const PathEntry e = path_.back();
  path_.pop_back();
  time_ = times_.back();
  times_.pop_back();
  SetBit(onPath_, e.to, false);
  c_ = e.from;
  const GraphStore& store = mc_.graph_.Store();
  cursor_ = e.arc + 1;
  end_ = store.FirstArc(c_) + store.ArcCountOf(c_);
}

// The start actions; decided tells whether they gave the result.
bool TimedSearch::Start(bool& decided) {
  decided = true;
  const bool until = n_.kind == K::EU || n_.kind == K::AU;
  // A path stops at its first goal state. If the start state is one, time 0 decides: true when the
  // interval begins at 0, otherwise false, without looking at successors.
  if (mc_.CheckState(s_, Goal())) {
    if (n_.low == 0) return true;
    Note(" too early ");
    return false;
  }
  if (until && !mc_.CheckState(s_, n_.left)) {
    if (n_.kind == K::AU && mc_.proofs_) mc_.proofs_->StateProof(s_, f_, true);
    return false;
  }
  decided = false;
  return false;
}

bool TimedSearch::Run() {
  bool decided = false;
  const bool started = Start(decided);
  if (decided || !mc_.goOn_) return mc_.goOn_ && started;
  const GraphStore& store = mc_.graph_.Store();
  c_ = s_;
  cursor_ = store.FirstArc(s_);
  end_ = cursor_ + store.ArcCountOf(s_);
  time_ = mc_.graph_.Delay(s_);
  SetBit(onPath_, s_, true);
  ArcIndex arc = 0;
  StateNumber u = Next(arc);
  if (!mc_.goOn_) return false;
  // No successor at all gives false, for the universal operators too. Unless settings_.total is
  // set, this also stops the checker as a dead node.
  if (u == 0) {
    if (Universal() && mc_.proofs_) mc_.proofs_->StateProof(s_, f_, false);
    if (!mc_.settings_.total) {
      mc_.deadNodeMet_ = true;
      mc_.Abort();
    }
    return false;
  }
  // The delay of the start state is the time at which all its direct successors are reached, so
  // one test covers them: delay 5 with upper bound 3 gives false.
  if (time_ > n_.high) {
    Note(" too late ");
    return false;
  }
  // A depth-first search without recursion: u is the successor of c_ to examine next, and path_
  // serves as the stack.
  for (;;) {
    if (!mc_.goOn_) return false;
    if (u == 0) {
      // With the start state exhausted, no counterexample was found for AF and AU, and no witness
      // for EF and EU.
      if (path_.empty()) return Universal();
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
    ArcIndex next = 0;
    const StateNumber v = Next(next);
    if (!mc_.goOn_) return false;
    if (v != 0) {
      u = v;
      arc = next;
      continue;
    }
    if (!mc_.settings_.total) {
      mc_.deadNodeMet_ = true;
      mc_.Abort();
      return false;
    }
    if (Universal()) {
      // The path is written as leading from c_ to u, so the terminal state is popped first and
      // handed over as u. Its arc has to be read before Pop removes the entry.
      const StateNumber terminal = c_;
      const ArcIndex in = path_.back().arc;
      Pop();
      WritePath(terminal, in, true, false);
      return false;
    }
    Pop();  // a terminal state counts as exhausted
    u = Next(arc);
  }
}

// Skip means that u needs no further search: a useless branch for EF and EU, a fulfilled one for
// AF and AU. True therefore comes only from the existential half, False only from the universal
// one.
TimedSearch::Step TimedSearch::Visit(StateNumber u, ArcIndex arc) {
  const uint64_t t = time_;
  const bool onPath = TestBit(onPath_, u);
  if (!Universal()) {
    if (onPath) {
      Note(" is on path");
      return Step::Skip;
    }
    if (t > n_.high) {
      Note(" too late");
      return Step::Skip;
    }
    if (mc_.CheckState(u, Goal())) {
      if (t >= n_.low) {
        WritePath(u, arc, false, true);
        return Step::True;
      }
      Note(" too early ");
      return Step::Skip;
    }
    if (n_.kind == K::EU && !mc_.CheckState(u, n_.left)) return Step::Skip;
    return Step::Descend;
  }
  const bool until = n_.kind == K::AU;
  // AF tests the time before the loop, AU the loop before the time. Both give False, but a late
  // state already on the path is written as a finite path for AF and as an infinite one for AU.
  if (!until && t > n_.high) {
    Note(" too late");
    WritePath(u, arc, false, false);
    return Step::False;
  }
  if (onPath) {
    Note(" is on path");
    WritePath(u, arc, true, false);
    return Step::False;
  }
  if (until && t > n_.high) {
    Note(" too late ");
    WritePath(u, arc, false, false);
    return Step::False;
  }
  // The goal is tested before the left operand, which need not hold in the goal state. For the
  // interval 2 to 5, a goal reached at 3 fulfils this branch, one reached at 1 refutes the
  // formula.
  if (mc_.CheckState(u, Goal())) {
    if (t >= n_.low) return Step::Skip;
    Note(" too early ");
    WritePath(u, arc, false, false);
    return Step::False;
  }
  if (until && !mc_.CheckState(u, n_.left)) {
    WritePath(u, arc, false, false);
    return Step::False;
  }
  return Step::Descend;
}

}  // namespace tirm
