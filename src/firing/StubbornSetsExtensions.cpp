// The reductions of the step set as the firing rule calls them.
#include "firing/StubbornSetsExtensions.h"

#include <algorithm>

#include "netio/Options.h"
#include "shell/Dialogue.h"

namespace tirm {

// Hands the calls of the firing rule on to three groups of tables held in one object:
// synchronisation sets, diamonds and stubborn sets. The prepare calls fill tables, the step calls
// read them, and ReleaseTables empties all three. The stubborn search is given the diamond tables
// as well, so both must belong to the same context. When the stubborn reduction fails in mid-run,
// the user decides whether firing goes on without it.
std::unique_ptr<FiringExtensions> MakeFiringReductions() {
  return std::make_unique<FiringReductions>();
}

// The cast is unchecked: it holds only for a context whose extensions came from
// MakeFiringReductions.
FiringReductions& ReductionsOf(FiringContext& ctx) {
  return static_cast<FiringReductions&>(ctx.OwnExtensions());
}

bool FiringReductions::PrepareSynchronisation(FiringContext& ctx) {
  synchros.Release();
  if (ctx.SourceNet() == nullptr) return false;
  synchros.ObtainSynchroList(ctx, *ctx.SourceNet());
  const auto& sets = synchros.Sets();
  // True only when the first set is the whole spontaneous list, so false can also mean that other
  // sets are in force.
  return !sets.empty() && sets.front() == ctx.SpontaneousList();
}

void FiringReductions::SynchronisationFilter(FiringContext&, StepList& list) {
  if (!synchros.Sets().empty()) synchros.SynchroFilter(list);
}

bool FiringReductions::PrepareDiamonds(FiringContext& ctx) {
  return diamonds.Build(ctx);
}

bool FiringReductions::DiamondSteps(FiringContext& ctx, std::span<const uint32_t> maximal,
                                    StepList& result, uint32_t earlier) {
  if (!diamonds.Built()) diamonds.Build(ctx);
  // the enabled greedy transitions of this maximal set (none: no greediness)
  std::vector<uint32_t> greedy;
  if (ctx.GreedyInUse())
    for (uint32_t t : maximal)
      if (std::binary_search(ctx.EnabledGreedy().begin(), ctx.EnabledGreedy().end(), t))
        greedy.push_back(t);
  diamonds.DiamondSteps(ctx, maximal, greedy, result, earlier);
  return true;
}

void FiringReductions::DiamondPostFilter(FiringContext& ctx, StepList& list) {
  diamonds.DiamondPostFilter(ctx, list);
}

bool FiringReductions::StubbornSteps(FiringContext& ctx, std::span<const uint32_t> marking,
                                     StepList& result) {
  // Read before Steps runs, to tell two failures apart: not in force beforehand means a silent
  // fall back, in force means a breakdown just now.
  const bool wasInForce = stubborn.InForce();
  if (stubborn.Steps(ctx, diamonds, marking, result)) return true;
  result.Clear();
  if (!wasInForce) return false;  // never usable for this net
  // the reduction broke down: on without it, or not at all
  stubborn.Release();
  ctx.SetStubbornRequest(false);
  Dialogue& dlg = ctx.Dlg();
  if (!dlg.AskYesNo("......Stubborn reduction aborted, continue without")) {
    // The result was emptied above, so a no gives true with no steps.
    ctx.AbandonFiring();
    return true;
  }
  dlg.TermText("States generated: ");
  dlg.TermNumber(generatedStates ? generatedStates() : 0, 1);
  return false;
}

void FiringReductions::ReleaseTables(FiringContext&) {
  stubborn.Release();
  diamonds.Release();
  synchros.Release();
}

}  // namespace tirm
