#pragma once
// Places that no firing can make grow for good. A weighting y >= 0 of the
// places under which no transition raises the weighted token sum keeps that
// sum from rising along any firing sequence; so a marking that covers an
// earlier one on its path equals it on every place y weighs, and can be
// strictly larger only on the other places. Such weightings are combined
// here from the places' rows of the incidence matrix, eliminating one
// transition with a positive entry after the other; every combination kept
// is such a weighting, so a search cut short by its limits only finds fewer
// of them and the answer stays sound.

#include <cstdint>
#include <vector>

#include "statespace/StateStore.h"

namespace tirm {

// changes[t]: transition t's net change of the places (dense indices, merged
// as by MergeChanges). The result has one entry per place: 1 for a place
// that might grow (no weighting found covers it), 0 for one that cannot.
std::vector<uint8_t> IncreasablePlaces(std::size_t places,
                                       const std::vector<std::vector<EntryChange>>& changes);

}  // namespace tirm
