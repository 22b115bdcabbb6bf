#pragma once
// Boundedness of the underlying place/transition net: the reachable markings
// are explored depth first, transition by transition (signal arcs ignored,
// condition arcs respected as tests), and the search stops as soon as a new
// marking covers one on its own path from the initial marking, which proves
// that the path's loop pumps tokens without end. A search that exhausts the
// reachable markings without that proves the net bounded.
//
// The exploration is the graph construction's own search over a store of its
// own, so it runs at the graph construction's speed, and its covering test is
// pruned in the same way: only stacked markings with fewer tokens on the
// places that can grow at all are compared.

#include <cstdint>
#include <vector>

#include "statespace/GraphSearch.h"
#include "statespace/StateStore.h"

namespace tirm {

struct Session;
struct CompiledNet;

struct BoundednessOutcome {
  SearchOutcome search;
  // With a covering found: the markings on the path from the initial one to
  // the covering one (numbers as stored), and the transition (dense index)
  // fired after each but the last.
  std::vector<MarkingNumber> path;
  std::vector<uint32_t> fired;
};

// Explores the markings of the underlying net of net from its marking into
// store, which InitGraphStore has prepared for its places. A marking is a
// state; arc steps are transitions' dense indices plus 1.
BoundednessOutcome ExploreUnderlyingNet(const CompiledNet& net, GraphStore& store,
                                        const SearchSettings& settings);

// The trace of a covering found: every marking on the path as a place
// table, the covered one marked "covered properly!", with the transitions
// fired between them.
void WriteBoundednessTrace(Session& session, const CompiledNet& net, const GraphStore& store,
                           const BoundednessOutcome& outcome);

// The analysis menu's entry B: the decision with its messages, property B
// and, on request, the trace to the covering marking.
void DecideBoundedness(Session& session);

}  // namespace tirm
