// The terminal strongly connected components: the search, reversibility, the
// list of components and the time deadlocks.
#include "statespace/Components.h"

#include <algorithm>
#include <new>

#include "Session.h"
#include "firing/StepRule.h"
#include "statespace/GraphAnalyses.h"
#include "statespace/ReachabilityGraph.h"

namespace tirm {

namespace {

// Per-state flags of the search.
constexpr uint8_t OnStack = 1;
constexpr uint8_t Finished = 2;  // its component has been closed
constexpr uint8_t LeadsOut = 4;  // an arc leaves its component

// How many arcs pass between two polls of the interrupt.
constexpr uint32_t PollEvery = 1u << 16;

// One level of the depth-first search, standing in for a recursive call. Equal next and end mean
// that the state has no arc left to follow.
struct Frame {
  StateNumber state;
  ArcIndex next;   // the next arc to follow
  ArcIndex end;    // one past the state's last arc
  uint32_t index;  // discovery index of the state
};

// Tarjan's algorithm with the call stack replaced by frames_, so a long path costs heap memory and
// not call depth. Run drives it: FollowArc enters a new state through Push, and Finish leaves a
// state whose arcs are used up. With arcs 1 to 2, 2 to 3 and 3 to 2, state 3 gets low_ 2, state 2
// closes {2, 3} as terminal, and state 1 is marked LeadsOut and closes as not terminal. An object
// serves one run, because Run moves found_ out and resets nothing.
class ComponentSearch {
 public:
  // States count from 1, so the arrays have one entry more than there are states. Both arguments
  // are kept as references and must outlive the search.
  ComponentSearch(const GraphStore& store, const std::function<bool()>& interrupted)
      : store_(store),
        interrupted_(interrupted),
        low_(std::size_t{store.StateCount()} + 1, 0),
        flags_(std::size_t{store.StateCount()} + 1, 0) {}

  std::vector<TerminalComponent> Run(bool& wasInterrupted) {
    wasInterrupted = false;
    if (store_.StateCount() == 0) return {};
    Push(1);
    uint32_t untilPoll = PollEvery;
    while (!frames_.empty()) {
      if (--untilPoll == 0) {
        untilPoll = PollEvery;
        if (interrupted_ && interrupted_()) {
          wasInterrupted = true;
          break;
        }
      }
      Frame& top = frames_.back();
      // The index moves on before FollowArc can push a frame, so this state resumes at its
      // following arc once the child is done.
      if (top.next != top.end)
        FollowArc(top, store_.ArcOf(top.next++).target);
      else
        Finish();
    }
    // Components are collected in the order they close; callers get the last closed one first.
    std::reverse(found_.begin(), found_.end());
    return std::move(found_);
  }

 private:
  void Push(StateNumber s) {
    low_[s] = ++discovered_;
    flags_[s] |= OnStack;
    members_.push_back(s);
    const ArcIndex first = store_.FirstArc(s);
    // FirstArc gives 0 for a state without arcs; next and end are then both 0 and the next turn of
    // Run finishes the state.
    frames_.push_back({s, first, first == 0 ? 0 : first + store_.ArcCountOf(s), discovered_});
  }

  void FollowArc(Frame& top, StateNumber t) {
    // Such an arc neither lowers low_ nor marks the state as LeadsOut.
    if (t == 0 || t > store_.StateCount()) return;  // not computed
    if (low_[t] == 0) {
      Push(t);  // invalidates top
    } else if (flags_[t] & OnStack) {
      // low_[t] may already be smaller than t's own index. It still names an open state that t can
      // reach, so the root test in Finish stays right.
      low_[top.state] = std::min(low_[top.state], low_[t]);
    } else {
      flags_[top.state] |= LeadsOut;  // t lies in a closed component
    }
  }

