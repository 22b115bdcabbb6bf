// Witnesses, counterexamples and traces of the model checker.
#include "ctl/Proofs.h"

#include "firing/StepStore.h"
#include "shell/Dialogue.h"

namespace tirm {

namespace {

std::string StateText(StateNumber s) {
  return "s" + std::to_string(s);
}

bool Existential(FormulaKind k) {
  return k == FormulaKind::EF || k == FormulaKind::EG || k == FormulaKind::EU ||
         k == FormulaKind::EB || k == FormulaKind::EX;
}

}  // namespace

ProofWriter::ProofWriter(Dialogue& dlg, const Formula& formula, const GraphStore& store,
                         const StepStore& steps, const ProofOptions& options)
    : dlg_(dlg), formula_(formula), store_(store), steps_(steps), options_(options) {}

// A trace shows the paths of all subformulae, overriding topLevelOnly. Without it paths must be
// asked for, and topLevelOnly then limits them to the node with label 0.
bool ProofWriter::PathsFor(int32_t f) const {
  if (!options_.paths && !options_.trace) return false;
  return options_.trace || !options_.topLevelOnly || formula_.Node(f).label == 0;
}

void ProofWriter::WriteText(std::string_view text) {
  for (char c : text) dlg_.OutChar(c);
}

void ProofWriter::NewLine(uint32_t dots) {
  dlg_.OutLn();
  for (uint32_t i = 0; i < dots; ++i) dlg_.OutChar('.');
}

void ProofWriter::SatQuery(StateNumber s, int32_t f) {
  if (!options_.trace) return;
  NewLine(formula_.Node(f).order);
  WriteText(StateText(s) + " sat? " + FormulaText(formula_, f));
}

// Uses the same number of dots as SatQuery, so a result can be matched with its question across
// the nested lines between them.
void ProofWriter::SatResult(StateNumber s, int32_t f, bool value) {
  if (!options_.trace) return;
  NewLine(formula_.Node(f).order);
  WriteText(StateText(s) + " sat " + FormulaText(formula_, f) + (value ? " : TRUE" : " : FALSE"));
}

// Arc 0 stands for the absence of a successor and is handled before the arc is looked up. Without
// an operand the line gets no dots.
void ProofWriter::Successor(StateNumber s, ArcIndex arc, StateNumber target, int32_t operand) {
  if (!options_.trace) return;
  NewLine(operand == NoFormulaNode ? 0 : formula_.Node(operand).order);
  if (arc == 0) {
    WriteText(StateText(s) + " no successor");
    return;
  }
  const uint32_t step = store_.ArcOf(arc).step;
  // A one-digit step gets a second equals sign to keep the targets aligned: "s1 ==7=> s2" and "s1
  // =12=> s2".
  WriteText(StateText(s) + " " + (step < 10 ? "==" : "=") + std::to_string(step) + "=> " +
            StateText(target));
}

// Starts no new line, so the note continues the trace line written last; the callers' texts
// therefore begin with a blank.
void ProofWriter::Note(std::string_view note) {
  if (options_.trace) WriteText(note);
}

// Lists the transitions of the arc's step, as in "{t4,t7}", preceded by the time in a timed store,
// as in "3:{t4,t7}". In a coloured net a transition with an aggregate appears as "t2;c5",
// otherwise by its own number.
std::string ProofWriter::StepLabel(ArcIndex arc, uint32_t time) const {
  std::string text;
  if (store_.Timed()) text = std::to_string(time) + ":";
  text += "{";
  const uint32_t step = arc == 0 ? 0 : store_.ArcOf(arc).step;
  bool first = true;
  for (uint32_t t : steps_.StepTransitions(step)) {
    if (!first) text += ",";
    first = false;
    const TransitionLabel& label = steps_.Labels()[t];
    if (formula_.coloured && label.aggregate != 0)
      text += "t" + std::to_string(label.aggregate) + ";c" + std::to_string(label.colour);
    else
      text += "t" + std::to_string(label.number);
  }
  return text + "}";
}

void ProofWriter::Heading(int32_t f, std::string_view shape, bool oneArc) {
  dlg_.OutLn();
  WriteText("Path: ");
  WriteText(shape);
  const FormulaKind k = formula_.Node(f).kind;
  // For EX and AX the role is named only when the proof is a single arc, as StepProof requests.
  if (oneArc || (k != FormulaKind::EX && k != FormulaKind::AX))
    WriteText(Existential(k) ? "witness for " : "counterexample for ");
  // Joined with the next text this reads "top level formula" or "subformula".
  WriteText(formula_.Node(f).label == 0 ? "top level " : "sub");
  WriteText("formula ");
  WriteText(FormulaText(formula_, f));
  dlg_.OutLn();
}

// The loop stands for a missing tau successor: if the state has arcs, the transition formula
// excluded them all; if it has none, the state is terminal.
void ProofWriter::SelfLoop(StateNumber u) {
  WriteText(StateText(u) + " <==> selfloop");
  WriteText(store_.ArcCountOf(u) > 0 ? " due to transition formula" : " on terminal state");
}

// Writes one line per stack entry and then the arc from c to u, which the search has not pushed.
// The stack must therefore still be complete when this is called.
void ProofWriter::Path(std::span<const PathEntry> path, StateNumber c, StateNumber u, ArcIndex arc,
                       bool infinite, bool /*value*/, int32_t f) {
  // With the trace on, the searches write the result of u first, unless it
  // was written when it was recorded.
  if (!PathsFor(f)) return;
  Heading(f, infinite ? "infinite " : "");
  bool loop = false;
  for (const PathEntry& e : path) {
    WriteText(StateText(e.from) + " ==" + StepLabel(e.arc, e.time) + "==> " + StateText(e.to));
    // The entry that first reached u is marked, and the closing line then points back to it.
    if (e.to == u) {
      WriteText(" <== loop");
      loop = true;
    }
    dlg_.OutLn();
  }
  const uint32_t newest = path.empty() ? 0 : path.back().time;
  // An untimed store has no delays, and StepLabel leaves the time out there.
  const uint32_t delay = store_.Timed() ? store_.StateDelay(c) : 0;
  WriteText(StateText(c) + " ==" + StepLabel(arc, delay + newest) + "==> " + StateText(u));
  if (loop) {
    WriteText(" ==> loop");
  } else if (infinite) {
    dlg_.OutLn();
    SelfLoop(u);
  }
  dlg_.OutLn();
}

// Proof of a next-step operator: the arc from s to u, or for arc 0 the self loop of s, in which
// case u is not used.
void ProofWriter::StepProof(StateNumber s, StateNumber u, ArcIndex arc, int32_t f) {
  if (!PathsFor(f)) return;
  Heading(f, "", true);
  if (arc != 0) {
    const uint32_t delay = store_.Timed() ? store_.StateDelay(s) : 0;
    WriteText(StateText(s) + " ==" + StepLabel(arc, delay) + "==> " + StateText(u));
  } else {
    SelfLoop(s);
  }
  dlg_.OutLn();
}

// A single state decides the formula by itself; otherwise the proof is the infinite path that
// stays in s.
void ProofWriter::StateProof(StateNumber s, int32_t f, bool single) {
  if (!PathsFor(f)) return;
  Heading(f, single ? "single state " : "infinite ");
  if (single)
    WriteText(StateText(s));
  else
    SelfLoop(s);
  dlg_.OutLn();
}

}  // namespace tirm
