#pragma once
// Minimal paths from the initial state to a state that satisfies a
// predicate or carries a given (sub)marking: a uniform-cost search that
// generates states on the fly in order of increasing cost, stores each once
// (without arcs) and keeps for it the step and the state it was first
// reached by. Cost is the number of steps, the elapsed time or the sum of
// the values of the fired transitions.

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "statespace/StateStore.h"

namespace tirm {

struct Session;
class FiringContext;
class Predicate;

// The goal: a predicate, or target token counts (dense place indices) with
// the places that count (empty: all).
struct PathGoal {
  const Predicate* predicate = nullptr;
  std::vector<uint32_t> marking;
  std::vector<uint8_t> counted;
  bool Holds(std::span<const uint32_t> marking, std::span<const uint32_t> clocks) const;
};

struct PathSearchSettings {
  char measure = 'L';  // 'L' length, 'T' time, 'V' value
  // Per transition dense index (measure V); a transition with NoNode
  // ("oo") makes its steps unusable.
  std::vector<uint32_t> transitionValues;
  const Predicate* bad = nullptr;
  // Polled now and then; true: the user interrupted.
  std::function<bool()> interrupted;
  // Asked after an interrupt while the stubborn reduction is in force:
  // true to go on without it (the caller has ended it).
  std::function<bool()> continueWithoutStubborn;
  std::function<void(uint32_t)> progress;  // the number of states generated
};

struct PathSearchResult {
  bool found = false;
  StateNumber goal = 0;
  uint32_t cost = 0;
  bool aborted = false;
  bool memoryExhausted = false;
  bool deadReached = false;  // a dead state while the stubborn reduction was not in force
  uint32_t excluded = 0;     // successors dropped as bad
  uint32_t generated = 0;
  // Per state: the state and step it was first reached by (0 for the
  // initial state) and its delay (timed nets).
  std::vector<StateNumber> predecessor;
  std::vector<uint32_t> step;
  std::vector<uint32_t> delay;
  std::vector<StateNumber> Path() const;  // initial state .. goal
};

// The search on a prepared firing context from its current state; the
// store is initialised here and left filled for the path listing.
PathSearchResult SearchPath(FiringContext& firing, GraphStore& store, const PathGoal& goal,
                            const PathSearchSettings& settings);

// The analysis menu's entries P (predicate true) and O (a (sub)marking).
void MinimalPath(Session& session, bool toPredicate);

}  // namespace tirm
