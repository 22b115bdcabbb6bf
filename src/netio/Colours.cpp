/*
 * Builds coloured nets at the terminal and folds plain nets into coloured ones. A coloured node is
 * an Aggregate whose members are ordinary nodes, one per colour, and colour index i sits in
 * members[i - 1]. Places have to be entered before transitions, because the arcs are asked for
 * right after each transition and look up their places by number. Arc input passes control between
 * the by-hand and expression modes until one of them answers Quit, and arcs of both modes end in
 * SetColourArc. Folding creates no nodes: it drops the old aggregates and groups the existing
 * nodes anew.
 */
#include "netio/Colours.h"

#include <algorithm>
#include <string>
#include <vector>

#include "net/Net.h"
#include "netio/NetInput.h"

namespace tirm {

namespace {

// Limits only a colour count typed at the terminal; copied and product sets are bounded by the
// free node numbers alone.
constexpr uint32_t MaxColours = 10000;
// Typed multiplicities must stay below this value, so 65534 is the largest one accepted.
constexpr uint32_t MaxMultiplicity = 65535;

// Writes the default in a field of five and steps back five places, so that the user's digits
// overwrite it.
void ShowNumberDefault(Dialogue& dlg, uint32_t value) {
  dlg.TermNumber(value, 5);
  for (int i = 0; i < 5; ++i) dlg.TermChar(8);
}

// Sets the arc between a place colour and a transition colour: place to
// transition for pre-arcs, transition to place for post-arcs.
void SetColourArc(Net& net, bool pre, Node* place, Node* transition, uint32_t weight) {
  // Member slots of an aggregate may be null, and callers pass them on unchecked; such an arc is
  // dropped here.
  if (place == nullptr || transition == nullptr) return;
  if (pre)
    net.SetArc(place, transition, weight);
  else
    net.SetArc(transition, place, weight);
}

}  // namespace

// Each half of eight characters is the start of a component's name with the component's index
// right-aligned over its end. Blanks and digits taken from the name become '_', so the digits at
// the end of a half can only be the index. With j = 12 and a first name of "red" followed by
// blanks, the first half is "red___12".
Name ProductColourName(const Name& first, uint32_t j, const Name& second, uint32_t k) {
  Name name = MakeName("");
  auto half = [&](std::size_t start, const Name& source, uint32_t index) {
    const std::string digits = std::to_string(index);
    // At most eight digits fit into a half; a longer index would keep its last eight, which is why
    // the copy below counts back from the end of digits.
    const std::size_t width = std::min<std::size_t>(digits.size(), 8);
    const std::size_t digitsAt = 8 - width;
    for (std::size_t pos = 0; pos < digitsAt; ++pos) {
      const char c = source[pos];
      name[start + pos] = (c == ' ' || (c >= '0' && c <= '9')) ? '_' : c;
    }
    for (std::size_t pos = 0; pos < width; ++pos)
      name[start + digitsAt + pos] = digits[digits.size() - width + pos];
  };
  half(0, first, j);
  half(8, second, k);
  return name;
}

// --- the coloured net ----------------------------------------------------------

namespace {

// The next free member number of a kind, counting from next; 0 when every
// number up to 65535 is taken.
uint32_t NextMemberNumber(Net& net, bool isPlace, uint32_t& next) {
  while (next <= 65535 && net.FindNode(next, isPlace) != nullptr) ++next;
  // The number handed out is stepped over at once, so the next call starts behind it. As next only
  // grows, numbers freed below it are not given out again.
  return next <= 65535 ? next++ : 0;
}

// Counts the numbers NextMemberNumber can still deliver from next on. With next = 65530 and nodes
// 65531 and 65535 present, the result is 65536 - 65530 - 2 = 4.
uint32_t FreeMemberNumbers(Net& net, bool isPlace, uint32_t next) {
  if (next > 65535) return 0;
  uint32_t taken = 0;
  for (Node* n : net.Nodes(isPlace))
    if (n->number >= next) ++taken;
  return 65536 - next - taken;
}

// The number of the coloured node; false when the user ended the list.
bool AskColouredNumber(Dialogue& dlg, bool isPlace, uint32_t& number) {
  // On entry number holds the default, and Enter accepts it unchanged. A number that does not fit
  // is asked for again with the same default, since number is only written once the check has
  // passed.
  for (;;) {
    dlg.TermText(isPlace ? "place nr. " : "transition nr. ");
    ShowNumberDefault(dlg, number);
    Dialogue::Number n = dlg.ReadNumber();
    if (n.ok && NodeNumberFits(dlg, n.value)) {
      number = n.value;
      return true;
    }
    if (n.ok) continue;
    if (n.terminator == EOL) return true;
    if (n.terminator == '@' || IsKey(n.terminator, 'Q')) {
      dlg.TermText("     ", true);
      return false;
    }
    dlg.TermLn();
  }
}

// Without a coloured place the menu is skipped and the colours are read from the terminal, which
// is also the answer for Enter and for a zero character. Other keys are ignored.
char AskColourSetKind(Dialogue& dlg, Net& net) {
  if (net.ColouredPlaces().empty()) return 'R';
  dlg.TermText("Colour set to be", true);
  dlg.TermText("read from the terminal................................R", true);
  dlg.TermText("copied from an existing node..........................C", true);
  dlg.TermText("constructed as square CxC of a known colour set.......S", true);
  dlg.TermText("constructed as product CxC1 of known colour sets......P", true);
  dlg.TermText(" >");
  for (;;) {
    const char c = dlg.ReadChar();
    if (c == EOL || c == 0) return 'R';
    if (c == 'R' || c == 'C' || c == 'S' || c == 'P') {
      dlg.TermLn();
      return c;
    }
  }
}

// A known colour set chosen by the user; null when none was chosen.
Aggregate* AskColourSet(Dialogue& dlg, Net& net, const NetOptions& options,
                        std::string_view question) {
  // The question is put only when there are coloured transitions to choose from; otherwise the set
  // comes from a place.
  const bool fromPlace = net.ColouredTransitions().empty() ? true : dlg.AskYesNo(question);
  const NodeChoice choice = AskNode(dlg, net, options, fromPlace, false);
  dlg.TermLn();
  if (!choice.Found()) return nullptr;
  return net.FindAggregate(fromPlace, choice.aggregate);
}

// The answer to the colour set dialogue. For kind 'R' only count matters; 'C' copies c, 'S' and
// 'P' pair c with c1, where 'S' has c1 equal to c. The pointers are borrowed from the net.
struct ColourSet {
  char kind = 'R';
  Aggregate* c = nullptr;
  Aggregate* c1 = nullptr;
  uint32_t count = 0;
};

// The limit must be at least 1, or no number could be accepted. The message appears only for
// counts between the limit and MaxColours: with a limit of 300, 400 gets it and 20000 just a new
// line. When the input has ended, 1 is returned so that the loop stops.
uint32_t AskColourCount(Dialogue& dlg, uint32_t limit) {
  for (;;) {
    dlg.TermText("   number of colours: ");
    Dialogue::Number n = dlg.ReadNumber();
    if (n.ok && n.value >= 1 && n.value <= limit) {
      dlg.TermLn();
      return n.value;
    }
    if (n.terminator == 0) return 1;
    if (n.ok && n.value > limit && n.value <= MaxColours)
      dlg.TermText(" too many colours for the free node numbers", true);
    else
      dlg.TermLn();
  }
}

// The colour set of a new coloured node; count 0 when no node number is left.
ColourSet AskColours(Dialogue& dlg, Net& net, const NetOptions& options, uint32_t freeNumbers) {
  ColourSet set;
  set.kind = AskColourSetKind(dlg, net);
  if (set.kind != 'R')
    set.c = AskColourSet(dlg, net, options, "Colour set C to be taken from a place");
  // The second set is asked for only when the first was found, as a product needs both.
  if (set.kind == 'P' && set.c != nullptr)
    set.c1 = AskColourSet(dlg, net, options, "Colour set C1 to be taken from a place");
  if (set.kind == 'S') set.c1 = set.c;
  // Without the known colour sets the colours are read from the terminal.
  if (set.c == nullptr || (set.kind != 'C' && set.c1 == nullptr)) set.kind = 'R';
  if (set.kind != 'R') {
    const uint64_t size = set.c->MemberCount();
    // The product is formed in 64 bits, so two large sets cannot wrap round to a small count that
    // would pass the test below.
    const uint64_t count = set.kind == 'C' ? size : size * set.c1->MemberCount();
    if (count >= 1 && count <= freeNumbers) {
      set.count = static_cast<uint32_t>(count);
      return set;
    }
    // A derived set that is too big is not cut down; the kind falls back to 'R' and the user gives
    // a count instead.
    dlg.TermText(" too many colours for the free node numbers", true);
    set.kind = 'R';
  }
  // With count still 0 the caller makes no node and ends the list.
  if (freeNumbers == 0) {
    dlg.TermText(" no node number left for colours", true);
    return set;
  }
  set.count = AskColourCount(dlg, std::min(MaxColours, freeNumbers));
  return set;
}

// The index counts from 1. An empty slot yields a blank name that is static, so the returned
// reference stays valid.
const Name& MemberName(const Aggregate* agg, uint32_t index) {
  static const Name blank = MakeName("");
  const Node* member = agg->members[index - 1];
  return member == nullptr ? blank : member->name;
}

// Names colour i of the new node. For products the second component runs fastest: with 3 colours
// in c1, i = 3 gives the pair (1, 3), i = 4 gives (2, 1) and i = 5 gives (2, 2). The functions F
// and S in ExpressionColours rely on this order.
void NameColour(Dialogue& dlg, const ColourSet& set, uint32_t i, Node* member) {
  if (set.kind == 'R') {
    dlg.ReadName(member->name);
    return;
  }
  if (set.kind == 'C') {
    member->name = MemberName(set.c, i);
  } else {
    const uint32_t second = set.c1->MemberCount();
    const uint32_t j = (i - 1) / second + 1;
    const uint32_t k = (i - 1) % second + 1;
    member->name = ProductColourName(MemberName(set.c, j), j, MemberName(set.c1, k), k);
  }
  dlg.WriteName(member->name, true);
}

// The initial marking of a place colour; S and Z fix it for the rest.
void AskMarking(Dialogue& dlg, Node* place, char& fixed) {
  dlg.TermText("   m0: 0");
  dlg.TermChar(8);
  // Once S or Z has been answered, the remaining colours of this node are no longer asked for; S
  // puts 1 on each, Z puts 0. CreateColours starts every node with fixed = 0.
  if (fixed != 0) {
    place->marking = fixed == 'S' ? 1 : 0;
    dlg.TermNumber(place->marking, 0);
    return;
  }
  Dialogue::Number n = dlg.ReadNumber();
  if (n.ok) {
    place->marking = n.value;
  } else if (IsKey(n.terminator, 'S') || IsKey(n.terminator, 'Z')) {
    fixed = UpperLetter(n.terminator);
    place->marking = fixed == 'S' ? 1 : 0;
  } else {
    place->marking = 0;
  }
}

// The prompt ends in its default 0, and the backspace puts the cursor on it. An answer without a
// number counts as 0.
uint32_t AskSmallDefault(Dialogue& dlg, std::string_view prompt) {
  dlg.TermText(prompt);
  dlg.TermChar(8);
  Dialogue::Number n = dlg.ReadNumber();
  return n.ok ? n.value : 0;
}

// The members are collected first, so that agg need not be read after the net has removed it. Only
// then are the nodes themselves deleted.
void RemoveColouredNode(Net& net, bool isPlace, Aggregate* agg) {
  std::vector<Node*> members;
  for (Node* m : agg->members)
    if (m != nullptr) members.push_back(m);
  net.RemoveAggregate(isPlace, agg);
  for (Node* m : members) net.DeleteNode(m);
}

// Makes the member nodes one by one and asks for what belongs to each. The count must not exceed
// what FreeMemberNumbers gave for the same next, or NextMemberNumber would run out and answer 0.
void CreateColours(Dialogue& dlg, Net& net, const NetOptions& options, bool isPlace,
                   const ColourSet& set, Aggregate* agg, uint32_t& next) {
  char fixed = 0;
  for (uint32_t i = 1; i <= set.count; ++i) {
    dlg.TermText(" colour ");
    dlg.TermNumber(i, 4);
    dlg.TermText(": ");
    const uint32_t number = NextMemberNumber(net, isPlace, next);
    Node* member = net.NewNode(static_cast<NodeNumber>(number), isPlace);
    NameColour(dlg, set, i, member);
    member->aggregate = agg;
    agg->members[i - 1] = member;
    if (isPlace) {
      AskMarking(dlg, member, fixed);
      if (options.arcTimed) member->icp = AskSmallDefault(dlg, "   icp: 0");
    } else if (options.priorities) {
      member->priority = AskSmallDefault(dlg, "   prio: 0");
    }
    dlg.TermLn();
  }
}

}  // namespace

// Returns false when the list of nodes is to end, true to go on, also after a refused overwrite.
// On entry defaultNumber is the last number used: 0 offers 1, and after an input of 7 the next
// offer is 8.
bool InputColouredNode(Dialogue& dlg, Net& net, const NetOptions& options, bool isPlace,
                       ColourInputCounters& counters, uint32_t& defaultNumber) {
  ++defaultNumber;
  uint32_t number = defaultNumber;
  if (!AskColouredNumber(dlg, isPlace, number)) return false;
  defaultNumber = number;
  dlg.TermLn();
  if (Aggregate* old = net.FindAggregate(isPlace, number)) {
    if (!dlg.AskYesNo("Node exists already. Overwrite")) return true;
    RemoveColouredNode(net, isPlace, old);
  }
  Name name = MakeName("");
  dlg.ReadName(name);
  dlg.TermLn();
  uint32_t& next = isPlace ? counters.nextPlace : counters.nextTransition;
  // The colours are settled before the new aggregate is inserted, so a node cannot be chosen as
  // the source of its own colour set.
  const ColourSet set = AskColours(dlg, net, options, FreeMemberNumbers(net, isPlace, next));
  if (set.count == 0) return false;
  std::unique_ptr<Aggregate> fresh = Net::NewAggregate(number, set.count);
  fresh->name = name;
  Aggregate* agg = net.InsertAggregate(isPlace, std::move(fresh));
  CreateColours(dlg, net, options, isPlace, set, agg, next);
  // The transition must already be in the net with its colours, since InputArcs finds it by
  // number.
  if (!isPlace) {
    InputArcs(dlg, net, options, true, number);
    InputArcs(dlg, net, options, false, number);
  }
  return true;
}

namespace {

// A '!' or the end of the input leaves before the net is touched, and Enter alone gives net number
// 0. The default number starts again at 0 for the transitions, as the two kinds are numbered
// separately.
void InputColouredSystem(Dialogue& dlg, Net& net, const NetOptions& options) {
  for (;;) {
    dlg.TermText("Input of Coloured Petri Net nr: ");
    Dialogue::Number n = dlg.ReadNumber();
    if (n.terminator == '!' || n.terminator == 0) return;
    if (n.ok || n.terminator == EOL) {
      net.number = n.ok ? n.value : 0;
      break;
    }
  }
  dlg.TermText("   Net");
  dlg.ReadName(net.name);
  dlg.TermLn();
  ColourInputCounters counters;
  dlg.TermText("Please, give first the places and the initial marking.", true);
  uint32_t defaultNumber = 0;
  while (InputColouredNode(dlg, net, options, true, counters, defaultNumber)) {
  }
  dlg.TermText("Give next the transitions and the arcs.", true);
  defaultNumber = 0;
  while (InputColouredNode(dlg, net, options, false, counters, defaultNumber)) {
  }
}

}  // namespace

void InputColouredNet(Dialogue& dlg, Net& net, const NetOptions& options) {
  HaltOnExhaustion(dlg, NodeOverflow, [&] { InputColouredSystem(dlg, net, options); });
}

// --- arcs ----------------------------------------------------------------------

void InputArcs(Dialogue& dlg, Net& net, const NetOptions& options, bool pre, uint32_t transition) {
  dlg.TermText(pre ? "Pre-" : "Post-");
  dlg.TermText("arc input mode: (C)opy , (E)xpression, by (H)and > ");
  // Enter means by hand; a key other than C, E and H leaves this direction without arcs.
  char key = UpperLetter(static_cast<char>(dlg.ReadKey()));
  if (key == EOL) key = 'H';
  if (key != 'C' && key != 'E' && key != 'H') {
    dlg.TermLn();
    return;
  }
  dlg.TermChar(key);
  dlg.TermLn();
  // The cast relies on the ArcMode values being the key letters. Each mode function returns the
  // mode to go on with, so the loop switches modes until Quit.
  ArcMode mode = static_cast<ArcMode>(key);
  while (mode != ArcMode::Quit) {
    if (mode == ArcMode::Hand)
      mode = ArcsByHand(dlg, net, pre, transition);
    else
      mode = ArcsByExpression(dlg, net, options, pre, mode == ArcMode::Copy, transition);
  }
}

namespace {

void ShowFiring(Dialogue& dlg, const Aggregate& t) {
  dlg.TermText("Firing the transition");
  dlg.TermNumber(t.number, 1);
  dlg.TermChar('.');
  dlg.TermText(TrimmedName(t.name));
}

// The coloured place chosen in the arc modes, with the running default.
struct PlaceAnswer {
  Aggregate* place = nullptr;
  char key = 0;  // 0 for a place (or an unknown number), else E, C, H or Q
};

// The coloured place after the given number, starting again at the first.
uint32_t NextPlaceDefault(Net& net, uint32_t after) {
  const AggregateList& places = net.ColouredPlaces();
  if (places.empty()) return 0;
  for (const auto& a : places)
    if (a->number > after) return a->number;
  return places.front()->number;
}

// Enter takes the default, a letter in allowedModes comes back as key, and '@' or Q as 'Q'. An
// answer with neither place nor key means that the caller has to ask again.
PlaceAnswer AskArcPlace(Dialogue& dlg, Net& net, uint32_t& defaultNumber,
                        std::string_view allowedModes) {
  dlg.TermText("place nr. ");
  ShowNumberDefault(dlg, defaultNumber);
  Dialogue::Number n = dlg.ReadNumber();
  PlaceAnswer answer;
  const char t = UpperLetter(n.terminator);
  if (!n.ok && t != EOL) {
    if (t == '@' || IsKey(t, 'Q')) answer.key = 'Q';
    if (allowedModes.find(t) != std::string_view::npos) answer.key = t;
    if (answer.key == 0) dlg.TermLn();
    return answer;
  }
  const uint32_t number = n.ok ? n.value : defaultNumber;
  answer.place = net.FindAggregate(true, number);
  if (answer.place == nullptr) {
    dlg.TermText("  place unknown", true);
    return answer;
  }
  dlg.TermChar(8);
  dlg.TermChar('.');
  dlg.WriteName(answer.place->name, true);
  // The default moves on only after a place was found, so repeated Enter walks through all
  // coloured places in turn.
  defaultNumber = NextPlaceDefault(net, number);
  return answer;
}

// Copy mode: the arcs between P' and T' in the asked direction, colour by
// colour, become arcs between the chosen place and the transition.
void CopyArcs(Dialogue& dlg, Net& net, const NetOptions& options, bool pre, Aggregate& place,
              Aggregate& transition) {
  dlg.TermLn();
  // This chooses which bag is read, while pre sets the direction of the new arcs; the two are
  // independent, so post-arcs can be made from existing pre-arcs.
  const bool fromPlace = dlg.AskYesNo("arc to be copied runs from a place to a transition");
  const NodeChoice p = AskNode(dlg, net, options, true, false);
  dlg.TermLn();
  if (!p.Found()) return;
  const NodeChoice t = AskNode(dlg, net, options, false, false);
  dlg.TermLn();
  if (!t.Found()) return;
  Aggregate* otherPlace = net.FindAggregate(true, p.aggregate);
  Aggregate* otherTransition = net.FindAggregate(false, t.aggregate);
  if (otherPlace == nullptr || otherTransition == nullptr) return;
  // Colours are matched by index, which needs equal sizes on both sides.
  if (otherPlace->MemberCount() != place.MemberCount() ||
      otherTransition->MemberCount() != transition.MemberCount()) {
    dlg.TermText("colourset sizes differ", true);
    return;
  }
  struct Arc {
    uint32_t i, j, weight;
  };
  // The arcs are gathered before any is set, because P' and T' may be the very nodes being filled
  // and the bag being walked must not change meanwhile.
  std::vector<Arc> arcs;
  for (uint32_t i = 1; i <= otherTransition->MemberCount(); ++i) {
    const Node* ti = otherTransition->members[i - 1];
    if (ti == nullptr) continue;
    for (const BagCell& cell : fromPlace ? ti->preArcs : ti->postArcs) {
      // Position 0 means that the arc leads to a node which is no colour of P'.
      const uint32_t j = otherPlace->PositionOf(cell.node);
      if (j != 0) arcs.push_back({i, j, cell.count});
    }
  }
  for (const Arc& a : arcs)
    SetColourArc(net, pre, place.members[a.j - 1], transition.members[a.i - 1], a.weight);
}

// One term of an arc expression; the shift is used by the identity alone.
struct Term {
  uint32_t weight = 1;
  char function = 0;
  uint32_t shift = 0;
};

// Here n counts the transition's colours and m the place's, both at least 1 because they are used
// as divisors. For n = 6, m = 3 the result is "IFS"; for n = 3, m = 9 it is "IMHD".
// InputExpression repeats these conditions for its menu, so both have to be changed together.
std::string OfferedFunctions(uint32_t n, uint32_t m) {
  std::string offered = "I";
  if (m < n && n % m == 0) offered += "FS";
  if (n < m && m % n == 0) offered += "MH";
  if (m == n * n) offered += "D";
  return offered;
}

}  // namespace

// Gives the place colours, counted from 1, that belong to transition colour r. F needs m to divide
// n with m <= n, M and H need n to divide m; OfferedFunctions offers them only under such
// conditions.
std::vector<uint32_t> ExpressionColours(char function, uint32_t shift, uint32_t n, uint32_t m,
                                        uint32_t r) {
  std::vector<uint32_t> colours;
  switch (function) {
    case 'I':
      // The shift is cyclic: r = 3, shift = 1, m = 3 gives 3 % 3 + 1 = 1. The sum is taken in 64
      // bits so that a large shift does not wrap.
      colours.push_back(static_cast<uint32_t>((uint64_t{r} + shift - 1) % m + 1));
      break;
    case 'F':
      // The first component of pair r: with n = 6, m = 2 each holds n / m = 3 pairs, so r = 5
      // gives 4 / 3 + 1 = 2.
      colours.push_back((r - 1) / (n / m) + 1);
      break;
    case 'S':
      // The second component of pair r: with m = 3, r = 5 gives 4 % 3 + 1 = 2.
      colours.push_back((r - 1) % m + 1);
      break;
    case 'M':
      // The pairs with first component r, leaving out (r, r): n = 3, m = 9, r = 2 gives 4 and 6.
      for (uint32_t l = 1; l <= m / n; ++l)
        if (l != r) colours.push_back((r - 1) * (m / n) + l);
      break;
    case 'H':
      // The pairs with second component r, again without (r, r): n = 3, m = 9, r = 2 gives 2 and
      // 8.
      for (uint32_t l = 1; l <= m / n; ++l)
        if (l != r) colours.push_back((l - 1) * n + r);
      break;
    case 'D':
      // Just the pair (r, r): n = 3, r = 2 gives 5, the colour that M and H skip.
      colours.push_back((r - 1) * n + r);
      break;
    default:
      break;
  }
  return colours;
}

void ApplyExpressionTerm(Net& net, bool pre, Aggregate& place, Aggregate& transition, char function,
                         uint32_t shift, uint32_t weight) {
  const uint32_t n = transition.MemberCount();
  const uint32_t m = place.MemberCount();
  if (n == 0 || m == 0) return;
  for (uint32_t r = 1; r <= n; ++r)
    for (uint32_t c : ExpressionColours(function, shift, n, m, r))
      if (c >= 1 && c <= m)
        SetColourArc(net, pre, place.members[c - 1], transition.members[r - 1], weight);
}

namespace {

// The function letter of a term (one of offered); Q or '@' for the end.
char ReadFunction(Dialogue& dlg, const std::string& offered) {
  for (;;) {
    const char c = dlg.ReadChar();
    if (c == 'Q' || c == '@' || c == 0) return 'Q';
    if (offered.find(c) != std::string::npos) {
      return c;
    }
  }
}

// Reads one term; returns the key after it ('+' for another term, else the end).
char ReadTerm(Dialogue& dlg, const std::string& offered, Term& term, bool& ok) {
  ok = false;
  Dialogue::Number n = dlg.ReadNumber();
  char after = UpperLetter(n.terminator);
  term = Term{};
  // Q or '@' ends the expression early, also straight after a multiplicity
  if (IsKey(after, 'Q') || after == '@') return 'Q';
  if (n.ok) term.weight = n.value;
  if (after != '*') dlg.TermChar('*');
  dlg.TermChar('(');
  // The function letter may follow the number directly, as in "2F". Otherwise ReadFunction reads
  // on and skips a typed '(' because it is not an offered letter.
  if (offered.find(after) != std::string::npos)
    term.function = after;
  else
    term.function = ReadFunction(dlg, offered);
  if (term.function == 'Q') return 'Q';
  after = dlg.ReadChar();
  if (term.function == 'I' && after == '+') {
    Dialogue::Number s = dlg.ReadNumber();
    term.shift = s.ok ? s.value : 0;
    after = UpperLetter(s.terminator);
  }
  if (after == ')') after = dlg.ReadChar();
  dlg.TermChar(')');
  ok = true;
  return after;
}

void InputExpression(Dialogue& dlg, Net& net, bool pre, Aggregate& place, Aggregate& transition) {
  const uint32_t n = transition.MemberCount();
  const uint32_t m = place.MemberCount();
  dlg.TermLn();
  dlg.TermText("functions:  (I)dentity, ");
  if (m < n && n % m == 0) dlg.TermText("(F)irst component, (S)econd component, ");
  if (n < m && m % n == 0) dlg.TermText("(M)ine, (H)is, ");
  if (m == n * n) dlg.TermText("(D)iagonal, ");
  dlg.TermLn();
  dlg.TermText("expression: ");
  const std::string offered = OfferedFunctions(n, m);
  for (;;) {
    Term term;
    bool ok = false;
    const char after = ReadTerm(dlg, offered, term, ok);
    // Terms take effect as they are read, so a later Q keeps the earlier ones. A refused
    // multiplicity drops its own term only.
    if (ok && term.weight >= MaxMultiplicity)
      dlg.TermText(" multiplicity too big");
    else if (ok)
      ApplyExpressionTerm(net, pre, place, transition, term.function, term.shift, term.weight);
    if (after != '+') break;
    dlg.TermChar('+');
  }
  dlg.TermLn();
}

}  // namespace

// Asks for places one after another and fills each by copying or by an expression. E and C switch
// between the two inside this loop, so only Hand or Quit is ever returned.
ArcMode ArcsByExpression(Dialogue& dlg, Net& net, const NetOptions& options, bool pre, bool copy,
                         uint32_t transition) {
  Aggregate* t = net.FindAggregate(false, transition);
  if (t == nullptr) return ArcMode::Quit;
  ShowFiring(dlg, *t);
  dlg.TermText(pre ? " REMOVES from" : " SENDS to", true);
  uint32_t defaultNumber = NextPlaceDefault(net, 0);
  for (;;) {
    const PlaceAnswer answer = AskArcPlace(dlg, net, defaultNumber, "ECH");
    if (answer.key == 'Q') {
      dlg.TermLn();
      return ArcMode::Quit;
    }
    if (answer.key == 'E' || answer.key == 'C') {
      copy = answer.key == 'C';
      dlg.TermText(copy ? "Copy     " : "Expression", true);
      continue;
    }
    if (answer.key == 'H') {
      dlg.TermText("by hand   ", true);
      return ArcMode::Hand;
    }
    if (answer.place == nullptr) continue;
    if (copy)
      CopyArcs(dlg, net, options, pre, *answer.place, *t);
    else
      InputExpression(dlg, net, pre, *answer.place, *t);
  }
}

namespace {

// The bag of one place for transition colour i: terms multiplicity '*' colour.
void InputColourBag(Dialogue& dlg, Net& net, bool pre, Aggregate& place, Node* colour) {
  dlg.TermText(" bag: ");
  for (;;) {
    Dialogue::Number w = dlg.ReadNumber();
    const char wt = UpperLetter(w.terminator);
    if (wt == '@' || wt == 'Q' || wt == 0) break;  // with or without a multiplicity
    // The first number of a term is the multiplicity, whatever ends it; a bare Enter stands for 1,
    // and the colour is asked for next.
    const uint32_t weight = w.ok ? w.value : 1;
    if (wt != '*') dlg.TermChar('*');
    Dialogue::Number c = dlg.ReadNumber();
    const char after = UpperLetter(c.terminator);
    if (!c.ok) break;
    // Checked before members is indexed. An unknown colour drops its term and the bag goes on,
    // whatever key came after it.
    if (c.value == 0 || c.value > place.MemberCount()) {
      dlg.TermText("colour unknown; continue  + ");
      continue;
    }
    if (weight >= MaxMultiplicity)
      dlg.TermText(" multiplicity too big");
    else
      SetColourArc(net, pre, place.members[c.value - 1], colour, weight);
    if (after != '+') break;
  }
  dlg.TermLn();
}

}  // namespace

// Goes through the transition's colours one by one, asking for places under each. E or C leaves at
// once for the other mode, which works on the whole transition; the arcs set so far stay and the
// remaining colours are not asked for.
ArcMode ArcsByHand(Dialogue& dlg, Net& net, bool pre, uint32_t transition) {
  Aggregate* t = net.FindAggregate(false, transition);
  if (t == nullptr) return ArcMode::Quit;
  for (uint32_t i = 1; i <= t->MemberCount(); ++i) {
    Node* colour = t->members[i - 1];
    ShowFiring(dlg, *t);
    dlg.TermLn();
    dlg.TermText("         under colour");
    dlg.TermNumber(i, 1);
    dlg.TermChar('.');
    dlg.TermText(colour ? TrimmedName(colour->name) : "");
    dlg.TermText(pre ? " REMOVES from" : " SENDS to", true);
    uint32_t defaultNumber = NextPlaceDefault(net, 0);
    for (;;) {
      const PlaceAnswer answer = AskArcPlace(dlg, net, defaultNumber, "EC");
      // Q ends only the current colour; the outer loop goes on with the next one.
      if (answer.key == 'Q') {
        dlg.TermLn();
        break;
      }
      if (answer.key == 'C' || answer.key == 'E') {
        dlg.TermText(answer.key == 'C' ? "Copy    " : "Expression", true);
        return static_cast<ArcMode>(answer.key);
      }
      if (answer.place != nullptr) InputColourBag(dlg, net, pre, *answer.place, colour);
    }
  }
  return ArcMode::Quit;
}

// --- folding -------------------------------------------------------------------

namespace {

// The order of members fixes the colour indices: members[0] becomes colour 1. The back pointers
// stay right after the move, since moving the unique_ptr does not move the aggregate.
Aggregate* MakeAggregate(Net& net, bool isPlace, uint32_t number, const Name& name,
                         const std::vector<Node*>& members) {
  std::unique_ptr<Aggregate> fresh =
      Net::NewAggregate(number, static_cast<uint32_t>(members.size()));
  fresh->name = name;
  for (std::size_t i = 0; i < members.size(); ++i) {
    fresh->members[i] = members[i];
    members[i]->aggregate = fresh.get();
  }
  return net.InsertAggregate(isPlace, std::move(fresh));
}

void FoldAll(Net& net, bool isPlace) {
  std::vector<Node*> members = net.NodeVector(isPlace);
  if (members.empty()) return;
  MakeAggregate(net, isPlace, 1, MakeName(isPlace ? "allplaces" : "alltransitions"), members);
}

// Each node becomes the only colour of its own aggregate, numbered 1, 2, 3 and so on. The
// aggregate has to take over the node's name before the node is renamed.
void FoldTrivially(Net& net, bool isPlace) {
  uint32_t number = 0;
  for (Node* node : net.NodeVector(isPlace)) {
    MakeAggregate(net, isPlace, ++number, node->name, {node});
    node->name = MakeName(isPlace ? "black" : "unique");
  }
}

void WriteOnTerminal(Dialogue& dlg, const NodeSet& set) {
  TerminalOutput terminal(dlg, false);
  NodeSetWrite(dlg, set, 0, 4);
  dlg.OutLn();
}

// One round of folding by hand: the numbers the user gives for aggregate
// number; true when the aggregate was made.
bool FoldRound(Dialogue& dlg, Net& net, bool isPlace, uint32_t number, NodeSet& unassigned,
               bool& inputEnded) {
  dlg.TermText("Please, give the numbers of those", true);
  dlg.TermText(isPlace ? "places to become colours of place nr."
                       : "transitions to become colours of transition nr.");
  dlg.TermNumber(number, 1);
  dlg.TermLn();
  dlg.TermText("Available numbers: ");
  WriteOnTerminal(dlg, unassigned);
  dlg.TermText("> ");
  NodeSet chosen;
  for (;;) {
    Dialogue::Number n = dlg.ReadNumber();
    // Noted at every read, so that FoldByHand can stop although nodes are still unassigned.
    inputEnded = n.terminator == 0;
    if (!n.ok) break;
    // only a non-number ends the list: '@' or Enter straight after a number
    // ends that number, and the reading goes on
    if (NodeSetHas(unassigned, n.value)) NodeSetIncl(chosen, n.value);
  }
  dlg.TermLn();
  // Nothing chosen, like a refusal below, leaves unassigned as it was, and the same aggregate
  // number is offered again.
  if (chosen.Empty()) return false;
  dlg.TermText(isPlace ? "place nr. " : "transition nr. ");
  dlg.TermNumber(number, 0);
  dlg.TermText(" will have the following colours:");
  WriteOnTerminal(dlg, chosen);
  if (!dlg.AskYesNo(" ok")) return false;
  std::vector<Node*> members;
  for (uint32_t m : chosen) members.push_back(net.FindNode(m, isPlace));
  Name name = MakeName("");
  dlg.TermText(" and the ");
  dlg.ReadName(name);
  dlg.TermLn();
  MakeAggregate(net, isPlace, number, name, members);
  // Only after the aggregate exists are its nodes withdrawn, so no node can become a colour of two
  // aggregates.
  NodeSetMinus(unassigned, chosen);
  return true;
}

// Repeats rounds until every node is assigned or the input ends; the number advances only when a
// round made an aggregate.
void FoldByHand(Dialogue& dlg, Net& net, bool isPlace) {
  NodeSet unassigned = net.NumberSet(isPlace);
  uint32_t number = 1;
  bool inputEnded = false;
  while (!unassigned.Empty() && !inputEnded)
    if (FoldRound(dlg, net, isPlace, number, unassigned, inputEnded)) ++number;
}

void Fold(Dialogue& dlg, Net& net) {
  dlg.TermText("Fold the P/T-net to a 1-place;1-transition CPN.....A", true);
  dlg.TermText("                 by hand...........................B", true);
  dlg.TermText("                 to a trivially coloured CPN.......C", true);
  dlg.TermText(" choice> ");
  char key = 0;
  while (key != 'A' && key != 'B' && key != 'C')
    key = UpperLetter(static_cast<char>(dlg.ReadKey()));
  dlg.TermChar(key);
  dlg.TermLn();
  // The old aggregates go only after a valid choice and before any new one is made, as the new
  // numbering starts at 1 again.
  net.ReleaseAggregates();
  for (bool isPlace : {true, false}) {
    if (key == 'A')
      FoldAll(net, isPlace);
    else if (key == 'B')
      FoldByHand(dlg, net, isPlace);
    else
      FoldTrivially(net, isPlace);
  }
  dlg.OutText("P/T-net folded ");
  dlg.OutText(key == 'A'   ? "to 1-place,1-transition CPN."
              : key == 'B' ? "by hand."
                           : "to a trivially coloured CPN.");
  dlg.OutLn();
}

}  // namespace

void FoldNet(Dialogue& dlg, Net& net, const NetOptions&) {
  HaltOnExhaustion(dlg, NodeOverflow, [&] { Fold(dlg, net); });
}

}  // namespace tirm
