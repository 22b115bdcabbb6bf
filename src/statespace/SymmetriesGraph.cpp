// The reductions offered to the graph construction.
#include "statespace/SymmetriesGraph.h"

#include "Session.h"
#include "firing/StubbornSets.h"
#include "firing/StubbornSetsExtensions.h"
#include "statespace/ReachabilityGraph.h"

namespace tirm {

void InstallGraphReductions(Session& session, FiringContext& firing, ComputedGraph& graph) {
  GraphReductions& r = graph.reductions;
  const NetOptions& options = session.options;
  r.stubbornUsable = [&options] { return StubbornSets::Applicable(options); };
  r.diamondUsable = [&options] {
    return options.EffectiveRule() != 'S' && !options.synchros && !options.arcTimed &&
           !options.priorities;
  };
  r.stubbornRelease = [&firing] {
    StubbornOf(firing).Release();
    firing.SetStubbornRequest(false);
  };
}

}  // namespace tirm
