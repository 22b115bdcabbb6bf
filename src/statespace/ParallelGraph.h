#pragma once
// The reachability graph of a plain net built with several threads. The
// markings are explored in parallel (ParallelExploration.h); one depth-first
// pass over the stored successors, on a thread of its own, follows the
// exploration and numbers the states, the steps and the arcs exactly as the
// sequential search (GraphSearch.h) does. Once the exploration is complete,
// the other threads load the graph store in bulk behind it; where memory is short,
// one thread fills it state after state with the sequential search's calls,
// so that memory runs out where the search's does. The graph, its numbers,
// its arc order and every report are therefore those of the sequential
// search.

#include <optional>

#include "statespace/GraphSearch.h"

namespace tirm {

class FiringContext;

// The threads a graph construction may use: the processors this process may
// run on, or the number in the environment variable TIRM_THREADS (1 keeps
// every construction sequential).
unsigned GraphThreads();

// Whether the parallel construction gives the sequential search's graph
// under these settings: the plain rule, no time, no depth limit, no bad
// predicate, no symmetrical reduction, and no weak unboundedness test
// (coveringTestNeeded false).
bool ParallelGraphApplies(const FiringContext& firing, const SearchSettings& settings,
                          bool coveringTestNeeded);

// Whether the parallel construction is worth the given threads for the
// net: at least three (the numbering takes one, and two explore no faster
// than the sequential search builds the whole graph), and a net of
// many transitions that are not followed by watches, whose markings cost
// more to compute than to number and store.
bool ParallelGraphPays(const FiringContext& firing, unsigned threads);

struct ParallelSettings {
  unsigned threads = 2;
  // Bytes the exploration may take (the store's own limit holds for the
  // store); beyond them the sequential search builds the graph.
  std::size_t explorationMemory = SIZE_MAX;
  // How often the interrupt is polled while the threads explore.
  unsigned pollMilliseconds = 20;
};
// The exploration's share of the store's memory limit: the store is filled
// while the explored markings are still held.
std::size_t ExplorationMemoryFor(const GraphStore& store);

// Builds the graph from the firing's initial marking into the initialised,
// empty store. No result when the sequential search must build it instead
// (the store is then untouched): a count or a number that outgrows the
// parallel store, too little memory for it, or an interrupt before the
// initial marking was explored.
std::optional<SearchOutcome> BuildGraphInParallel(FiringContext& firing, GraphStore& store,
                                                  const SearchSettings& settings,
                                                  const ParallelSettings& parallel);

}  // namespace tirm
