#pragma once
// The formula tree of a CTL formula: one node per operator, operand or atom,
// held in one array and linked by indices, with the transition formulae after
// E and A in an array of their own. A formula is freed as a whole.

#include <cstdint>
#include <string>
#include <vector>

#include "firing/Predicates.h"

namespace tirm {

// Node kinds; the numbers are the checker's dispatch and the printer's.
enum class FormulaKind : uint8_t {
  EX = 0,
  EF = 1,
  EG = 2,
  AX = 3,
  AF = 4,
  AG = 5,
  EU = 6,
  EB = 7,
  AU = 8,
  AB = 9,
  Not = 10,
  And = 11,
  Or = 12,
  Equiv = 13,
  Impl = 14,
  Constant = 15,
  Number = 16,
  PlaceRef = 17,
  TransitionRef = 18,
  Compare = 19,
  Sum = 20,
  PredicateRef = 21,
};

inline bool IsTemporal(FormulaKind k) {
  return static_cast<uint8_t>(k) <= 9;
}
// EX, EF, EU, AX, AF and AU may carry a time interval.
inline bool TakesInterval(FormulaKind k) {
  using K = FormulaKind;
  return k == K::EX || k == K::EF || k == K::EU || k == K::AX || k == K::AF || k == K::AU;
}

inline constexpr int32_t NoFormulaNode = -1;
inline constexpr uint32_t NoColour = 10001;  // no colour given
inline constexpr uint32_t IntervalInfinite = 4294967295u;

// Comparison operators in the order of their codes.
enum class CompareOp : uint8_t { Less = 0, Greater, Equal, Unequal, LessEqual, GreaterEqual };

struct FormulaNode {
  FormulaKind kind = FormulaKind::Constant;
  bool propositional = false;
  // TRUE/FALSE: the value; place reference: true for m( ), false for u( ).
  bool flag = false;
  CompareOp op = CompareOp::Less;
  int32_t label = -1;
  // While parsing the character position of the first token; after
  // numbering the preorder number.
  uint32_t order = 0;
  // Temporal kinds: the interval (high IntervalInfinite is oo); a number:
  // its value in low.
  uint32_t low = 0;
  uint32_t high = IntervalInfinite;
  // Place reference: the number and the name as written (name empty when
  // given by number), the colour as written, and the resolved place (its
  // NodeNumber; 0 when unresolved). Predicate reference: its number, its
  // file name, and the index of the loaded predicate.
  uint32_t number = 0;
  std::string name;
  uint32_t colourNumber = NoColour;
  std::string colourName;
  uint32_t resolved = 0;
  int32_t left = NoFormulaNode;
  int32_t right = NoFormulaNode;
  int32_t transitionFormula = NoFormulaNode;  // index into the transition nodes
};

// A node of a transition formula: NOT, AND, OR, EQUIV, IMPL, TRUE/FALSE or a
// transition reference (kind TransitionRef).
struct TransitionFormulaNode {
  FormulaKind kind = FormulaKind::Constant;
  bool value = false;
  int32_t left = NoFormulaNode;
  int32_t right = NoFormulaNode;
  uint32_t number = 0;  // as written
  std::string name;     // as written, empty when given by number
  uint32_t colourNumber = NoColour;
  std::string colourName;
  uint32_t resolved = 0;  // the transition's NodeNumber, 0 when unresolved
};

// A predicate loaded for the formula, shared by every reference to it.
struct LoadedPredicate {
  uint32_t number = 0;
  std::string fileName;  // empty for a reference by number
  Predicate predicate;
};

// The fragments a formula lies in.
struct Fragments {
  bool agEf = true;
  bool actl = true;
  bool ectl = true;
};

struct Formula {
  std::vector<FormulaNode> nodes;
  std::vector<TransitionFormulaNode> transitionNodes;
  std::vector<LoadedPredicate> predicates;
  int32_t root = NoFormulaNode;
  uint32_t labelCount = 0;
  Fragments fragments;
  bool coloured = false;  // written in a coloured net (colours are printed)
  bool timed = false;     // written in a timed net (intervals are printed)

  const FormulaNode& Node(int32_t i) const { return nodes[static_cast<std::size_t>(i)]; }
  FormulaNode& Node(int32_t i) { return nodes[static_cast<std::size_t>(i)]; }
  const TransitionFormulaNode& TNode(int32_t i) const {
    return transitionNodes[static_cast<std::size_t>(i)];
  }
};

// The numbering walk: preorder numbers, labels of the temporal nodes and of
// the topmost node of every propositional subtree, and the fragments.
void NumberFormula(Formula& formula);

// The canonical form of node i (parent: its parent's index, or NoFormulaNode).
std::string FormulaText(const Formula& formula, int32_t i, int32_t parent = NoFormulaNode);
std::string TransitionFormulaText(const Formula& formula, int32_t i, int32_t parent);

}  // namespace tirm
