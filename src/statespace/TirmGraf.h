#pragma once
// The graph analysis menu and the listings of a computed graph: states, arcs,
// traces, the step list, states satisfying a predicate, predecessors, result
// files, and the conversion of a set of states into a predicate.

#include "net/TirmBase.h"
#include "netio/TirmOpts.h"
#include "shell/ReadWrite.h"
#include "statespace/TirmProp.h"

namespace tirm {

// Everything the graph analysis menu works on. The analysis menu builds it
// after a successful ComputeGraph; the graph object joins it as soon as the
// graph's header is published.
struct GraphMenuContext {
  Dialogue& dlg;
  NetOptions& options;
  Net& net;
  PropertyTable& properties;
};

// The graph analysis menu on the graph just computed. It returns when the user
// leaves it with Q; the graph is discarded (DiscardGraph) before it returns.
void GraphAnalysisSession(GraphMenuContext& context);

}  // namespace tirm
