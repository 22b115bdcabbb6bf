#pragma once
// The concession predicate: a predicate that holds in every state in which
// at least one of some given transitions has concession. A forced
// transition fires only together with transitions that signal it, so its
// requirement includes theirs: for every way of satisfying its signals one
// conjunction requires the tokens of all the transitions taken together.
// Times are not taken into account.

#include <cstdint>
#include <span>

#include "firing/Predicates.h"

namespace tirm {

class Dialogue;
class Net;
struct Node;
struct NetOptions;

// More candidate sets than this are taken for exhausted memory: the sets a
// chain of forced transitions with several sources each gives can multiply
// without end in sight.
inline constexpr std::size_t ConcessionCandidateLimit = std::size_t{1} << 20;

// The predicate for the transitions in the order given (conjunctions hold
// only token atoms, numbered from 1). Empty when no transition requires a
// token. Throws std::bad_alloc when memory, or the candidate limit, runs out.
Predicate BuildConcessionPredicate(const Net& net, bool coloured,
                                   std::span<Node* const> transitions,
                                   std::size_t candidateLimit = ConcessionCandidateLimit);

// The dialogue: the transitions are asked for until none is given; the
// predicate is written to a predicate file when it has a conjunction.
void ConcessionPredicate(Dialogue& dlg, Net& net, const NetOptions& options);

}  // namespace tirm
