// The parser of CTL formulae.
#include "ctl/FormulaParser.h"

#include <new>

#include "shell/Dialogue.h"

#include "ctl/FormulaScanner.h"
#include "net/Net.h"

namespace tirm {

namespace {

// Parses a formula by recursive descent with one token of lookahead and lists the errors under the
// text. Each production consumes its tokens, appends nodes to the result and returns an index, or
// NoFormulaNode when something failed; parsing goes on after many errors so that one run can
// report several. Operators bind from IMPL, the loosest, through EQUIV, OR and AND to NOT and the
// temporal operators. Places, transitions and predicates are resolved as they are read, so the net
// must be complete beforehand. Error codes link the parser with the message table and the listing.
constexpr int MinErrorDistance = 2;

// Error codes of the productions and of the references.
namespace err {
// The codes of productions lie above 35, because Expect reports a missing token with the token's
// own kind as the code.
constexpr int InvalidMarking = 37;
constexpr int InvalidConstant = 38;
constexpr int InvalidVariable = 39;
constexpr int InvalidAtomicFactor = 40;
constexpr int InvalidDefPred = 42;
constexpr int InvalidNode = 43;
constexpr int InvalidColour = 44;
constexpr int InvalidTransitionFactor = 45;
constexpr int InvalidInterval = 46;
constexpr int InvalidUntil = 48;
constexpr int InvalidTemporal = 49;
constexpr int InvalidFactor = 50;
// Codes from 200 on concern the meaning of a reference or an interval rather than the grammar.
constexpr int Untimed = 200;
constexpr int Predicate = 201;
constexpr int Colour = 202;
constexpr int PlaceNotFound = 203;
constexpr int TransitionNotFound = 204;
constexpr int TooDeep = 205;
}  // namespace err

// A node reference as written: number or name, and the colour part.
struct NodeText {
  bool byName = false;
  uint32_t number = 0;
  std::string name;
  bool hasColour = false;
  bool colourByName = false;
  uint32_t colourNumber = NoColour;
  std::string colourName;
};

// Serves for one parse, since Run moves the result out. The text and the context are held by view
// and by reference and must outlive it.
class Parser {
 public:
  Parser(std::string_view text, const FormulaContext& context)
      : scanner_(text), context_(context) {}

  ParseResult Run() {
    result_.formula.coloured = context_.coloured;
    result_.formula.timed = context_.timed;
    // Loads the first token into la_; nothing counts as consumed yet.
    Get();
    const int32_t root = FormulaProduction();
    // Rejects whatever follows a complete formula, such as a surplus closing bracket.
    Expect(tok::End);
    // After any error the root is dropped, although nodes built earlier may remain in the arrays.
    result_.formula.root = failed_ ? NoFormulaNode : root;
    return std::move(result_);
  }

 private:
  // ---------------------------------------------------------- tokens, errors
  void Get() {
    // t_ is the token consumed last and la_ the one to decide on; productions look at la_ alone.
    t_ = la_;
    la_ = scanner_.Next();
    ++errorDistance_;
  }
  void Expect(int kind) {
    // On a mismatch nothing is consumed, so the caller continues at the same token.
    if (la_.kind == kind)
      Get();
    else
      SyntaxError(kind);
  }
  void Error(int code, const Token& at) {
    // An error is listed only when at least two tokens were consumed since the last one, which
    // suppresses follow-up messages. A suppressed error restarts the count as well, and still
    // marks the parse as failed.
    if (errorDistance_ >= MinErrorDistance) result_.errors.push_back({code, at.line, at.column});
    errorDistance_ = 0;
    failed_ = true;
  }
  // Grammar errors point at the token that did not fit.
  void SyntaxError(int code) { Error(code, la_); }
  // Errors of meaning point at the token consumed last, so they must be raised before the parser
  // moves past the reference.
  void SemanticError(int code) { Error(code, t_); }

