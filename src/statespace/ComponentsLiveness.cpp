// Liveness of steps and transitions decided from the terminal strongly
// connected components: a step (transition) is live when it labels an arc
// leaving a state of every terminal component.
#include <algorithm>
#include <new>

#include "Session.h"
#include "firing/StepRule.h"
#include "statespace/Components.h"
#include "statespace/GraphAnalyses.h"
#include "statespace/ReachabilityGraph.h"
#include "statespace/Symmetries.h"

namespace tirm {

namespace {

// Decides liveness from the step lists of the terminal components. CollectSteps fills steps_,
// which LiveSteps and LiveTransitions read; LiveTransitions in turn fills transitions_, which
// CollectiveLiveness needs. The order in Run follows from this. Both vectors are appended to and
// not cleared, so an object is good for one run.
class LivenessCheck {
 public:
  explicit LivenessCheck(GraphAnalysisContext& ctx)
      : ctx_(ctx), s_(ctx.session), dlg_(ctx.session.dlg), store_(ctx.graph.store) {}

  void Run() {
    // In a reversible net the initial state can be reached again from everywhere, so whatever
    // occurred once can occur again and the components need not be examined.
    if (s_.properties.Is(prop::Reversible, 'Y')) {
      StepLive();
      return;
    }
    CollectSteps();
    // Under the symmetrical reduction the conclusions are drawn for whole transition classes, and
    // the step and property results below are skipped.
    if (Symmetric()) {
      LiveClasses(LiveTransitions());
      return;
    }
    // False means that StepLive has already reported and set the properties.
    if (!LiveSteps()) return;
    const NodeSet live = LiveTransitions();
    ConcludeTransitions(live);
    if (s_.options.Coloured()) WeakLiveness(live);
  }

 private:
  void Set(int entry, char value) { s_.properties.SetProperty(dlg_, s_.options, entry, value); }
  void Line(std::string_view text) {
    dlg_.OutText(text);
    dlg_.OutLn();
  }

  NodeSet Spontaneous() const {
    NodeSet set;
    const CompiledNet& net = ctx_.firing.Compiled();
    // The list holds indices into transitionNumbers; translating them makes the set comparable
    // with Fired and AllTransitions, which hold net numbers.
    for (uint32_t t : ctx_.firing.SpontaneousList()) NodeSetIncl(set, net.transitionNumbers[t]);
    return set;
  }
  NodeSet AllTransitions() const {
    NodeSet set;
    for (uint32_t n : ctx_.firing.Compiled().transitionNumbers) NodeSetIncl(set, n);
    return set;
  }
  NodeSet Fired() const {
    NodeSet set;
    for (uint16_t n : store_.FiredTransitions()) NodeSetIncl(set, n);
    return set;
  }

  // "The net is step-live." and what follows for the transitions.
  void StepLive() {
    Line("The net is step-live.");
    // Without dead transitions, step liveness carries over to all transitions. Otherwise the
    // result is limited to the case that all spontaneous transitions have fired; if that fails
    // too, no property is set.
    if (s_.properties.Is(prop::DeadTransitions, 'N')) {
      Set(prop::Live, 'Y');
    } else if (NodeSetSubset(Spontaneous(), Fired())) {
      Line("All spontaneous transitions are live.");
      Set(prop::Live, 'N');
      Set(prop::LiveIgnoringDead, 'Y');
    }
  }

  void CollectSteps() {
    std::vector<uint32_t> seen;
    uint32_t stamp = 0;
    // The stamp starts at 1 because ComponentSteps fills new marks with 0.
    for (const TerminalComponent& c : ctx_.state.components.components)
      steps_.push_back(ComponentSteps(store_, c, seen, ++stamp));
  }

