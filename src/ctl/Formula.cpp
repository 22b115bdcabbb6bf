// The numbering walk and the canonical printer of formula trees.
#include "ctl/Formula.h"

namespace tirm {

namespace {

// Prepares a parsed formula tree for checking and turns trees back into canonical text. Numbering
// makes two passes over the same nodes: Walk sets the preorder numbers, the propositional marks
// and the fragments, then Label hands out labels, which it can do only once those marks are
// complete. The printers change nothing; they recurse from a node with its parent's index, which
// decides on brackets and on the m( ) around places. The formula's coloured and timed flags decide
// whether colours and intervals appear.
struct Numbering {
  Formula& f;
  uint32_t order = 0;

  // Preorder numbers, whether each node is propositional, the fragments.
  bool Walk(int32_t i) {
    FormulaNode& n = f.Node(i);
    n.order = order++;
    bool propositional = !IsTemporal(n.kind);
    // The operator &= does not short-circuit, so the right subtree is walked even when the left
    // one is already temporal. With && its nodes would keep their parse positions and miss
    // classification.
    if (n.left != NoFormulaNode) propositional &= Walk(n.left);
    if (n.right != NoFormulaNode) propositional &= Walk(n.right);
    f.Node(i).propositional = propositional;
    // Runs after the children, because the case of NOT reads the operand's propositional mark.
    Classify(f.Node(i));
    return propositional;
  }

  // Flags are only ever cleared, so the order of the nodes does not matter. For AG EF p1 the EF
  // clears actl and the AG clears ectl, which leaves agEf alone.
  void Classify(const FormulaNode& n) {
    Fragments& fr = f.fragments;
    using K = FormulaKind;
    if (IsTemporal(n.kind) && n.kind != K::EB && n.kind != K::AB &&
        n.transitionFormula != NoFormulaNode)
      fr = {false, false, false};
    switch (n.kind) {
      case K::EX:
      case K::EG:
      case K::EU:
        fr.agEf = false;
        fr.actl = false;
        break;
      case K::EF:
        fr.actl = false;
        break;
      case K::AX:
      case K::AF:
      case K::AU:
        fr.agEf = false;
        fr.ectl = false;
        break;
      case K::AG:
        fr.ectl = false;
        break;
      case K::Not:
        // A negation over plain atoms changes no fragment; over a temporal operand it swaps
        // universal and existential meaning, so neither actl nor ectl can be kept.
        if (!f.Node(n.left).propositional) {
          fr.actl = false;
          fr.ectl = false;
        }
        break;
      default:
        break;
    }
  }