  // ---------------------------------------------------------- nodes
  int32_t NewNode(FormulaKind kind, uint32_t position) {
    // After an error no more nodes are built, but the productions keep reading to find further
    // errors.
    if (failed_) return NoFormulaNode;
    try {
      FormulaNode node;
      node.kind = kind;
      node.order = position;
      result_.formula.nodes.push_back(std::move(node));
    } catch (const std::bad_alloc&) {
      failed_ = true;
      return NoFormulaNode;
    }
    return static_cast<int32_t>(result_.formula.nodes.size() - 1);
  }
  // The reference is valid only until the next node is appended, because the array may move.
  // Productions therefore keep indices and look the node up again.
  FormulaNode& N(int32_t i) { return result_.formula.Node(i); }
  // Both operands are parsed before this is called, so children have lower indices than their
  // parent. A missing operand makes the whole node missing, which carries a failure upwards
  // without tests in the productions.
  int32_t Binary(FormulaKind kind, int32_t left, int32_t right, uint32_t position) {
    if (left == NoFormulaNode || right == NoFormulaNode) return NoFormulaNode;
    const int32_t n = NewNode(kind, position);
    if (n == NoFormulaNode) return n;
    N(n).left = left;
    N(n).right = right;
    return n;
  }
  int32_t Unary(FormulaKind kind, int32_t operand, uint32_t position) {
    if (operand == NoFormulaNode) return NoFormulaNode;
    const int32_t n = NewNode(kind, position);
    if (n != NoFormulaNode) N(n).left = operand;
    return n;
  }

  // Depth of the productions that nest; too deep a formula is refused.
  class Nesting {
   public:
    // Counts one level for as long as the object lives, whichever way the production returns. A
    // NOT adds one level and a pair of brackets two, since it passes through FormulaProduction and
    // Factor; transition formulae share the counter.
    explicit Nesting(Parser& p) : p_(p) { ++p_.depth_; }
    ~Nesting() { --p_.depth_; }
    bool TooDeep() const { return p_.depth_ > FormulaDepthLimit; }
    Nesting(const Nesting&) = delete;
    Nesting& operator=(const Nesting&) = delete;

   private:
    Parser& p_;
  };

  // ---------------------------------------------------------- formulae
  int32_t FormulaProduction() {
    Nesting nesting(*this);
    if (nesting.TooDeep()) {
      SyntaxError(err::TooDeep);
      // With the lookahead at the end, the operator loops of all the callers stop at once and the
      // recursion unwinds.
      SkipToEnd();
      return NoFormulaNode;
    }
    // The position of the left operand's first token, which becomes the position of every operator
    // node built on it.
    const uint32_t at = la_.position;
    int32_t left = EquivalenceChain();
    // One IMPL is taken at each level, not a chain: in p1 IMPL p2 IMPL p3 the second one is left
    // over and reported, so brackets must tell which grouping is meant.
    if (la_.kind == tok::Impl) {
      Get();
      left = Binary(FormulaKind::Impl, left, EquivalenceChain(), at);
    }
    return left;
  }
  int32_t EquivalenceChain() {
    const uint32_t at = la_.position;
    int32_t left = Disjunction();
    // Repeated operators group to the left: a EQUIV b EQUIV c becomes (a EQUIV b) EQUIV c. The
    // loops for OR and AND work alike.
    while (la_.kind == tok::Equiv) {
      Get();
      left = Binary(FormulaKind::Equiv, left, Disjunction(), at);
    }
    return left;
  }
  int32_t Disjunction() {
    const uint32_t at = la_.position;
    int32_t left = Conjunction();
    while (la_.kind == tok::Or) {
      // The right operand is a whole conjunction, so p1 OR p2 AND p3 becomes p1 OR (p2 AND p3).
      Get();
      left = Binary(FormulaKind::Or, left, Conjunction(), at);
    }
    return left;
  }
  int32_t Conjunction() {
    const uint32_t at = la_.position;
    int32_t left = Factor();
    while (la_.kind == tok::And) {
      Get();
      left = Binary(FormulaKind::And, left, Factor(), at);
    }
    return left;
  }
  void SkipToEnd() {
    while (la_.kind != tok::End) Get();
  }

