// The reductions offered to the graph construction, and the analysis
// menu's symmetries.
#include "statespace/SymmetriesGraph.h"

#include <algorithm>
#include <memory>

#include "Session.h"
#include "firing/StubbornSets.h"
#include "firing/StubbornSetsExtensions.h"
#include "statespace/ReachabilityGraph.h"
#include "statespace/Symmetries.h"

namespace tirm {

namespace {

// The stored states by the representative of their orbit: a state is looked
// up by its successor's representative, and a new state is entered under
// its own.
struct SymmetricLookup {
  VectorStore representatives;
  // Entry 0 is a filler, because representative numbers start at 1 and 0 reports a failed store.
  std::vector<StateNumber> stateOf{0};  // by representative number
  // Working buffers kept between calls, so that each lookup need not allocate them anew.
  std::vector<uint32_t> key, marking, clocks;
  bool started = false;
};

// Returns the number of a stored state with the same representative, or 0 when there is none.
// After 0 the caller must store the successor as the very next state, since its number is already
// entered: with 7 states stored, 8 is noted.
StateNumber FindSymmetric(const SymmetryGroup& group, GraphStore& store, SymmetricLookup& lookup,
                          std::span<const uint32_t> marking, std::span<const uint32_t> clocks) {
  // While only state 1 is stored the table is rebuilt at each call, which also drops the entries
  // of an earlier graph.
  if (!lookup.started || store.StateCount() == 1) {
    // a new graph: its initial state is state 1
    lookup.representatives.Init(clocks.empty() ? marking.size() : 2 * marking.size());
    lookup.stateOf.assign(1, 0);
    lookup.started = true;
    lookup.marking.resize(marking.size());
    lookup.clocks.resize(clocks.size());
    store.LoadState(1, lookup.marking, lookup.clocks);
    group.Canonical(lookup.marking, lookup.clocks, lookup.key);
    bool isNew = false;
    if (lookup.representatives.Store(lookup.key, isNew) == 0) throw std::bad_alloc();
    lookup.stateOf.push_back(1);
  }
  // Canonical's search is bounded, so two symmetric states may get different keys. That only
  // stores an extra state; equal keys still mean symmetric states.
  group.Canonical(marking, clocks, lookup.key);
  bool isNew = false;
  const uint32_t n = lookup.representatives.Store(lookup.key, isNew);
  if (n == 0) throw std::bad_alloc();
  if (!isNew) return lookup.stateOf[n];
  // not stored: the successor becomes the next state
  lookup.stateOf.push_back(store.StateCount() + 1);
  return 0;
}

}  // namespace

// The closures hold references to the session's options and group, the firing context and the
// graph's store, so these must outlive their use.
void InstallGraphReductions(Session& session, FiringContext& firing, ComputedGraph& graph) {
  GraphReductions& r = graph.reductions;
  const NetOptions& options = session.options;
  SymmetryGroup& group = session.symmetries;
  r.stubbornUsable = [&options] { return StubbornSets::Applicable(options); };
  r.diamondUsable = [&options] {
    return options.EffectiveRule() != 'S' && !options.synchros && !options.arcTimed &&
           !options.priorities;
  };
  r.stubbornRelease = [&firing] {
    StubbornOf(firing).Release();
    firing.SetStubbornRequest(false);
  };
  // Status and generator count are copied now; a later computation hands its new values back
  // through computeSymmetries.
  r.symmetryStatus = group.Status();
  r.symmetryGenerators = group.Generators();
  r.computeSymmetries = [&session, &firing, &group](char& status) {
    ComputeSymmetries(session, firing, group);
    status = group.Status();
    return group.Generators();
  };
  r.freeSymmetries = [&group] { group.Free(); };
  // Shared ownership keeps the table alive after this function returns, and copies of the closure
  // use the same table.
  auto lookup = std::make_shared<SymmetricLookup>();
  GraphStore& store = graph.store;
  r.findSymmetric = [&group, &store, lookup](std::span<const uint32_t> marking,
                                             std::span<const uint32_t> clocks) {
    return FindSymmetric(group, store, *lookup, marking, clocks);
  };
  r.initialSymmetric = [&group] { return group.InitialStateSymmetric(); };
  // Collects the whole class of each fired transition. With classes 1, 4 and 2, 3, fired 4 gives
  // 1, 4. The list fired must be ascending for the binary search.
  r.equivalentToFired = [&group](const std::vector<uint16_t>& fired) {
    std::vector<uint16_t> equivalent;
    for (const auto& cls : group.TransitionClasses()) {
      const bool hit = std::any_of(cls.begin(), cls.end(), [&](uint32_t t) {
        return std::binary_search(fired.begin(), fired.end(), static_cast<uint16_t>(t));
      });
      if (hit)
        for (uint32_t t : cls) equivalent.push_back(static_cast<uint16_t>(t));
    }
    // Classes are appended one after another and may interleave: 1, 4, 2, 3 becomes 1, 2, 3, 4.
    std::sort(equivalent.begin(), equivalent.end());
    return equivalent;
  };
}

void AnalysisSymmetries(Session& session) {
  SymmetryGroup& group = session.symmetries;
  // An interrupted or failed computation also leaves a status other than '?', so the question
  // comes then too.
  if (group.Status() != '?') {
    if (!session.dlg.AskYesNo("Compute the symmetries once again")) return;
    group.Free();
  }
  FiringContext firing(session.dlg, session.options);
  ComputeSymmetries(session, firing, group);
}

}  // namespace tirm
