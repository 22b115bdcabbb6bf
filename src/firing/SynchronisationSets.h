#pragma once
// Synchronisation sets: sets of spontaneous transitions that fire together.
// A step holding part of a set must hold as much of it as any other
// enabled step does. The list is obtained at the preparation of the firing,
// from the terminal or a synchro file, and checked for consistency.

#include <cstdint>
#include <span>
#include <vector>

#include "firing/StepRule.h"

namespace tirm {

class Net;

// Category code of synchro files.
inline constexpr uint32_t SynchroCategory = 10;

class SynchronisationSets {
 public:
  using SetList = std::vector<std::vector<uint32_t>>;  // dense indices, ascending

  // The dialogue (terminal or file), repeated until the list is consistent.
  void ObtainSynchroList(FiringContext& ctx, Net& net);
  // Messages to the terminal; false for an inconsistent list.
  static bool CheckSynchroList(const FiringContext& ctx, const SetList& list);
  // "Synchro-list " and an output file in the synchro format.
  void WriteSynchroFile(FiringContext& ctx, Net& net, const SetList& list);
  // The synchro file format on the current output.
  static void WriteSynchroList(FiringContext& ctx, const Net& net, const SetList& list);
  // Reads the sets from the open input; each new set goes to the front.
  static void ReadSynchroFile(FiringContext& ctx, const Net& net, SetList& list);
  // Removes the steps that hold less of a set than another step does.
  void SynchroFilter(StepList& list) const;
  // 1-based position of the first set holding the transition, 0 for none.
  uint32_t SynchroSetOf(uint32_t transition) const;

  const SetList& Sets() const { return sets_; }
  void SetSets(SetList sets) { sets_ = std::move(sets); }
  void Release() { sets_.clear(); }

 private:
  bool ReadFromTerminal(FiringContext& ctx, Net& net, SetList& list);
  SetList sets_;
};

}  // namespace tirm