  // The step liveness; false when the net is step-live (nothing follows).
  bool LiveSteps() {
    const uint32_t stepCount = ctx_.firing.Steps().StepCount();
    std::vector<uint32_t> inComponents(std::size_t{stepCount} + 1, 0);
    bool allEqual = true;
    for (const std::vector<uint32_t>& steps : steps_) {
      // The lists have no duplicates, so a list as long as stepCount contains all steps.
      if (steps.size() != stepCount) allEqual = false;
      for (uint32_t step : steps)
        if (step <= stepCount) ++inComponents[step];
    }
    if (allEqual) {
      StepLive();
      return false;
    }
    Line("The net is not step-live.");
    std::vector<uint32_t> live;
    for (uint32_t step = 1; step <= stepCount; ++step)
      if (inComponents[step] == steps_.size()) live.push_back(step);
    if (live.empty()) {
      Line("There is no live step.");
      // Transitions can be live without a live step: if one component has the step {t1, t2} and
      // another the step {t1}, t1 occurs in both. The caller therefore goes on.
      return true;
    }
    AnnounceList("There are live steps");
    const uint32_t width = ctx_.graph.results.transitionColumnWidth;
    const NetOptions& o = s_.options;
    for (uint32_t step : live)
      ctx_.firing.Steps().WriteStep(dlg_, false, o.transitionNames, o.transitionColours, step,
                                    width);
    dlg_.OutLn();
    return true;
  }

  // The heading of a list: "." on the terminal, ":" on the current output.
  void AnnounceList(std::string_view text) {
    dlg_.TermText(text);
    dlg_.TermText(".", true);
    dlg_.OutText(text);
    dlg_.OutText(":");
    dlg_.OutLn();
  }

  NodeSet TransitionsOf(const std::vector<uint32_t>& steps) const {
    NodeSet set;
    for (uint32_t step : steps) NodeSetUnion(set, ctx_.firing.Steps().StepTransitionSet(step));
    return set;
  }

  bool Symmetric() const {
    return s_.options.symmetricalReduction && s_.symmetries.Status() == 'G';
  }
  // The transition classes as sets, in class order.
  std::vector<NodeSet> Classes() const {
    std::vector<NodeSet> classes;
    for (const std::vector<uint32_t>& members : s_.symmetries.TransitionClasses()) {
      NodeSet set;
      for (uint32_t n : members) NodeSetIncl(set, n);
      classes.push_back(std::move(set));
    }
    return classes;
  }

  // With the symmetrical reduction a component stands for its images too:
  // every class that meets its transitions joins them.
  NodeSet LiveTransitions() {
    const std::vector<NodeSet> classes = Symmetric() ? Classes() : std::vector<NodeSet>{};
    NodeSet live = AllTransitions();
    for (const std::vector<uint32_t>& steps : steps_) {
      NodeSet set = TransitionsOf(steps);
      // Classes are matched against this copy, so a class that has joined cannot draw in further
      // ones.
      const NodeSet own = set;
      for (const NodeSet& c : classes)
        if (NodeSetMeets(c, own)) NodeSetUnion(set, c);
      NodeSetIntersect(live, set);
      // Moves the set away, so the intersection has to come first. The entry lands at the same
      // position as its component in steps_.
      transitions_.push_back(std::move(set));
    }
    return live;
  }

  void LiveClasses(const NodeSet& live) {
    const std::vector<NodeSet> classes = Classes();
    std::vector<uint32_t> liveClasses;
    // One member in the live set is enough for the class to count as collectively live.
    for (uint32_t k = 0; k < classes.size(); ++k)
      if (NodeSetMeets(classes[k], live)) liveClasses.push_back(k);
    if (liveClasses.empty()) {
      Line("There is no collectively live transition class.");
      return;
    }
    if (liveClasses.size() == classes.size()) {
      Line("All transition classes are collectively live.");
      return;
    }
    AnnounceList("There are collectively live transition classes");
    const NodeWriteOptions how = NodeWriteOptionsFor(s_.options, false);
    for (uint32_t k : liveClasses)
      NodeSetWriteNodes(dlg_, s_.net, how, classes[k], ctx_.graph.results.transitionColumnWidth,
                        k + 1);
    dlg_.OutLn();
  }

  void WriteTransitions(const NodeSet& set) {
    const NodeWriteOptions how = NodeWriteOptionsFor(s_.options, false);
    NodeSetWriteNodes(dlg_, s_.net, how, set, ctx_.graph.results.transitionColumnWidth, 0);
    dlg_.OutLn();
  }

