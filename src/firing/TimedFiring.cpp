// The clocks of timed firing: the delay before a transition may fire, the
// earliest delay of a state, and the clock stop times.
#include "firing/StepRule.h"

#include <algorithm>

#include "netio/Options.h"
#include "shell/Dialogue.h"

namespace tirm {

// ---------------------------------------------------------------- clocks

uint32_t FiringContext::TransitionDelay(uint32_t t, std::span<const uint32_t> clocks) const {
  uint64_t d = 0;
  const uint32_t first = net_.pre.begin[t];
  const uint32_t last = net_.pre.begin[t + 1];
  for (uint32_t i = first; i < last; ++i) {
    const uint64_t clock = clocks[net_.preArcs[i].place];
    // Raises d to the longest wait of the arcs so far. Earliest time 5 with clock 2 gives 3;
    // earliest 4 with clock 3 then leaves it, as 3 + 3 exceeds 4. A clock past its earliest time
    // never reaches the subtraction, which would wrap.
    if (clock + d <= net_.preEft[i]) d = net_.preEft[i] - clock;
  }
  for (uint32_t i = first; i < last; ++i) {
    const uint64_t clock = clocks[net_.preArcs[i].place];
    // Needs the final d, hence a second pass: with d = 3, clock 3 and latest time 5, the clock
    // would stand at 6, too late to fire.
    if (net_.preLft[i] != InfiniteDelay && clock + d > net_.preLft[i]) return InfiniteDelay;
  }
  return static_cast<uint32_t>(d);
}

uint32_t FiringContext::EarliestDelay(std::span<const uint32_t> marking,
                                      std::span<const uint32_t> clocks) const {
  return EarliestDelayOf(spontaneous_, marking, clocks);
}

uint32_t FiringContext::EarliestDelayOf(std::span<const uint32_t> transitions,
                                        std::span<const uint32_t> marking,
                                        std::span<const uint32_t> clocks) const {
  // Remains the answer when no transition has concession or each of them comes too late.
  uint32_t earliest = InfiniteDelay;
  for (uint32_t t : transitions)
    if (HasConcession(t, false, 0, marking, marking, clocks))
      earliest = std::min(earliest, TransitionDelay(t, clocks));
  return earliest;
}

void FiringContext::ComputeClockStopTimes() {
  clockStop_.assign(net_.PlaceCount(), 0);
  for (uint32_t i = 0; i < net_.preArcs.size(); ++i) {
    const uint32_t lft = net_.preLft[i];
    // Positions beyond the latest time all fail alike, so latest 5 stops the clock at 6. Without a
    // latest time nothing changes after the earliest one.
    const uint32_t stop = lft != InfiniteDelay ? lft + 1 : net_.preEft[i];
    uint32_t& cst = clockStop_[net_.preArcs[i].place];
    cst = std::max(cst, stop);
  }
  WriteClockStopTimes();
}

}  // namespace tirm