  // Labels again, now that every node knows whether it is propositional:
  // every temporal node and every node without a propositional ancestor.
  void Label(int32_t i, bool underPropositional) {
    FormulaNode& n = f.Node(i);
    const bool labelled = IsTemporal(n.kind) || !underPropositional;
    // For EF (p1 AND p2) the EF gets label 0 and the AND label 1, while both places get -1, being
    // covered by the AND; labelCount ends at 2.
    n.label = labelled ? static_cast<int32_t>(f.labelCount++) : -1;
    const bool below = underPropositional || n.propositional;
    if (n.left != NoFormulaNode) Label(n.left, below);
    if (n.right != NoFormulaNode) Label(n.right, below);
  }
};

const char* CompareText(CompareOp op) {
  switch (op) {
    case CompareOp::Less:
      return "<";
    case CompareOp::Greater:
      return ">";
    case CompareOp::Equal:
      return "=";
    case CompareOp::Unequal:
      return "<>";
    case CompareOp::LessEqual:
      return "<=";
    default:
      return ">=";
  }
}

std::string Quoted(const std::string& name) {
  return "\"" + name + "\"";
}

// A name takes precedence over the number, for the node and for its colour alike: number 3 with
// colour number 2 gives 3.2.
std::string NodeReference(uint32_t number, const std::string& name, bool coloured,
                          uint32_t colourNumber, const std::string& colourName) {
  std::string text = name.empty() ? std::to_string(number) : Quoted(name);
  if (coloured) {
    text += ".";
    text += colourName.empty() ? std::to_string(colourNumber) : Quoted(colourName);
  }
  return text;
}

std::string IntervalText(const FormulaNode& n) {
  std::string text = "[" + std::to_string(n.low) + ",";
  text += n.high == IntervalInfinite ? "oo" : std::to_string(n.high);
  return text + "]";
}

const char* BinaryText(FormulaKind k) {
  switch (k) {
    case FormulaKind::And:
      return " AND ";
    case FormulaKind::Or:
      return " OR ";
    case FormulaKind::Equiv:
      return " EQUIV ";
    default:
      return " IMPL ";
  }
}

bool IsBooleanBinary(FormulaKind k) {
  return k == FormulaKind::And || k == FormulaKind::Or || k == FormulaKind::Equiv ||
         k == FormulaKind::Impl;
}

// Indexed by the kind's number, so the table must keep the order of the enumeration and k must be
// temporal; FormulaText tests that first.
const char* TemporalLetters(FormulaKind k) {
  static const char* const letters[] = {"EX", "EF", "EG", "AX", "AF", "AG", "EU", "EB", "AU", "AB"};
  return letters[static_cast<uint8_t>(k)];
}

}  // namespace

void NumberFormula(Formula& formula) {
  // The walk only counts up and clears, so both results start afresh here. An empty formula keeps
  // zero labels and all three fragments.
  formula.labelCount = 0;
  formula.fragments = Fragments{};
  if (formula.root == NoFormulaNode) return;
  Numbering numbering{formula};
  numbering.Walk(formula.root);
  numbering.Label(formula.root, false);
}

std::string TransitionFormulaText(const Formula& formula, int32_t i, int32_t parent) {
  if (i == NoFormulaNode) return "NIL";
  const TransitionFormulaNode& n = formula.TNode(i);
  switch (n.kind) {
    case FormulaKind::Constant:
      return n.value ? "TRUE" : "FALSE";
    case FormulaKind::Not:
      return "NOT " + TransitionFormulaText(formula, n.left, i);
    case FormulaKind::TransitionRef:
      return "t" + NodeReference(n.number, n.name, formula.coloured, n.colourNumber, n.colourName);
    default:
      break;
  }
  if (!IsBooleanBinary(n.kind)) return "?";
  // AND and OR are associative, so a child of the same kind needs no brackets; EQUIV and IMPL keep
  // theirs. The top node is bracketed as well: t1 AND t2 AND t3 prints as (t1 AND t2 AND t3).
  const bool bare = (n.kind == FormulaKind::And || n.kind == FormulaKind::Or) &&
                    parent != NoFormulaNode && formula.TNode(parent).kind == n.kind;
  std::string text = TransitionFormulaText(formula, n.left, i) + BinaryText(n.kind) +
                     TransitionFormulaText(formula, n.right, i);
  return bare ? text : "(" + text + ")";
}

std::string FormulaText(const Formula& formula, int32_t i, int32_t parent) {
  if (i == NoFormulaNode) return "NIL";
  const FormulaNode& n = formula.Node(i);
  const FormulaKind k = n.kind;
  if (IsTemporal(k)) {
    const char* letters = TemporalLetters(k);
    const std::string tf = n.transitionFormula == NoFormulaNode
                               ? std::string()
                               : TransitionFormulaText(formula, n.transitionFormula, NoFormulaNode);
    // The interval [0,oo] restricts nothing and is therefore not printed.
    const bool interval =
        formula.timed && TakesInterval(k) && (n.low != 0 || n.high != IntervalInfinite);
    // The kinds from EU up take two operands in square brackets, and the interval follows the
    // operator's letter, as in E[p1 U[0,1] p2].
    if (k >= FormulaKind::EU) {
      std::string text(1, letters[0]);
      if (!tf.empty()) text += " " + tf + " ";
      text += "[" + FormulaText(formula, n.left, i) + " " + letters[1];
      if (interval) text += IntervalText(n);
      return text + " " + FormulaText(formula, n.right, i) + "]";
    }
    std::string text(1, letters[0]);
    if (!tf.empty()) text += " " + tf + " ";
    text += letters[1];
    if (interval) text += IntervalText(n);
    return text + " " + FormulaText(formula, n.left, i);
  }
  // Constant stands in for a missing parent; it has no children, so it cannot be mistaken for a
  // real one.
  const FormulaKind parentKind =
      parent == NoFormulaNode ? FormulaKind::Constant : formula.Node(parent).kind;
  switch (k) {
    case FormulaKind::Not:
      return "NOT " + FormulaText(formula, n.left, i);
    case FormulaKind::Constant:
      return n.flag ? "TRUE" : "FALSE";
    case FormulaKind::Number:
      return n.low == IntervalInfinite ? "oo" : std::to_string(n.low);
    case FormulaKind::PlaceRef: {
      // A bare place means a marking above zero, so m( ) is written where the number counts, in
      // comparisons and sums, and for a place standing alone. A u( ) is kept everywhere, since
      // dropping it would turn it into a marking.
      const bool wrap = !n.flag || parent == NoFormulaNode || parentKind == FormulaKind::Compare ||
                        parentKind == FormulaKind::Sum;
      std::string text = wrap ? (n.flag ? "m(" : "u(") : "";
      text += "p" + NodeReference(n.number, n.name, formula.coloured, n.colourNumber, n.colourName);
      return wrap ? text + ")" : text;
    }
    case FormulaKind::Compare:
      return FormulaText(formula, n.left, i) + CompareText(n.op) + FormulaText(formula, n.right, i);
    case FormulaKind::Sum:
      return FormulaText(formula, n.left, i) + "+" + FormulaText(formula, n.right, i);
    case FormulaKind::PredicateRef:
      return "P" + (n.name.empty() ? std::to_string(n.number) : Quoted(n.name));
    default:
      break;
  }
  if (!IsBooleanBinary(k)) return "?";
  const bool bare =
      (k == FormulaKind::And || k == FormulaKind::Or) && parent != NoFormulaNode && parentKind == k;
  std::string text =
      FormulaText(formula, n.left, i) + BinaryText(k) + FormulaText(formula, n.right, i);
  return bare ? text : "(" + text + ")";
}

}  // namespace tirm
