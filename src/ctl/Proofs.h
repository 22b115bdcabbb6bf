#pragma once
// Proofs of the model checker: witnesses of existential subformulae,
// counterexamples of universal ones, and on request the full trace of every
// evaluation and every successor examined, to the current output.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "ctl/Formula.h"
#include "netio/Options.h"
#include "statespace/StateStore.h"

namespace tirm {

class Dialogue;
class StepStore;

using ProofOptions = ModelCheckingOptions;

// One entry of a search path: the arc from one state to the next and the
// time at which the next is reached.
struct PathEntry {
  StateNumber from = 0;
  StateNumber to = 0;
  ArcIndex arc = 0;
  uint32_t time = 0;
};

class ProofWriter {
 public:
  ProofWriter(Dialogue& dlg, const Formula& formula, const GraphStore& store,
              const StepStore& steps, const ProofOptions& options);

  bool Tracing() const { return options_.trace; }
  // Paths of subformulae are written too.
  bool SubformulaPaths() const { return options_.paths && !options_.topLevelOnly; }
  // Paths are written for formula f.
  bool PathsFor(int32_t f) const;

  void SatQuery(StateNumber s, int32_t f);
  void SatResult(StateNumber s, int32_t f, bool value);
  // A successor line: the arc of state s (0: none) and its target.
  void Successor(StateNumber s, ArcIndex arc, StateNumber target, int32_t operand);
  void Note(std::string_view note);

  // The path of a search: the entries, the last arc from c to u, and u.
  void Path(std::span<const PathEntry> path, StateNumber c, StateNumber u, ArcIndex arc,
            bool infinite, bool value, int32_t f);
  // The one-arc proof of EX and AX (arc 0: the self loop of s).
  void StepProof(StateNumber s, StateNumber u, ArcIndex arc, int32_t f);
  void StateProof(StateNumber s, int32_t f, bool single);

 private:
  // The kind word is left out for EX and AX unless oneArc is set.
  void Heading(int32_t f, std::string_view shape, bool oneArc = false);
  void NewLine(uint32_t dots);
  void WriteText(std::string_view text);
  std::string StepLabel(ArcIndex arc, uint32_t time) const;
  void SelfLoop(StateNumber u);

  Dialogue& dlg_;
  const Formula& formula_;
  const GraphStore& store_;
  const StepStore& steps_;
  ProofOptions options_;
};

}  // namespace tirm
