#pragma once
// The graph the model checker walks: the states and arcs of the graph
// store, either complete or computed on demand while the checker searches
// (the frontier: arcs whose targets are not computed yet).

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "statespace/StateStore.h"

namespace tirm {

class FiringContext;

class CheckGraph {
 public:
  // firing is null for a complete graph; otherwise missing targets are
  // computed with it.
  CheckGraph(GraphStore& store, FiringContext* firing);

  // The initial state of an on-demand graph: state 1 with its enabled steps
  // as arcs without targets. False when memory ran out.
  bool StoreInitialState();

  GraphStore& Store() { return store_; }
  const GraphStore& Store() const { return store_; }
  bool OnDemand() const { return firing_ != nullptr; }
  uint32_t StateCount() const { return store_.StateCount(); }

  // The target of arc a of state s, computed when missing; 0 when memory ran
  // out (MemoryExhausted() then tells).
  StateNumber Target(StateNumber s, ArcIndex a);
  bool MemoryExhausted() const { return exhausted_ || store_.MemoryExhausted(); }
  // No arc without its target: the whole graph has been computed.
  bool FrontierEmpty() const { return missingArcs_ == 0; }
  // Computes every missing successor, depth first from state 1; false when
  // interrupted (the poll says so) or out of memory.
  bool Complete(const std::function<bool()>& interrupted);
  // Told every new state (for a counter on the terminal).
  void SetNewStateHook(std::function<void(uint32_t)> hook) { newState_ = std::move(hook); }

  // The marking (and clocks) of s, unpacked once per state asked.
  std::span<const uint32_t> Marking(StateNumber s);
  std::span<const uint32_t> Clocks(StateNumber s);
  uint32_t Delay(StateNumber s) const { return store_.StateDelay(s); }

 private:
  bool AddState(MarkingNumber m, ClockNumber c, StateNumber& s);
  void Load(StateNumber s);

  GraphStore& store_;
  FiringContext* firing_;
  uint64_t missingArcs_ = 0;
  bool exhausted_ = false;
  std::function<void(uint32_t)> newState_;
  StateNumber loaded_ = 0;
  std::vector<uint32_t> marking_, clocks_, next_, nextClocks_, steps_;
};

}  // namespace tirm
