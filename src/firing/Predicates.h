#pragma once
// Predicates: disjunctions of numbered conjunctions of atoms that bound the
// token load or the clock position of single places. Read from the terminal
// or a predicate file, written to a predicate file, evaluated on a state.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "netio/Options.h"
#include "shell/Dialogue.h"

namespace tirm {

class Net;

// Category code of predicate files.
inline constexpr uint32_t PredicateCategory = 25;

struct PredicateAtom {
  bool negated = false;
  bool timeAtom = false;  // clock position instead of token load
  // The place: its number (with coloured tokens the number of the place of
  // one colour), and its position in the net's place list (0-based), which
  // indexes dense marking and clock vectors.
  uint16_t place = 0;
  uint32_t placeIndex = 0;
  // With coloured tokens: the coloured place and the colour's position in it
  // (from 1). Zero with black tokens.
  uint16_t colouredPlace = 0;
  uint32_t colourPosition = 0;
  uint32_t lower = 0;
  uint32_t upper = Infinite32;  // Infinite32: no upper bound ("oo")

  // Holds for this token load and clock position (negation included).
  bool Holds(uint32_t tokens, uint32_t clock) const;
};

struct PredicateConjunction {
  uint32_t number = 0;
  std::vector<PredicateAtom> atoms;  // in list order
};

// No conjunction: the empty predicate, never satisfied.
class Predicate {
 public:
  bool Empty() const { return conjunctions_.empty(); }
  const std::vector<PredicateConjunction>& Conjunctions() const { return conjunctions_; }

  // The readers' order: a new conjunction goes to the front, a new atom to
  // the front of the first conjunction's list.
  void AddConjunctionFront(uint32_t number);
  void AddConjunctionFront(PredicateConjunction conjunction);
  void AddAtomFront(const PredicateAtom& atom);  // needs a conjunction
  // Appends in list order (for building a predicate from known parts).
  void AddConjunctionBack(PredicateConjunction conjunction);

  void Free() { conjunctions_.clear(); }

 private:
  std::vector<PredicateConjunction> conjunctions_;
};

// The first satisfied conjunction in list order: true and its number, or
// false. marking[i] and clocks[i] belong to the place at list position i;
// clocks may be empty (untimed: time atoms then hold).
bool EvaluatePredicate(const Predicate& predicate, std::span<const uint32_t> marking,
                       std::span<const uint32_t> clocks, uint32_t& number);
// The same on the net's current marking and clock positions.
bool EvaluatePredicate(const Predicate& predicate, const Net& net, uint32_t& number);

void FreePredicate(Predicate& predicate);

// Reads a predicate. With a file name that file is read without asking; a
// missing file gives ": file not found" and false, and so does a named file
// that proves wrong (reading it again could not succeed). With an empty name
// "Predicate " is written and a file is chosen (category 25) or the predicate
// is read at the terminal; a wrong file then asks for another one. True when
// a predicate was read (or the dialogue ended).
bool ReadPredicate(Dialogue& dlg, Net& net, const NetOptions& options, Predicate& predicate,
                   std::string_view fileName);

// "Predicate " and a predicate output file (category 25) in the file format.
void WritePredicateFile(Dialogue& dlg, const Net& net, const NetOptions& options,
                        const Predicate& predicate);
// The file format itself, to the current output.
void WritePredicate(Dialogue& dlg, const Net& net, const NetOptions& options,
                    const Predicate& predicate);

}  // namespace tirm
