#pragma once
// The reductions of the step set plugged into the firing rule: stubborn
// sets, the diamond reduction and synchronisation sets. Every firing context
// carries one (see MakeFiringReductions); the firing session, the graph
// construction and the minimal-path search reach it through ReductionsOf.

#include <cstdint>
#include <functional>

#include "firing/Diamonds.h"
#include "firing/StepRule.h"
#include "firing/StubbornSets.h"
#include "firing/SynchronisationSets.h"

namespace tirm {

class FiringReductions : public FiringExtensions {
 public:
  bool PrepareSynchronisation(FiringContext& ctx) override;
  void SynchronisationFilter(FiringContext& ctx, StepList& list) override;
  bool HasDiamondTables() const override { return true; }
  bool PrepareDiamonds(FiringContext& ctx) override;
  bool DiamondSteps(FiringContext& ctx, std::span<const uint32_t> maximal, StepList& result,
                    uint32_t earlier) override;
  void DiamondPostFilter(FiringContext& ctx, StepList& list) override;
  bool StubbornSteps(FiringContext& ctx, std::span<const uint32_t> marking,
                     StepList& result) override;
  void ReleaseTables(FiringContext& ctx) override;

  StubbornSets stubborn;
  Diamonds diamonds;
  SynchronisationSets synchros;
  // The number of states generated so far, written when the stubborn
  // reduction breaks down during a graph construction.
  std::function<uint32_t()> generatedStates;
};

// The reductions of the firing context.
FiringReductions& ReductionsOf(FiringContext& ctx);
// The stubborn sets of the firing context (goal modes for the minimal paths).
inline StubbornSets& StubbornOf(FiringContext& ctx) {
  return ReductionsOf(ctx).stubborn;
}

}  // namespace tirm
