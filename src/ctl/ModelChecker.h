#pragma once
// The model checker: decides whether a state of the graph satisfies a
// formula, locally and on demand. Subformulae are decided only at the states
// a search reaches; every decided (state, subformula) pair is remembered in
// two bits; each temporal operator is a depth-first search with an explicit
// path stack and loop detection, which also yields the witnesses and
// counterexamples of the proofs.

#include <cstdint>
#include <functional>
#include <vector>

#include "ctl/CheckGraph.h"
#include "ctl/Formula.h"
#include "ctl/Proofs.h"

namespace tirm {

class StepStore;

// The remembered results of one check: per label two bits per state
// (decided, true), and the counts of decided and true states.
class ResultTable {
 public:
  void Init(uint32_t labels);
  // -1 undecided, 0 false, 1 true.
  int Get(int32_t label, StateNumber s) const {
    const std::vector<uint64_t>& bits = bits_[static_cast<std::size_t>(label)];
    const std::size_t w = s >> 5;
    if (w >= bits.size()) return -1;
    const uint64_t v = bits[w] >> ((s & 31u) * 2);
    return (v & 1u) ? static_cast<int>((v >> 1) & 1u) : -1;
  }
  // False when a result was recorded already (it is then kept).
  bool Record(int32_t label, StateNumber s, bool value);
  uint32_t Decided(int32_t label) const { return decided_[static_cast<std::size_t>(label)]; }
  uint32_t TrueCount(int32_t label) const { return trues_[static_cast<std::size_t>(label)]; }

 private:
  std::vector<std::vector<uint64_t>> bits_;
  std::vector<uint32_t> decided_, trues_;
};

struct CheckSettings {
  bool total = true;  // a state without successors loops on itself
  // Polled now and then: the user asked to stop.
  std::function<bool()> interrupted;
};

struct CheckOutcome {
  bool value = false;
  bool completed = false;  // the check ran to its end
  bool deadNodeMet = false;
  bool memoryExhausted = false;
};

class ModelChecker {
 public:
  ModelChecker(const Formula& formula, CheckGraph& graph, const StepStore& steps,
               ProofWriter* proofs, CheckSettings settings);
  ~ModelChecker();

  // The check of the root at state s.
  CheckOutcome Check(StateNumber s);
  // The entry of every evaluation: whether s satisfies node f.
  bool CheckState(StateNumber s, int32_t f);

 private:
  friend class PathSearch;
  friend class TimedSearch;

  bool Propositional(StateNumber s, int32_t f);
  uint64_t Value(StateNumber s, int32_t f);
  bool Compare(StateNumber s, int32_t f);
  bool Boolean(StateNumber s, int32_t f);
  bool NextStep(StateNumber s, int32_t f);
  bool Temporal(StateNumber s, int32_t f);
  // A temporal node with an interval other than [0, oo] in a timed net.
  bool Timed(int32_t f) const;
  // The transition formula on a step; every reference is false for step 0.
  bool TransitionHolds(int32_t tf, uint32_t step);
  bool TransitionNode(int32_t tf, std::span<const uint32_t> step);
  // The first tau successor of s from arc index *cursor on (advanced
  // behind it); 0 when there is none. Under tracing every arc is written.
  StateNumber NextTau(StateNumber s, ArcIndex& cursor, ArcIndex end, int32_t operand,
                      ArcIndex& arc);
  bool HasTauSuccessor(StateNumber s);
  // The trace line of a result that ends a proof path, unless the result
  // was written when it was recorded.
  void TraceUnrecorded(StateNumber s, int32_t f, bool value);
  bool Record(StateNumber s, int32_t f, bool value);
  void Abort() { goOn_ = false; }
  bool Poll();

  const Formula& formula_;
  CheckGraph& graph_;
  const StepStore& steps_;
  ProofWriter* proofs_;
  CheckSettings settings_;
  ResultTable results_;
  int32_t transitionFormula_ = NoFormulaNode;
  bool goOn_ = true;
  bool deadNodeMet_ = false;
  bool exact_ = true;  // follow the searches exactly: traces and subformula proofs
  uint32_t polls_ = 0;
  // Per transition formula and step: 0 unknown, 1 false, 2 true.
  std::vector<std::vector<uint8_t>> stepValues_;
  std::vector<uint32_t> transitionIndex_;  // transition NodeNumber -> dense index
  std::vector<uint32_t> placeIndex_;       // per place reference node: dense place index
  // Per label: visited and on-path bits of its active search.
  std::vector<std::vector<uint64_t>> visited_, onPath_;
};

}  // namespace tirm
