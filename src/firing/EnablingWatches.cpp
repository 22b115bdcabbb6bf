/*
 * Keeps each transition either in the enabled list or as a watch on one place where a pre-arc is
 * short, and carries this split from marking to marking. The first call, or one whose marking has
 * another size, builds the split from scratch. Later calls take the differences, retest the
 * enabled list if a load fell, then wake the watchers of places that gained tokens. The stored
 * marking must match the split, since the next differences are taken against it.
 */
#include "firing/EnablingWatches.h"

#include <algorithm>
#include <functional>

#include "firing/StepRule.h"

namespace tirm {

namespace {

// The first pre-arc of t whose place holds fewer tokens than the arc's
// weight, NoIndex when t is enabled.
uint32_t FirstShortArc(const CompiledNet& net, uint32_t t, const uint32_t* load) {
  const PlaceWeight* arcs = net.preArcs.data();
  const uint32_t end = net.pre.begin[t + 1];
  for (uint32_t i = net.pre.begin[t]; i < end; ++i)
    if (load[arcs[i].place] < arcs[i].weight) return i;
  return NoIndex;
}

}  // namespace

void EnablingWatches::Reset() {
  built_ = false;
  marking_.clear();
  watches_.clear();
  enabled_.clear();
}

void EnablingWatches::Place(const CompiledNet& net, uint32_t t, std::span<const uint32_t> marking) {
  const uint32_t arc = FirstShortArc(net, t, marking.data());
  if (arc == NoIndex)
    enabled_.push_back(t);
  else
    watches_[net.preArcs[arc].place].push_back({t, arc});
}

void EnablingWatches::Build(const CompiledNet& net, std::span<const uint32_t> marking) {
  marking_.assign(marking.begin(), marking.end());
  watches_.assign(net.PlaceCount(), {});
  enabled_.clear();
  for (uint32_t t = 0; t < net.TransitionCount(); ++t) Place(net, t, marking);
  built_ = true;
}

bool EnablingWatches::Differences(std::span<const uint32_t> marking) {
  raised_.clear();
  bool lowered = false;
  uint32_t* old = marking_.data();
  const uint32_t* load = marking.data();
  const std::size_t size = marking.size();
  std::size_t p = 0;
  // blocks of eight loads are compared as a whole first: most are equal
  for (; p < size; p += 8) {
    const std::size_t end = std::min(p + 8, size);
    uint32_t differ = 0;
    // One differing bit anywhere in the block leaves differ nonzero: equal loads 5 and 5 give 0,
    // while 5 and 7 give 2.
    for (std::size_t i = p; i < end; ++i) differ |= old[i] ^ load[i];
    if (differ == 0) continue;
    for (std::size_t i = p; i < end; ++i) {
      if (old[i] == load[i]) continue;
      if (load[i] > old[i])
        raised_.push_back(static_cast<uint32_t>(i));
      else
        lowered = true;
      // The old load is overwritten here, so a difference is reported once and the caller has to
      // act on it in the same call.
      old[i] = load[i];
    }
  }
  return lowered;
}

void EnablingWatches::Wake(const CompiledNet& net, uint32_t place,
                           std::span<const uint32_t> marking) {
  std::vector<Watch>& list = watches_[place];
  const uint32_t load = marking[place];
  const PlaceWeight* arcs = net.preArcs.data();
  std::size_t kept = 0;
  for (std::size_t i = 0; i < list.size(); ++i) {
    const Watch w = list[i];
    // The watched arc is still short, so no other arc needs testing: with weight 3, a rise from 1
    // to 2 keeps the watch.
    if (load < arcs[w.arc].weight) {
      list[kept++] = w;
      continue;
    }
    const uint32_t arc = FirstShortArc(net, w.transition, marking.data());
    if (arc == NoIndex)
      enabled_.push_back(w.transition);
    else if (arcs[arc].place == place)
      list[kept++] = {w.transition, arc};
    else
      watches_[arcs[arc].place].push_back({w.transition, arc});
  }
  list.resize(kept);
}

void EnablingWatches::RetestEnabled(const CompiledNet& net, std::span<const uint32_t> marking) {
  std::size_t kept = 0;
  for (uint32_t t : enabled_) {
    const uint32_t arc = FirstShortArc(net, t, marking.data());
    if (arc == NoIndex)
      enabled_[kept++] = t;
    else
      watches_[net.preArcs[arc].place].push_back({t, arc});
  }
  enabled_.resize(kept);
}

const std::vector<uint32_t>& EnablingWatches::Enabled(const CompiledNet& net,
                                                      std::span<const uint32_t> marking) {
  if (!built_ || marking_.size() != marking.size()) {
    Build(net, marking);
  } else {
    // the enabled list is tested before the watchers wake, so that a
    // transition that becomes disabled and then enabled again is met once
    if (Differences(marking)) RetestEnabled(net, marking);
    for (uint32_t p : raised_) Wake(net, p, marking);
  }
  // Sorting works on a copy, which the next call overwrites, so a caller must not hold the
  // returned reference across calls.
  sorted_.assign(enabled_.begin(), enabled_.end());
  std::sort(sorted_.begin(), sorted_.end(), std::greater<>());
  return sorted_;
}

}  // namespace tirm
