#pragma once
// The step store: every step that the firing rule produces is stored once and
// known from then on by its StepNumber. Numbers are 1, 2, 3, ... in the order
// of first storage; equal steps (equal sets of transitions) share one number.
// Steps are kept as ascending lists of dense transition indices in one arena
// and found through an open-addressing hash of those lists, so a lookup costs
// one pass over the step and never compares it with all stored steps.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "net/NodeContainers.h"

namespace tirm {

class Dialogue;

using StepNumber = uint32_t;  // 0 = no step

// What the writers need to know of a transition, by dense index.
struct TransitionLabel {
  uint32_t number = 0;        // the transition's NodeNumber
  std::string name;           // up to its first blank, empty for a blank name
  uint32_t aggregate = 0;     // coloured transition number, 0 when none
  std::string aggregateName;  // up to its first blank
  uint32_t colour = 0;        // position in the aggregate, from 1
};

// The lines the node-set writer gives for transitions: the label, then every
// entry in width followed by '.' and its name (names shown, name not blank)
// and ','; continuation lines start with five blanks. Coloured tokens write
// the coloured transition, ';' and the colour position instead.
std::vector<std::string> NodeEntryLines(const std::vector<TransitionLabel>& entries, bool nodeNames,
                                        uint32_t width, std::string label, uint32_t lineLength,
                                        bool coloured = false, bool colourNames = false);

class StepStore {
 public:
  StepStore();

  // The labels of the transitions by dense index, held by the compiled net
  // (set when firing is prepared; they must outlive the store); the writers
  // use them. Without them a transition is written by its index.
  void SetLabels(const std::vector<TransitionLabel>& labels) { labels_ = &labels; }
  void SetLabels(std::vector<TransitionLabel>&&) = delete;
  const std::vector<TransitionLabel>& Labels() const { return labels_ ? *labels_ : noLabels_; }
  // Coloured tokens: steps are written by coloured transition and colour.
  void SetColoured(bool on) { coloured_ = on; }

  // Stores the step given by its transitions' dense indices in strictly
  // ascending order and returns its StepNumber; an empty step gives 0. On
  // exhaustion (memory or the store's word limit) returns 0 and sets
  // OutOfMemory(); no exception leaves.
  StepNumber StoreStep(std::span<const uint32_t> transitions) noexcept;
  // The number of an already stored step, 0 when it was never stored.
  StepNumber FindStep(std::span<const uint32_t> transitions) const;

  uint32_t StepCount() const { return static_cast<uint32_t>(starts_.size() - 1); }
  bool OutOfMemory() const { return outOfMemory_; }
  // True when n names a stored step (n in 1 .. StepCount).
  bool StepByNumber(StepNumber n) const { return n >= 1 && n <= StepCount(); }
  // The step's transitions as ascending dense indices; empty for no step.
  std::span<const uint32_t> StepTransitions(StepNumber n) const {
    if (!StepByNumber(n)) return {};
    return {words_.data() + starts_[n - 1], starts_[n] - starts_[n - 1]};
  }
  // The step's transitions as ascending NodeNumbers, and as a set of them.
  std::vector<uint32_t> StepTransitionNumbers(StepNumber n) const;
  NodeSet StepTransitionSet(StepNumber n) const;

  // Writes the step: a line end, the StepNumber (at least numberWidth wide)
  // and ':', then every transition in columnWidth followed by '.' and its name
  // when names are shown, and ','. Lines are broken at the line length with
  // continuation lines of five blanks. toTerminal writes it to the terminal
  // instead of the current output.
  void WriteStep(Dialogue& dlg, bool toTerminal, bool nodeNames, bool colourNames, StepNumber n,
                 uint32_t columnWidth, uint32_t numberWidth = 4) const;
  // WriteStep for 1 .. StepCount with node and colour names.
  void WriteAllSteps(Dialogue& dlg, bool toTerminal, uint32_t columnWidth) const;
  // The text WriteStep produces (without the leading line end); lineLength
  // decides the breaks.
  std::string StepText(bool nodeNames, bool colourNames, StepNumber n, uint32_t columnWidth,
                       uint32_t numberWidth, uint32_t lineLength, bool coloured) const;

  // Forgets every step; the next StoreStep gives number 1 again.
  void ResetStepStore();

  // Upper bound of the arena in transition entries; storing beyond it fails
  // like an exhausted memory (keeps a runaway computation inside its bounds).
  void SetWordLimit(std::size_t words) { wordLimit_ = words; }

 private:
  static uint64_t HashOf(std::span<const uint32_t> transitions);
  uint32_t SlotOf(std::span<const uint32_t> transitions, uint64_t hash) const;
  void GrowTable();

  const std::vector<TransitionLabel>* labels_ = nullptr;
  static inline const std::vector<TransitionLabel> noLabels_;
  std::vector<uint32_t> words_;   // the transitions of all steps, step after step
  std::vector<uint32_t> starts_;  // step n occupies words_[starts_[n-1] .. starts_[n])
  std::vector<uint64_t> hashes_;  // per step
  std::vector<uint32_t> table_;   // open addressing: StepNumber or 0
  std::size_t wordLimit_;
  bool outOfMemory_ = false;
  bool coloured_ = false;
};

}  // namespace tirm