  static bool StartsPredicate(int kind) {
    return kind == tok::Number || kind == tok::Infinity || kind == tok::P || kind == tok::SmallM ||
           kind == tok::SmallP || kind == tok::SmallU;
  }
  // None of these kinds is X, F, G or an opening square bracket, so the single token after E or A
  // tells whether a transition formula comes first.
  static bool StartsTransitionFormula(int kind) {
    return kind == tok::Number || kind == tok::Name || kind == tok::Not || kind == tok::True ||
           kind == tok::False || kind == tok::LParen || kind == tok::SmallT;
  }

  int32_t Factor() {
    Nesting nesting(*this);
    if (nesting.TooDeep()) {
      SyntaxError(err::TooDeep);
      SkipToEnd();
      return NoFormulaNode;
    }
    const uint32_t at = la_.position;
    if (StartsPredicate(la_.kind)) return PredicateProduction();
    switch (la_.kind) {
      case tok::Not:
        Get();
        // NOT takes just the next factor: NOT p1 AND p2 is (NOT p1) AND p2. A comparison is one
        // factor, so NOT m(p1)=0 negates all of it.
        return Unary(FormulaKind::Not, Factor(), at);
      case tok::True:
      case tok::False: {
        const bool value = la_.kind == tok::True;
        Get();
        const int32_t n = NewNode(FormulaKind::Constant, at);
        if (n != NoFormulaNode) N(n).flag = value;
        return n;
      }
      case tok::LParen: {
        Get();
        // Brackets leave no node behind; the shape of the tree holds the grouping and the printer
        // derives brackets from it.
        const int32_t inner = FormulaProduction();
        Expect(tok::RParen);
        return inner;
      }
      case tok::E:
      case tok::A:
        return Temporal(at);
      default:
        SyntaxError(err::InvalidFactor);
        return NoFormulaNode;
    }
  }

  int32_t Temporal(uint32_t at) {
    const bool universal = la_.kind == tok::A;
    Get();
    int32_t tf = NoFormulaNode;
    // Keeps a transition formula that was given but failed apart from one that was not written.
    bool tfGiven = false;
    if (StartsTransitionFormula(la_.kind)) {
      tf = TransitionFormula();
      tfGiven = true;
    }
    // The kinds AX, AF and AG lie three above EX, EF and EG, so A with G gives 2 + 3 = 5, which is
    // AG.
    const uint8_t shift = universal ? 3 : 0;
    int32_t n = NoFormulaNode;
    uint32_t low = 0, high = IntervalInfinite;
    switch (la_.kind) {
      case tok::LBracket: {
        Get();
        const int32_t left = FormulaProduction();
        FormulaKind kind = FormulaKind::EU;
        if (la_.kind == tok::U) {
          Get();
          // Directly after U a square bracket can only open an interval, since no formula begins
          // with one. B takes no interval.
          if (la_.kind == tok::LBracket) Interval(low, high);
        } else if (la_.kind == tok::B) {
          Get();
          kind = FormulaKind::EB;
        } else {
          // The second operand is still read after this, so errors in it can be reported too.
          SyntaxError(err::InvalidUntil);
        }
        const int32_t right = FormulaProduction();
        Expect(tok::RBracket);
        // The universal forms of the bracketed operators lie two above the existential ones: EB is
        // 7 and AB is 9.
        const uint8_t k = static_cast<uint8_t>(static_cast<uint8_t>(kind) + (universal ? 2 : 0));
        n = Binary(static_cast<FormulaKind>(k), left, right, at);
        break;
      }
      case tok::X:
      case tok::F:
      case tok::G: {
        const int which = la_.kind;
        Get();
        // G takes no interval, so a square bracket behind it is left to Factor, which reports it.
        if (which != tok::G && la_.kind == tok::LBracket) Interval(low, high);
        const uint8_t base = which == tok::X ? 0 : which == tok::F ? 1 : 2;
        // The operand is a factor, not a whole formula: EF p1 AND p2 means (EF p1) AND p2.
        n = Unary(static_cast<FormulaKind>(base + shift), Factor(), at);
        break;
      }
      default:
        SyntaxError(err::InvalidTemporal);
        return NoFormulaNode;
    }
    if (n == NoFormulaNode || (tfGiven && tf == NoFormulaNode)) return NoFormulaNode;
    N(n).low = low;
    N(n).high = high;
    N(n).transitionFormula = tf;
    return n;
  }

