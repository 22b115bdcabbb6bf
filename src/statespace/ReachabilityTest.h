#pragma once
// The reachability and coverability test of the graph analysis menu: is a
// marking (given by its number, typed in or read from a marking file) in the
// computed graph, which stored markings cover it, and the traces to the
// states that carry it.

namespace tirm {

struct GraphAnalysisContext;

// One test.
void ReachabilityTest(GraphAnalysisContext& ctx);
// The menu entry R: tests while "Once more" is answered yes.
void ReachabilityTests(GraphAnalysisContext& ctx);

}  // namespace tirm