  // The top state has no arc left.
  void Finish() {
    const Frame top = frames_.back();
    frames_.pop_back();
    // An unchanged low_ means that no open state discovered earlier can be reached from here, so
    // this state is the root of its component.
    if (low_[top.state] == top.index) {
      CloseComponent(top.state);
      // The parent's arc led into the component just closed, and the parent is not part of it.
      if (!frames_.empty()) flags_[frames_.back().state] |= LeadsOut;
    } else if (!frames_.empty()) {
      uint32_t& parentLow = low_[frames_.back().state];
      parentLow = std::min(parentLow, low_[top.state]);
    }
  }

  // The members from root up form a component; it is terminal when none of
  // them has an arc out of it.
  void CloseComponent(StateNumber root) {
    TerminalComponent c{root, root};
    bool terminal = true;
    for (;;) {
      const StateNumber s = members_.back();
      members_.pop_back();
      // Read the flag before the next assignment wipes it.
      if (flags_[s] & LeadsOut) terminal = false;
      // This replaces the whole byte, so OnStack goes too, and FollowArc treats a later arc into s
      // as leaving its component.
      flags_[s] = Finished;
      c.first = std::min(c.first, s);
      c.last = std::max(c.last, s);
      if (s == root) break;
    }
    if (terminal) found_.push_back(c);
  }