  void Interval(uint32_t& low, uint32_t& high) {
    Expect(tok::LBracket);
    // The value is taken before Expect consumes the token. The lower bound must be a number; oo is
    // accepted only as the upper one.
    if (la_.kind == tok::Number) low = la_.value;
    Expect(tok::Number);
    Expect(tok::Comma);
    if (la_.kind == tok::Number) {
      high = la_.value;
      Get();
    } else if (la_.kind == tok::Infinity) {
      high = IntervalInfinite;
      Get();
    } else {
      SyntaxError(err::InvalidInterval);
    }
    Expect(tok::RBracket);
    // In an untimed net [0,oo] passes, because it equals having no interval; [1,oo] is an error
    // there.
    if (!context_.timed && (low != 0 || high != IntervalInfinite)) SemanticError(err::Untimed);
  }

  // ---------------------------------------------------------- atoms
  int32_t PredicateProduction() {
    if (la_.kind == tok::P) return DefPred();
    return Comparison();
  }

  // Relies on the six comparison tokens having consecutive kinds from Less to GreaterEqual.
  static bool IsCondition(int kind) { return kind >= tok::Less && kind <= tok::GreaterEqual; }
  static CompareOp OpOf(int kind) {
    switch (kind) {
      case tok::Less:
        return CompareOp::Less;
      case tok::Greater:
        return CompareOp::Greater;
      case tok::Equal:
        return CompareOp::Equal;
      case tok::Unequal:
        return CompareOp::Unequal;
      case tok::LessEqual:
        return CompareOp::LessEqual;
      // Reached for GreaterEqual only, as the caller has already tested IsCondition.
      default:
        return CompareOp::GreaterEqual;
    }
  }

