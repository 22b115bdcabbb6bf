// The concession predicate of a set of transitions.
#include "firing/ConcessionPredicate.h"

#include <algorithm>
#include <new>
#include <vector>

#include "net/Net.h"
#include "netio/NetInput.h"
#include "netio/Options.h"
#include "shell/Dialogue.h"

namespace tirm {

namespace {

// A set of transitions that may fire together, ascending by number; an
// emptied candidate is dropped.
using Candidate = std::vector<Node*>;

bool ByNumber(const Node* a, const Node* b) {
  return a->number < b->number;
}

bool Contains(const Candidate& c, const Node* t) {
  return std::binary_search(c.begin(), c.end(), t, ByNumber);
}

// A forced transition's signals are satisfied inside c when all its sources
// (conjunction) or one of them (disjunction) belong to c.
bool SignalsSatisfied(const Candidate& c, const Node& t) {
  if (t.signals.empty()) return true;
  auto inside = [&c](const Node* s) { return s != nullptr && Contains(c, s); };
  return t.conjunction ? std::all_of(t.signals.begin(), t.signals.end(), inside)
                       : std::any_of(t.signals.begin(), t.signals.end(), inside);
}

Candidate Joined(const Candidate& c, std::span<Node* const> more) {
  Candidate joined = c;
  for (Node* t : more)
    if (t != nullptr && !Contains(joined, t))
      joined.insert(std::upper_bound(joined.begin(), joined.end(), t, ByNumber), t);
  return joined;
}

// A candidate whose forced members are not all signalled inside it is
// replaced by its extensions, appended to the list: by all sources of an
// unsatisfied conjunctive member, or by each source of a disjunctive one.
void Extend(std::vector<Candidate>& list, std::size_t i, std::size_t limit) {
  const Candidate c = std::move(list[i]);
  list[i].clear();
  for (const Node* s : c) {
    if (SignalsSatisfied(c, *s)) continue;
    const std::vector<Node*> sources(s->signals.begin(), s->signals.end());
    if (s->conjunction) {
      list.push_back(Joined(c, sources));
    } else {
      for (Node* u : sources) list.push_back(Joined(c, {&u, 1}));
    }
    if (list.size() > limit) throw std::bad_alloc();
  }
}

std::vector<Candidate> Candidates(std::span<Node* const> transitions, std::size_t limit) {
  std::vector<Candidate> list;
  for (auto t = transitions.rbegin(); t != transitions.rend(); ++t) list.push_back({*t});
  for (std::size_t i = 0; i < list.size(); ++i) {
    const Candidate& c = list[i];
    const bool satisfied =
        std::all_of(c.begin(), c.end(), [&c](const Node* t) { return SignalsSatisfied(c, *t); });
    if (!satisfied) Extend(list, i, limit);
  }
  return list;
}

// The tokens the candidate needs, by place position: the sum of its
// pre-arcs, raised to the weight of every condition arc.
void Required(const Candidate& c, const std::vector<uint32_t>& position,
              std::vector<uint64_t>& required) {
  std::fill(required.begin(), required.end(), 0);
  for (const Node* t : c)
    for (const BagCell& arc : t->preArcs) required[position[arc.node->number]] += arc.count;
  for (const Node* t : c)
    for (const BagCell& arc : t->conditions) {
      uint64_t& r = required[position[arc.node->number]];
      r = std::max<uint64_t>(r, arc.count);
    }
}

PredicateAtom AtLeast(const Node& place, uint32_t position, uint64_t tokens, bool coloured) {
  PredicateAtom atom;
  atom.place = place.number;
  atom.placeIndex = position;
  if (coloured && place.aggregate != nullptr) {
    atom.colouredPlace = static_cast<uint16_t>(place.aggregate->number);
    atom.colourPosition = place.aggregate->PositionOf(&place);
  }
  atom.lower = static_cast<uint32_t>(std::min<uint64_t>(tokens, Infinite32));
  atom.upper = Infinite32;
  return atom;
}

}  // namespace

Predicate BuildConcessionPredicate(const Net& net, bool coloured,
                                   std::span<Node* const> transitions, std::size_t candidateLimit) {
  const std::vector<Node*> places = net.NodeVector(true);
  std::vector<uint32_t> position(net.LargestNumber(true) + 1, 0);
  for (uint32_t i = 0; i < places.size(); ++i) position[places[i]->number] = i;
  std::vector<uint64_t> required(places.size(), 0);
  Predicate predicate;
  uint32_t k = 1;
  for (const Candidate& c : Candidates(transitions, candidateLimit)) {
    if (c.empty()) continue;
    Required(c, position, required);
    // Conjunctions and atoms are put at the front, as a reader would.
    PredicateConjunction conjunction;
    for (uint32_t i = static_cast<uint32_t>(places.size()); i-- > 0;)
      if (required[i] != 0)
        conjunction.atoms.push_back(AtLeast(*places[i], i, required[i], coloured));
    if (conjunction.atoms.empty()) continue;
    conjunction.number = k++;
    predicate.AddConjunctionFront(std::move(conjunction));
  }
  return predicate;
}

void ConcessionPredicate(Dialogue& dlg, Net& net, const NetOptions& options) {
  dlg.TermText("We define a predicate satisfied by all states such that at least one of", true);
  dlg.TermText("the transitions to be given has concession.", true);
  if (options.arcTimed) dlg.TermText("Sorry, we ignore time constraints.", true);
  std::vector<Node*> given;
  for (;;) {
    const NodeChoice choice = AskNode(dlg, net, options, false, options.Coloured());
    dlg.TermLn();
    if (choice.nodeRef == nullptr) break;
    given.push_back(choice.nodeRef);
  }
  if (given.empty()) return;
  try {
    const Predicate predicate = BuildConcessionPredicate(net, options.Coloured(), given);
    if (!predicate.Empty()) WritePredicateFile(dlg, net, options, predicate);
  } catch (const std::bad_alloc&) {
    // Without memory for the candidates nothing is written.
  }
}

}  // namespace tirm