  void ConcludeTransitions(const NodeSet& live) {
    if (NodeSetEqual(live, AllTransitions())) {
      Set(prop::Live, 'Y');
      return;
    }
    Set(prop::Live, 'N');
    // Transitions that never fired are the dead ones here. If 1, 2 and 3 exist, 1 and 2 fired and
    // both are live, the net is not live but is live when dead transitions are ignored.
    Set(prop::LiveIgnoringDead, NodeSetEqual(live, Fired()) ? 'Y' : 'N');
    if (NodeSetSubset(Spontaneous(), live)) Line("All spontaneous transitions are live.");
    if (live.Empty()) {
      Line("There is no live transition.");
      return;
    }
    dlg_.OutText("There are live transitions.");
    WriteTransitions(live);
  }

  // The coloured transitions of a set of transitions.
  NodeSet ColouredOf(const NodeSet& transitions) const {
    NodeSet coloured;
    for (uint32_t n : transitions) {
      const Node* t = s_.net.FindNode(n, false);
      if (t != nullptr && t->aggregate != nullptr) NodeSetIncl(coloured, t->aggregate->number);
    }
    return coloured;
  }

  void WriteNumbers(const NodeSet& set) {
    NodeSetWrite(dlg_, set, 0, 3);
    dlg_.OutLn();
  }

  void WeakLiveness(const NodeSet& live) {
    Line(">>> A transition is weakly live IFF it has a live colour.");
    NodeSet notWeak = ColouredOf(AllTransitions());
    NodeSetMinus(notWeak, ColouredOf(live));
    if (notWeak.Empty()) {
      Set(prop::WeaklyLive, 'Y');
      // A colour that is live can be reached from any state, so it also serves as the colour that
      // collective liveness asks for.
      Set(prop::CollectivelyLive, 'Y');
      return;
    }
    Set(prop::WeaklyLive, 'N');
    dlg_.OutText("The following transitions are not weakly live:");
    WriteNumbers(notWeak);
    CollectiveLiveness();
  }

  // Unlike weak liveness, this lets the colour differ between components. If transition 4 has the
  // colours 11 and 12, one component showing 11 and another 12, neither colour is live, yet both
  // components map to {4} and 4 is collectively live.
  void CollectiveLiveness() {
    Line(">>> A net is collectively live IFF");
    Line(">>> every transition is collectively live at the initial state.");
    Line(">>> A transition t is collectively live IFF");
    Line(">>> for every reachable state m there exists a colour c of t and a state m\"");
    Line(">>> reachable from m such that t has concession in colour c at m\".");
    const NodeSet reference = ColouredOf(Fired());
    // Shrinks to the coloured transitions found in all components, which is the list written when
    // the sets differ.
    NodeSet common = reference;
    bool allEqual = true;
    for (const NodeSet& transitions : transitions_) {
      const NodeSet coloured = ColouredOf(transitions);
      if (!NodeSetEqual(coloured, reference)) allEqual = false;
      NodeSetIntersect(common, coloured);
    }
    if (allEqual) {
      Set(prop::CollectivelyLive, 'Y');
      return;
    }
    Set(prop::CollectivelyLive, 'N');
    dlg_.OutText("The set of collectively live transitions is");
    WriteNumbers(common);
  }

  GraphAnalysisContext& ctx_;
  Session& s_;
  Dialogue& dlg_;
  const GraphStore& store_;
  std::vector<std::vector<uint32_t>> steps_;  // per component
  std::vector<NodeSet> transitions_;          // per component
};

}  // namespace

void CheckLiveness(GraphAnalysisContext& ctx) {
  Dialogue& dlg = ctx.session.dlg;
  ComponentsState& cs = ctx.state.components;
  const std::string_view cannot = "Can not compute all terminal scc\"s.";
  if (!cs.computable) {
    dlg.OutText(cannot);
    dlg.OutLn();
    return;
  }
  if (!cs.computed) ComputeComponents(ctx, false);
  const GraphResults& r = ctx.graph.results;
  // Covers the case that ComputeComponents refused to search and left computed false; this return
  // writes no message.
  if (!cs.computed || !r.graphComputed || !r.livenessAllowed) return;
  // Checked again because the search just made may have failed or been interrupted. Liveness needs
  // all terminal components: one that is missing might lack a step the others share.
  if (!cs.computable || cs.interrupted) {
    dlg.OutText(cannot);
    dlg.OutLn();
    return;
  }
  try {
    LivenessCheck(ctx).Run();
  } catch (const std::bad_alloc&) {
    // Properties set before the memory ran out keep their values.
    dlg.OutText("Sorry, no space");
    dlg.OutLn();
  }
}

}  // namespace tirm