  int32_t Comparison() {
    const uint32_t at = la_.position;
    int32_t left = Sum();
    // Sums bind tighter than comparisons: m(p1)+m(p2)=1 compares the sum of both markings with 1.
    while (IsCondition(la_.kind)) {
      const CompareOp op = OpOf(la_.kind);
      Get();
      left = Binary(FormulaKind::Compare, left, Sum(), at);
      // Binary knows nothing of the operator, so it is added afterwards, provided that a node was
      // built.
      if (left != NoFormulaNode) N(left).op = op;
    }
    return left;
  }
  int32_t Sum() {
    const uint32_t at = la_.position;
    int32_t left = AtomicFactor();
    while (la_.kind == tok::Add) {
      Get();
      left = Binary(FormulaKind::Sum, left, AtomicFactor(), at);
    }
    return left;
  }
  int32_t AtomicFactor() {
    if (la_.kind == tok::SmallM || la_.kind == tok::SmallP || la_.kind == tok::SmallU)
      return Variable();
    if (la_.kind == tok::Number || la_.kind == tok::Infinity) return Constant();
    SyntaxError(err::InvalidAtomicFactor);
    return NoFormulaNode;
  }
  int32_t Constant() {
    const uint32_t at = la_.position;
    uint32_t value = 0;
    if (la_.kind == tok::Number) {
      value = la_.value;
      Get();
    } else if (la_.kind == tok::Infinity) {
      // Stored as the largest 32-bit value, which the printer turns back into oo.
      value = IntervalInfinite;
      Get();
    } else {
      SyntaxError(err::InvalidConstant);
      return NoFormulaNode;
    }
    const int32_t n = NewNode(FormulaKind::Number, at);
    if (n != NoFormulaNode) N(n).low = value;
    return n;
  }
  int32_t Variable() {
    const uint32_t at = la_.position;
    NodeText node;
    bool marking = true;
    if (la_.kind == tok::SmallM || la_.kind == tok::SmallU) {
      marking = la_.kind == tok::SmallM;
      Get();
      Expect(tok::LParen);
      // Within the brackets the p is optional, so m(p1) and m(1) give the same reference.
      if (la_.kind == tok::SmallP) Get();
      NodeProduction(node);
      // Resolved before the closing bracket is consumed, so that a place not found is reported at
      // its own name or number.
      const int32_t n = PlaceNode(node, marking, at);
      Expect(tok::RParen);
      // Clock positions exist only in timed nets; the error appears at the closing bracket just
      // consumed.
      if (!marking && !context_.timed) SemanticError(err::Untimed);
      return failed_ ? NoFormulaNode : n;
    }
    if (la_.kind == tok::SmallP) {
      Get();
      NodeProduction(node);
      return PlaceNode(node, true, at);
    }
    SyntaxError(err::InvalidVariable);
    return NoFormulaNode;
  }
  // The place reference just read, resolved at once.
  int32_t PlaceNode(const NodeText& node, bool marking, uint32_t at) {
    const int32_t n = NewNode(FormulaKind::PlaceRef, at);
    if (n == NoFormulaNode) return n;
    N(n).flag = marking;
    // What was written is kept beside the resolved number, because the canonical form repeats the
    // user's own way of naming the place.
    Written(node, N(n).number, N(n).name, N(n).colourNumber, N(n).colourName);
    N(n).resolved = ResolvePlace(node);
    return failed_ ? NoFormulaNode : n;
  }

  static void Written(const NodeText& node, uint32_t& number, std::string& name,
                      uint32_t& colourNumber, std::string& colourName) {
    number = node.number;
    name = node.byName ? node.name : std::string();
    // Just one of the two colour fields is filled; a colour given by name leaves NoColour as the
    // number, and no colour leaves both unset.
    colourNumber = node.hasColour && !node.colourByName ? node.colourNumber : NoColour;
    colourName = node.hasColour && node.colourByName ? node.colourName : std::string();
  }

  void NodeProduction(NodeText& node) {
    if (la_.kind == tok::Number) {
      node.number = la_.value;
      Get();
    } else if (la_.kind == tok::Name) {
      node.byName = true;
      node.name = la_.text;
      Get();
    } else {
      SyntaxError(err::InvalidNode);
      return;
    }
    if (la_.kind != tok::Dot) return;
    Get();
    // Set before the colour is read, so a dot without a valid colour still counts as a colour
    // given.
    node.hasColour = true;
    if (la_.kind == tok::Number) {
      node.colourNumber = la_.value;
      Get();
    } else if (la_.kind == tok::Name) {
      node.colourByName = true;
      node.colourName = la_.text;
      Get();
    } else {
      SyntaxError(err::InvalidColour);
    }
  }

