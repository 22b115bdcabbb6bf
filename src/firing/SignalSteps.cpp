// The signal extension of steps: the transitions a step forces through its
// signal arcs, joined to the step when they can fire with it.
#include "firing/StepRule.h"

#include <algorithm>

#include "firing/StepWork.h"
#include "netio/Options.h"
#include "shell/Dialogue.h"

using namespace tirm::steps;

namespace tirm {

// ---------------------------------------------------------------- signals

void FiringContext::SignalReach(std::span<const uint32_t> step, std::vector<uint32_t>& candidates,
                                std::vector<uint32_t>& reached) {
  // inReach_ marks the members of R: the step and the transitions that joined
  inReach_.resize(net_.TransitionCount(), 0);
  // The result is the least set closed under the signal rules. Starting from the step, a
  // transition with its conjunction flag set joins once all its sources have joined, any other
  // once one source has. Transitions that never join stay in candidates.
  for (uint32_t t : step) inReach_[t] = 1;
  auto inR = [&](uint32_t s) { return inReach_[s] != 0; };
  reached.clear();
  bool changed = true;
  // One pass is not enough when a source has a higher index than its target. If 1 signals 5, 5
  // signals 3 and the candidates are 3 and 5, the first pass takes only 5 and the second takes 3.
  // The loop ends because a repeated pass has removed at least one candidate.
  while (changed && !candidates.empty()) {
    changed = false;
    std::size_t keep = 0;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
      const uint32_t t = candidates[i];
      auto sources = net_.Sources(t);
      const bool joins = net_.conjunction[t] ? std::all_of(sources.begin(), sources.end(), inR)
                                             : std::any_of(sources.begin(), sources.end(), inR);
      if (joins) {
        inReach_[t] = 1;
        reached.push_back(t);
        changed = true;
      } else {
        candidates[keep++] = t;
      }
    }
    candidates.resize(keep);
  }
  // Only the marks set above are taken back, so inReach_ is all zero for the next call without
  // clearing the whole vector.
  for (uint32_t t : step) inReach_[t] = 0;
  for (uint32_t t : reached) inReach_[t] = 0;
  std::sort(reached.begin(), reached.end());
}

// Expects reduced_ to hold the marking and leaves it that way on return. A false result means the
// step stays as it is. The early return leaves old content in extensions, so the caller may read
// it only after true.
bool FiringContext::ExtendStep(std::span<const uint32_t> step, uint32_t delay,
                               std::span<const uint32_t> marking, std::span<const uint32_t> clocks,
                               StepList& extensions) {
  Scratch& scratch = *scratchBuffers_;
  // F: everything the step's transitions signal, directly or not
  forcedCandidates_.clear();
  NextStamp();
  for (uint32_t t : step) {
    for (uint32_t f : SignalClosure(t)) {
      if (seen_[f] == stamp_) continue;
      seen_[f] = stamp_;
      forcedCandidates_.push_back(f);
    }
  }
  if (forcedCandidates_.empty()) return false;
  std::sort(forcedCandidates_.begin(), forcedCandidates_.end());
  for (uint32_t t : step)
    for (const auto& arc : net_.Pre(t)) reduced_[arc.place] -= arc.weight;
  std::vector<uint32_t>& passed = scratch.passed;
  passed.clear();
  for (uint32_t f : forcedCandidates_)
    if (HasConcession(f, timed_, delay, reduced_, marking, clocks)) passed.push_back(f);
  std::vector<uint32_t>& reached = scratch.reached;
  // A forced transition that failed its test may have been the source of one that passed, so the
  // survivors are traced from the step again.
  if (passed.size() != forcedCandidates_.size() && !passed.empty()) {
    SignalReach(step, passed, reached);
    passed.swap(reached);
  }
  extensions.Clear();
  if (!passed.empty()) {
    StepList& subsets = scratch.extSubsets;
    MaximalSubsetsOn(passed, reduced_, marking, subsets);
    StepList& reachedSets = scratch.reachedSets;
    reachedSets.Clear();
    for (uint32_t i = 0; i < subsets.Size(); ++i) {
      std::vector<uint32_t>& candidates = scratch.candidates;
      candidates.assign(subsets[i].begin(), subsets[i].end());
      // Choosing a subset can drop a signal source, which strands its targets. Tracing again may
      // shrink two subsets to nested sets or to nothing, and KeepMaximal removes those.
      SignalReach(step, candidates, reached);
      reachedSets.Add(reached);
    }
    scratch.reachedAlive.assign(reachedSets.Size(), 1);
    KeepMaximal(reachedSets, scratch.reachedAlive, extensions);
  }
  for (uint32_t t : step)
    for (const auto& arc : net_.Pre(t)) reduced_[arc.place] += arc.weight;
  return !extensions.Empty();
}

// A step with extensions is replaced by its unions with them, while the others survive unchanged
// behind the new ones.
void FiringContext::ExtendBySignals(StepList& list, uint32_t delay,
                                    std::span<const uint32_t> marking,
                                    std::span<const uint32_t> clocks) {
  Scratch& scratch = *scratchBuffers_;
  reduced_.assign(marking.begin(), marking.end());
  StepList& blocks = scratch.blocks;  // the new steps, block after block in processing order
  std::vector<uint32_t>& blockEnds = scratch.blockEnds;
  StepList& kept = scratch.kept;
  StepList& extensions = scratch.extensions;
  std::vector<uint32_t>& merged = scratch.extMerged;
  blocks.Clear();
  blockEnds.clear();
  kept.Clear();
  for (uint32_t i = 0; i < list.Size(); ++i) {
    if (!ExtendStep(list[i], delay, marking, clocks, extensions)) {
      kept.Add(list[i]);
      continue;
    }
    for (uint32_t x = 0; x < extensions.Size(); ++x) {
      Union(list[i], extensions[x], merged);
      if (blocks.Words() + merged.size() > listLimit_) throw ListExploded{};
      blocks.Add(merged);
    }
    blockEnds.push_back(blocks.Size());
  }
  if (blockEnds.empty()) return;
  // every block went to the front of the list: the last block comes first
  StepList& out = scratch.out;
  out.Clear();
  // With block ends 2 and 3, entry 2 is written first, then entries 0 and 1: the blocks are
  // reversed, but the order inside a block is kept.
  for (std::size_t b = blockEnds.size(); b-- > 0;) {
    const uint32_t from = b == 0 ? 0 : blockEnds[b - 1];
    for (uint32_t s = from; s < blockEnds[b]; ++s) out.Add(blocks[s]);
  }
  for (uint32_t s = 0; s < kept.Size(); ++s) out.Add(kept[s]);
  std::swap(list, out);
}

}  // namespace tirm