  const GraphStore& store_;
  const std::function<bool()>& interrupted_;
  std::vector<uint32_t> low_;  // 0: not yet discovered
  std::vector<uint8_t> flags_;
  std::vector<Frame> frames_;
  // Holds more than the path in frames_: a finished state stays here until the root of its
  // component closes.
  std::vector<StateNumber> members_;  // the states of open components
  std::vector<TerminalComponent> found_;
  uint32_t discovered_ = 0;
};

void WriteInterval(Dialogue& dlg, const TerminalComponent& c) {
  dlg.OutNumber(c.first, 5);
  if (c.last != c.first) {
    dlg.OutText(" ..");
    dlg.OutNumber(c.last, 0);
  }
}

void WriteComponentList(Dialogue& dlg, const std::vector<TerminalComponent>& components) {
  dlg.OutText("   Nr: Nodes");
  dlg.OutLn();
  uint32_t number = 0;
  for (const TerminalComponent& c : components) {
    dlg.OutNumber(++number, 5);
    dlg.OutText(":");
    WriteInterval(dlg, c);
    dlg.OutLn();
  }
  dlg.OutLn();
}

// Walks the number interval, relying on a terminal component having no foreign state between first
// and last.
bool AllDelaysZero(const GraphStore& store, const TerminalComponent& c) {
  for (StateNumber s = c.first; s <= c.last; ++s)
    if (store.StateDelay(s) != 0) return false;
  return true;
}

void WriteTimeDeadlocks(Dialogue& dlg, const GraphStore& store,
                        const std::vector<TerminalComponent>& components) {
  uint32_t found = 0;
  for (const TerminalComponent& c : components) {
    // Testing first is enough for deadness, since in a component of several states each one has an
    // arc to follow. What remains is a component that cannot be left and in which no delay lets
    // time pass.
    if (store.IsDead(c.first) || !AllDelaysZero(store, c)) continue;
    if (found == 0) {
      dlg.OutText("There are time deadlocks.");
      dlg.OutLn();
      dlg.OutText("At least the states in the following intervals are time deadlocks:");
      dlg.OutLn();
    }
    dlg.OutNumber(++found, 3);
    dlg.OutText(":");
    WriteInterval(dlg, c);
    dlg.OutText(",");
    dlg.OutLn();
  }
  if (found == 0) {
    dlg.OutText("There are no time deadlocks.");
    dlg.OutLn();
  }
}

// The search with its messages and the conclusion on reversibility.
void SearchComponents(GraphAnalysisContext& ctx) {
  Dialogue& dlg = ctx.session.dlg;
  ComponentsState& cs = ctx.state.components;
  dlg.OutText("Computing the terminal strongly connected components");
  dlg.OutLn();
  bool interrupted = false;
  try {
    cs.components = FindTerminalComponents(
        ctx.graph.store, [&dlg] { return dlg.UserInterrupt(); }, interrupted);
  } catch (const std::bad_alloc&) {
    cs.components.clear();
    cs.computable = false;
    dlg.OutText("Sorry, not enough memory.");
    dlg.OutLn();
    return;
  }
  dlg.OutText("ready");
  dlg.OutLn();
  // Components missing after an interrupt decide nothing.
  cs.interrupted = interrupted;
  if (interrupted) return;
  // State 1 reaches all states found by the search, so a terminal component containing it must be
  // the whole graph. The size test also keeps front() off an empty list.
  const bool connected = cs.components.size() == 1 && cs.components.front().first == 1;
  Session& s = ctx.session;
  if (!connected) {
    dlg.OutText("The computed graph is not strongly connected.");
    dlg.OutLn();
    s.properties.SetProperty(dlg, s.options, prop::Reversible, 'N');
  } else {
    dlg.OutText("The computed graph is strongly connected.");
    dlg.OutLn();
    // Stubborn reduction leaves out part of the behaviour, so a strongly connected reduced graph
    // does not prove the net reversible.
    if (!s.options.stubbornReduction)
      s.properties.SetProperty(dlg, s.options, prop::Reversible, 'Y');
  }
}

}  // namespace

std::vector<TerminalComponent> FindTerminalComponents(const GraphStore& store,
                                                      const std::function<bool()>& interrupted,
                                                      bool& wasInterrupted) {
  ComponentSearch search(store, interrupted);
  return search.Run(wasInterrupted);
}

// Collects each step once by writing stamp into seenMark, which saves clearing the array between
// components. The stamp must be nonzero and new for each call: step 7 marked 1 by the first
// component is collected again under stamp 2.
std::vector<uint32_t> ComponentSteps(const GraphStore& store, const TerminalComponent& c,
                                     std::vector<uint32_t>& seenMark, uint32_t stamp) {
  std::vector<uint32_t> steps;
  for (StateNumber s = c.first; s <= c.last; ++s) {
    const ArcIndex first = store.FirstArc(s);
    if (first == 0) continue;
    const ArcIndex end = first + store.ArcCountOf(s);
    for (ArcIndex a = first; a < end; ++a) {
      const uint32_t step = store.ArcOf(a).step;
      if (step >= seenMark.size()) seenMark.resize(std::size_t{step} + 1, 0);
      if (seenMark[step] == stamp) continue;
      seenMark[step] = stamp;
      steps.push_back(step);
    }
  }
  std::sort(steps.begin(), steps.end());
  return steps;
}

bool ComputeComponents(GraphAnalysisContext& ctx, bool write) {
  ComponentsState& cs = ctx.state.components;
  if (!ctx.graph.results.graphComputed || !ctx.graph.results.componentsAllowed) return false;
  Dialogue& dlg = ctx.session.dlg;
  // A search that was interrupted or ran out of memory is not repeated either, because computed is
  // set below in both cases.
  if (!cs.computed && cs.computable) SearchComponents(ctx);
  if (write && !cs.components.empty() && dlg.AskYesNo("Write the tscc\"s")) {
    if (cs.computable && !cs.interrupted) {
      dlg.OutText("All terminal strongly connected components:");
      dlg.OutLn();
      WriteComponentList(dlg, cs.components);
      // Asked just for a complete list, since a missing component could hold a time deadlock.
      if (ctx.graph.store.Timed() && dlg.AskYesNo("Search time deadlocks"))
        WriteTimeDeadlocks(dlg, ctx.graph.store, cs.components);
    } else {
      dlg.OutText("Terminal strongly connected components found:");
      dlg.OutLn();
      WriteComponentList(dlg, cs.components);
    }
  }
  cs.computed = true;
  // True also follows a failed or interrupted search, so callers must look at computable and
  // interrupted as well.
  return true;
}

}  // namespace tirm