  // The NodeNumber of the place or transition referred to, 0 when none.
  uint32_t Resolve(const NodeText& node, bool isPlace, int notFound) {
    const Net& net = *context_.net;
    if (!context_.coloured) {
      // The search goes on after this, but a failure to find the node adds no second message,
      // since no token is consumed in between.
      if (node.hasColour) SemanticError(err::Colour);
      for (const Node* p : net.Nodes(isPlace))
        if (node.byName ? SameName(node.name, p->name) : p->number == node.number) return p->number;
      SemanticError(notFound);
      return 0;
    }
    // In a coloured net a node without its colour does not say which member is meant.
    if (!node.hasColour) {
      SemanticError(err::Colour);
      return 0;
    }
    for (const auto& a : net.Coloured(isPlace)) {
      if (node.byName ? !SameName(node.name, a->name) : a->number != node.number) continue;
      for (uint32_t i = 0; i < a->MemberCount(); ++i) {
        const Node* member = a->members[i];
        if (member == nullptr) continue;
        // Colour numbers count the members from 1, so p"end".2 means members[1]. The result is the
        // number of that member, not of the coloured node.
        const bool match = node.colourByName ? SameName(node.colourName, member->name)
                                             : node.colourNumber == i + 1;
        if (match) return member->number;
      }
    }
    SemanticError(notFound);
    return 0;
  }
  uint32_t ResolvePlace(const NodeText& node) { return Resolve(node, true, err::PlaceNotFound); }

  int32_t DefPred() {
    const uint32_t at = la_.position;
    Get();
    LoadedPredicate ref;
    if (la_.kind == tok::Number) {
      ref.number = la_.value;
      Get();
    } else if (la_.kind == tok::Name) {
      ref.fileName = la_.text;
      Get();
    } else {
      SyntaxError(err::InvalidDefPred);
      return NoFormulaNode;
    }
    const int32_t n = NewNode(FormulaKind::PredicateRef, at);
    // After an earlier error no node is made, and the function leaves before any predicate is
    // read.
    if (n == NoFormulaNode) return n;
    N(n).number = ref.number;
    N(n).name = ref.fileName;
    const int32_t loaded = LoadPredicate(std::move(ref));
    if (loaded < 0) {
      SemanticError(err::Predicate);
      return NoFormulaNode;
    }
    // The index into the formula's predicates, not a number from the net as for places.
    N(n).resolved = static_cast<uint32_t>(loaded);
    return n;
  }

  // The index of the loaded predicate (shared by equal references), -1
  // when it cannot be read.
  int32_t LoadPredicate(LoadedPredicate ref) {
    std::vector<LoadedPredicate>& loaded = result_.formula.predicates;
    // Equal references share one entry: P1 AND P1 reads the predicate once and both nodes hold the
    // same index. References by number and by file name are kept apart even if they should lead to
    // the same predicate.
    for (std::size_t i = 0; i < loaded.size(); ++i) {
      const bool same = ref.fileName.empty()
                            ? loaded[i].fileName.empty() && loaded[i].number == ref.number
                            : loaded[i].fileName == ref.fileName;
      if (same) return static_cast<int32_t>(i);
    }
    // The callback fills ref in place and only then is it stored, so a failed reading leaves no
    // entry. A context without a callback counts as a failure.
    if (!context_.loadPredicate || !context_.loadPredicate(ref)) return -1;
    loaded.push_back(std::move(ref));
    return static_cast<int32_t>(loaded.size() - 1);
  }

  // ---------------------------------------------------------- transition formulae
  int32_t NewTNode(FormulaKind kind) {
    try {
      TransitionFormulaNode node;
      node.kind = kind;
      result_.formula.transitionNodes.push_back(std::move(node));
    } catch (const std::bad_alloc&) {
      failed_ = true;
      return NoFormulaNode;
    }
    return static_cast<int32_t>(result_.formula.transitionNodes.size() - 1);
  }
  TransitionFormulaNode& TN(int32_t i) {
    return result_.formula.transitionNodes[static_cast<std::size_t>(i)];
  }
  // Works like Binary but on the separate array of transition nodes, which carry no text position.
  int32_t TBinary(FormulaKind kind, int32_t left, int32_t right) {
    if (left == NoFormulaNode || right == NoFormulaNode) return NoFormulaNode;
    const int32_t n = NewTNode(kind);
    if (n == NoFormulaNode) return n;
    TN(n).left = left;
    TN(n).right = right;
    return n;
  }

  // Follows the same ladder of operators as FormulaProduction, with transition references as the
  // atoms, and adds to the same nesting depth.
  int32_t TransitionFormula() {
    Nesting nesting(*this);
    if (nesting.TooDeep()) {
      SyntaxError(err::TooDeep);
      SkipToEnd();
      return NoFormulaNode;
    }
    int32_t left = TEquivalenceChain();
    if (la_.kind == tok::Impl) {
      Get();
      left = TBinary(FormulaKind::Impl, left, TEquivalenceChain());
    }
    return left;
  }
  int32_t TEquivalenceChain() {
    int32_t left = TDisjunction();
    while (la_.kind == tok::Equiv) {
      Get();
      left = TBinary(FormulaKind::Equiv, left, TDisjunction());
    }
    return left;
  }
  int32_t TDisjunction() {
    int32_t left = TConjunction();
    while (la_.kind == tok::Or) {
      Get();
      left = TBinary(FormulaKind::Or, left, TConjunction());
    }
    return left;
  }
  int32_t TConjunction() {
    int32_t left = TransitionFactor();
    while (la_.kind == tok::And) {
      Get();
      left = TBinary(FormulaKind::And, left, TransitionFactor());
    }
    return left;
  }
  int32_t TransitionFactor() {
    Nesting nesting(*this);
    if (nesting.TooDeep()) {
      SyntaxError(err::TooDeep);
      SkipToEnd();
      return NoFormulaNode;
    }
    switch (la_.kind) {
      case tok::True:
      case tok::False: {
        const bool value = la_.kind == tok::True;
        Get();
        const int32_t n = NewTNode(FormulaKind::Constant);
        if (n != NoFormulaNode) TN(n).value = value;
        return n;
      }
      case tok::Not: {
        Get();
        const int32_t operand = TransitionFactor();
        // The operand is parsed first and the NOT is added only if it succeeded, so no NOT lacks
        // its child.
        if (operand == NoFormulaNode) return operand;
        const int32_t n = NewTNode(FormulaKind::Not);
        if (n != NoFormulaNode) TN(n).left = operand;
        return n;
      }
      case tok::LParen: {
        Get();
        const int32_t inner = TransitionFormula();
        Expect(tok::RParen);
        return inner;
      }
      case tok::SmallT:
      case tok::Number:
      case tok::Name: {
        // The t is optional: a plain number or quoted name after E or A is already a transition
        // reference.
        if (la_.kind == tok::SmallT) Get();
        NodeText node;
        NodeProduction(node);
        const int32_t n = NewTNode(FormulaKind::TransitionRef);
        if (n == NoFormulaNode) return n;
        TransitionFormulaNode& r = TN(n);
        Written(node, r.number, r.name, r.colourNumber, r.colourName);
        // Looked up among the transitions with the same colour rules as places; 0 is stored when
        // nothing matches.
        const uint32_t resolved = Resolve(node, false, err::TransitionNotFound);
        TN(n).resolved = resolved;
        return n;
      }
      default:
        SyntaxError(err::InvalidTransitionFactor);
        return NoFormulaNode;
    }
  }

  FormulaScanner scanner_;
  const FormulaContext& context_;
  ParseResult result_;
  Token t_, la_;
  // Starts at the minimum, so that an error at the very first token is listed.
  int errorDistance_ = MinErrorDistance;
  // Once set it stays set; no production clears it.
  bool failed_ = false;
  uint32_t depth_ = 0;
};

// Indexed by token kind, which is also the error code of a missing token. The 36 entries must keep
// the order of the scanner's kinds, or messages would name the wrong token.
constexpr const char* TokenNames[] = {
    "EOF",        "number",        "name",  "add",   "less",  "greater", "equal", "unequal",
    "less_equal", "greater_equal", "not",   "and",   "or",    "impl",    "equiv", "infinity",
    "true",       "false",         "\"(\"", "\")\"", "\"E\"", "\"A\"",   "\"[\"", "\"U\"",
    "\"B\"",      "\"]\"",         "\"X\"", "\"F\"", "\"G\"", "\"t\"",   "\",\"", "\"P\"",
    "\"m\"",      "\"p\"",         "\"u\"", "\".\""};

}  // namespace

ParseResult ParseFormula(std::string_view text, const FormulaContext& context) {
  return Parser(text, context).Run();
}

std::string ErrorText(int code, bool coloured) {
  // A missing closing bracket arrives as code 19 and reads ")" expected.
  if (code >= 0 && code <= 35) return std::string(TokenNames[code]) + " expected";
  switch (code) {
    case 36:
      return "not expected";
    case 37:
      return "invalid marking";
    case 38:
      return "invalid constant";
    case 39:
      return "invalid variable";
    case 40:
      return "invalid atomic_factor";
    case 41:
      return "invalid condition";
    case 42:
      return "invalid def_pred";
    case 43:
    case 44:
      return "invalid node";
    case 45:
      return "invalid transition_factor";
    case 46:
      return "invalid interval";
    case 47:
      return "invalid predicate";
    case 48:
    case 49:
    case 50:
      return "invalid factor";
    case 200:
      return "time intervalls not allowed for an untimed net";
    case 201:
      return "could not read the predicate";
    case 202:
      return coloured ? "color not found" : "colors not allowed for an uncolored net";
    case 203:
      return "place not found";
    case 204:
      return "transition not found";
    default:
      return "Error: " + std::to_string(code);
  }
}

namespace {

// The lines of the text: a carriage return with a line feed, a lone carriage
// return or a lone line feed ends one; code 12 ends the text.
std::vector<std::string_view> TextLines(std::string_view text) {
  // The returned lines are views into the caller's text and stay valid only as long as it does.
  const std::size_t end = text.find(char{12});
  if (end != std::string_view::npos) text = text.substr(0, end);
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r' && text[i] != '\n') continue;
    lines.push_back(text.substr(start, i - start));
    // Steps over the line feed of a pair, so that "a", carriage return, line feed, "b" gives two
    // lines and not three.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  // The rest is added even when it is empty, so there is at least one line and an error in an
  // empty text has a place to appear.
  lines.push_back(text.substr(start));
  return lines;
}

void WriteCaretLine(Dialogue& dlg, std::string_view line, const ParseError& e, bool coloured) {
  constexpr std::size_t LineLimit = 1023;
  // Columns count from 1: an error in column 4 gets three characters before the caret.
  for (uint32_t c = 1; c < e.column; ++c) {
    const std::size_t i = c - 1;
    dlg.OutChar(i < line.size() && i < LineLimit && line[i] == char{11} ? char{11} : ' ');
  }
  dlg.OutText("^ ");
  dlg.OutText(ErrorText(e.code, coloured));
  dlg.OutLn();
}

}  // namespace

void WriteErrorListing(Dialogue& dlg, std::string_view text, const std::vector<ParseError>& errors,
                       bool coloured) {
  const std::vector<std::string_view> lines = TextLines(text);
  constexpr std::size_t LineLimit = 1023;
  for (uint32_t n = 1; n <= lines.size(); ++n) {
    // Longer lines are shown only up to the limit, while the columns of their errors are not
    // shortened.
    const std::string_view line = lines[n - 1].substr(0, LineLimit);
    for (char c : line) dlg.OutChar(c);
    dlg.OutLn();
    for (const ParseError& e : errors) {
      // An error whose line lies past the last one is shown under the last line, so it is not
      // lost.
      const bool beyond = n == lines.size() && e.line > n;
      if (e.line == n || beyond) WriteCaretLine(dlg, line, e, coloured);
    }
  }
}

}  // namespace tirm
