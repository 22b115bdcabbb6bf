// The elementary structural properties: cheap checks on the structure alone
// that fill the property table, and the static conflicts among them.
#include "analysis/ElementaryProperties.h"

#include <algorithm>
#include <new>
#include <string>

#include "Session.h"
#include "analysis/AnalysisGraph.h"

namespace tirm {

namespace {

// ------------------------------------------------------------ node lists

std::string Plural(const Session& session, std::string_view kind, std::string_view tail) {
  // The tail carries the plural ending, so " colour" has to go in before it: "The following place"
  // and "s have no pre-transition:" become "The following place colours have no pre-transition:"
  // in a coloured net.
  std::string text(kind);
  if (session.options.Coloured()) text += " colour";
  text += tail;
  return text;
}

// Node numbers in lists take three columns, as in the graph report.
constexpr uint32_t kListWidth = 3;

}  // namespace

// Also ends the line, so callers write their heading with OutText and add no line end of their
// own.
void WriteNodeList(Session& session, bool isPlace, const NodeSet& set) {
  const NodeWriteOptions how = NodeWriteOptionsFor(session.options, isPlace);
  NodeSetWriteNodes(session.dlg, session.net, how, set, kListWidth, 0);
  session.dlg.OutLn();
}

namespace {

// A heading such as "The following transitions have no pre-place:" and the
// list; nothing for an empty set.
void WriteLabelledList(Session& session, bool isPlace, std::string_view lead, std::string_view tail,
                       const NodeSet& set) {
  if (set.Empty()) return;
  session.dlg.OutText(
      Plural(session, std::string(lead) + (isPlace ? "place" : "transition"), tail));
  WriteNodeList(session, isPlace, set);
}

// ------------------------------------------------------------ net classes

struct TransitionClasses {
  NodeSet all;
  // Transitions with an empty signal list. Together with forced they make up all, and no
  // transition is in both.
  NodeSet spontaneous;
  NodeSet forced;
  // Transitions that occur in the signal list of some transition, that is, those that send a
  // signal.
  NodeSet signalSources;
  NodeSet conditionPlaces;
  NodeSet withoutPlaces;  // neither pre- nor post-places
  bool selfForced = false;
  bool anySignal = false;
  bool anyCondition = false;
};

// Collects in one pass over the transitions what the entry messages and the later passes ask for,
// so that these need not search the signal arcs again.
TransitionClasses ClassifyTransitions(const Net& net) {
  TransitionClasses c;
  for (const Node* t : net.Transitions()) {
    NodeSetIncl(c.all, t->number);
    if (t->signals.empty()) {
      NodeSetIncl(c.spontaneous, t->number);
    } else {
      c.anySignal = true;
      NodeSetIncl(c.forced, t->number);
      for (const Node* s : t->signals) {
        // A null entry names no source and is passed over, but the transition already counts as
        // forced because its list is not empty.
        if (s == nullptr) continue;
        NodeSetIncl(c.signalSources, s->number);
        if (s == t) c.selfForced = true;
      }
    }
    for (const BagCell& cell : t->conditions) {
      c.anyCondition = true;
      NodeSetIncl(c.conditionPlaces, cell.node->number);
    }
    if (t->PreCount() == 0 && t->PostCount() == 0) NodeSetIncl(c.withoutPlaces, t->number);
  }
  return c;
}

// Having no places is not enough: the transition must also receive no signal, test no condition
// and send no signal. The last point can't be read off the transition itself, which is why the
// complete signalSources set is needed.
NodeSet CompletelyIsolated(const Net& net, const TransitionClasses& c) {
  NodeSet isolated;
  for (uint32_t n : c.withoutPlaces) {
    const Node* t = net.FindNode(n, false);
    if (t->signals.empty() && t->conditions.empty() && !NodeSetHas(c.signalSources, n))
      NodeSetIncl(isolated, n);
  }
  return isolated;
}

// The warnings and the messages written on every entry; false
// when the net gets no elementary analysis.
bool EntryMessages(Session& session, const TransitionClasses& c) {
  // The warnings come before the tests that return false, so they are written even for a net that
  // is then refused.
  Dialogue& dlg = session.dlg;
  if (c.selfForced) dlg.BothText("Warning: There are self-forced transitions.", true);
  if (!c.withoutPlaces.Empty()) {
    const NodeSet isolated = CompletelyIsolated(session.net, c);
    if (!isolated.Empty()) {
      dlg.BothText("Warning: There are completely isolated transitions.", true);
      WriteLabelledList(session, false, "The following ", "s are completely isolated:", isolated);
    }
  }
  if (c.all.Empty()) {
    dlg.BothText("The net contains no transitions!", true);
    return false;
  }
  // Must follow the test for an empty net: without transitions the spontaneous set is empty too,
  // and this message would hide the real cause.
  if (c.spontaneous.Empty()) {
    dlg.BothText("The net contains no spontaneous transitions!", true);
    return false;
  }
  if (!c.anyCondition) dlg.BothText("The net contains no condition arcs.", true);
  if (!c.anySignal) dlg.BothText("The net contains no signal arcs.", true);
  // Given only when signal arcs, condition arcs and arc times are all absent.
  if (!c.anyCondition && !c.anySignal && !session.options.arcTimed)
    dlg.BothText("It should be analyzed by means of ORV more efficiently.", true);
  return true;
}

// ------------------------------------------------------------ the passes

class ElementaryAnalysis {
 public:
  ElementaryAnalysis(Session& session, const TransitionClasses& classes)
      : s_(session), c_(classes) {}

  // The order matters. TransitionPass finds the first live transitions, from which
  // LiveAndUnbounded goes on; PlacePass collects all places and the first bounded ones, which
  // BoundedPlaces needs.
  void Run() {
    TransitionPass();
    LiveAndUnbounded();
    PlacePass();
    BoundedPlaces();
    // The passes write 'Y' to the source and sink entries when they meet such a node and never
    // write 'N'. What is still '?' after them was therefore not found. The loop needs these
    // entries to be numbered consecutively.
    for (int e = prop::SourceTransitions; e <= prop::SinkPlaces; ++e)
      if (s_.properties.Is(e, '?')) Set(e, 'N');
    s_.dlg.OutText("Maximal in/out-degree:");
    s_.dlg.OutNumberFit(maxDegree_, 3);
    s_.dlg.OutLn();
  }

 private:
  void Set(int entry, char value) { s_.properties.SetProperty(s_.dlg, s_.options, entry, value); }
  // Reads the entry that ElementaryProperties sets before Run: no arc times, no signal arcs and no
  // priorities. Conclusions about firing that such features could upset are guarded by it.
  bool Plain() const { return s_.properties.Is(prop::PlainPlaceTransition, 'Y'); }
  void Degree(const Node* n) { maxDegree_ = std::max({maxDegree_, n->PreCount(), n->PostCount()}); }

  // Adds the arc weights rather than counting the arcs: two arcs of weight 2 and 3 give 5.
  static uint64_t WeightSum(const Bag& bag) {
    uint64_t sum = 0;
    for (const BagCell& cell : bag) sum += cell.count;
    return sum;
  }

  void TransitionPass() {
    NodeSet noPre, noPost;
    bool conservative = true, subconservative = true;
    for (const Node* t : s_.net.Transitions()) {
      const bool spontaneous = t->signals.empty();
      if (t->PreCount() == 0) {
        NodeSetIncl(noPre, t->number);
        // Nothing can hold back such a transition: it needs no token, no signal and no condition.
        // It becomes a starting point for LiveAndUnbounded.
        if (spontaneous && t->conditions.empty()) {
          NodeSetIncl(live_, t->number);
          Set(prop::SourceTransitions, 'Y');
          // In a plain net it can fire again and again, and each firing adds tokens to its
          // post-places, so the net is not bounded.
          if (t->PostCount() > 0 && Plain()) Set(prop::Bounded, 'N');
        }
      }
      if (t->PostCount() == 0) {
        NodeSetIncl(noPost, t->number);
        // A transition that sends or receives signals still appears in the list of those without
        // post-places, but is not recorded as a sink, since it affects more than its pre-places.
        if (!NodeSetHas(c_.signalSources, t->number) && spontaneous) {
          Set(prop::SinkTransitions, 'Y');
          // The transition only takes tokens. To stay live it would need an endless supply, which
          // a bounded net can't give.
          if (t->PreCount() > 0 && Plain()) Set(prop::LiveAndBounded, 'N');
        }
      }
      Degree(t);
      // One transition that puts out more than it takes settles both properties, so the sums are
      // skipped from then on. Weights 2 in and 1 out rule out only conservative; 1 in and 2 out
      // rule out both.
      if (subconservative) {
        const uint64_t in = WeightSum(t->preArcs), out = WeightSum(t->postArcs);
        if (in != out) conservative = false;
        if (in < out) subconservative = false;
      }
    }
    WriteLabelledList(s_, false, "The following ", "s have no pre-place:", noPre);
    WriteLabelledList(s_, false, "The following ", "s have no post-place:", noPost);
    Set(prop::Conservative, conservative ? 'Y' : 'N');
    Set(prop::Subconservative, subconservative ? 'Y' : 'N');
  }

  // Places fed by surely live transitions (and consumed by no forced one)
  // grow without bound; transitions without condition arcs fed only by such
  // places are live too. A work list reaches the fixed point in one pass over
  // the arcs: missing[t] counts t's pre-places not yet unbounded.
  void LiveAndUnbounded() {
    // With arc times or priorities, a transition that needs no tokens may still be held back, so
    // the argument does not hold. Without a first live transition there is nothing to build on.
    if (s_.options.arcTimed || s_.options.priorities || live_.Empty()) return;
    const Net& net = s_.net;
    // Indexed by node number, hence one element more than the largest transition number.
    std::vector<uint32_t> missing(net.LargestNumber(false) + 1, 0);
    for (const Node* t : net.Transitions()) missing[t->number] = t->PreCount();
    NodeSet unbounded;
    std::vector<const Node*> work;
    for (uint32_t n : live_) work.push_back(net.FindNode(n, false));
    while (!work.empty()) {
      const Node* t = work.back();
      work.pop_back();
      for (const BagCell& out : t->postArcs) {
        const Node* p = out.node;
        // Each place is taken in once only. A second visit would lower the counters of its
        // post-transitions twice and could wrap them below zero.
        if (NodeSetHas(unbounded, p->number) || ConsumedByForced(p)) continue;
        NodeSetIncl(unbounded, p->number);
        for (const BagCell& next : p->postArcs) {
          const Node* u = next.node;
          // A transition with two pre-places starts at 2 and becomes live when the second of them
          // is found unbounded. Signals need no test here: p has no forced post-transition, so u
          // is spontaneous.
          if (--missing[u->number] == 0 && !NodeSetHas(live_, u->number) && u->conditions.empty()) {
            NodeSetIncl(live_, u->number);
            work.push_back(u);
          }
        }
      }
    }
    // If all transitions are live, the property says so and the list is left out; otherwise the
    // list is only a lower bound, hence "at least".
    if (live_ == c_.all)
      Set(prop::Live, 'Y');
    else
      WriteLabelledList(s_, false, "At least the following ", "s are live:", live_);
    if (!unbounded.Empty()) {
      WriteLabelledList(s_, true, "At least the following ",
                        "s are simultaneously unbounded:", unbounded);
      Set(prop::Bounded, 'N');
    }
  }

  // A forced transition could drain the place when its signal comes, so tokens need not pile up
  // there even if a live transition feeds it.
  bool ConsumedByForced(const Node* place) const {
    for (const BagCell& cell : place->postArcs)
      if (NodeSetHas(c_.forced, cell.node->number)) return true;
    return false;
  }

  void PlacePass() {
    NodeSet noPre, noPost;
    uint64_t tokens = 0;
    for (const Node* p : s_.net.Places()) {
      NodeSetIncl(allPlaces_, p->number);
      tokens += p->marking;
      // The initial marking alone disproves safeness. One token or none proves nothing, so the
      // entry is left alone.
      if (p->marking > 1) Set(prop::Safe, 'N');
      if (p->PreCount() == 0) {
        NodeSetIncl(noPre, p->number);
        // Nothing ever adds a token to this place, so its initial marking is its bound.
        NodeSetIncl(bounded_, p->number);
      }
      if (p->PostCount() == 0) {
        NodeSetIncl(noPost, p->number);
        // Tokens enter this place but never leave it. If the transitions feeding it are live, it
        // grows without limit, so live and bounded can't both hold.
        if (p->PreCount() > 0) {
          Set(prop::SinkPlaces, 'Y');
          Set(prop::LiveAndBounded, 'N');
        }
      } else if (p->PreCount() == 0) {
        // The tokens of this place are used up and never replaced, so its post-transitions fire
        // only finitely often: the net is not live, and no T-invariant can contain them. A place
        // with no arcs on either side reaches neither branch.
        Set(prop::SourcePlaces, 'Y');
        Set(prop::Live, 'N');
        Set(prop::CoveredByTInvariants, 'N');
      }
      Degree(p);
    }
    WriteLabelledList(s_, true, "The following ", "s have no pre-transition:", noPre);
    WriteLabelledList(s_, true, "The following ", "s have no post-transition:", noPost);
    Set(prop::Marked, tokens == 0 ? 'N' : 'Y');
    Set(prop::MarkedWithOneToken, tokens == 1 ? 'Y' : 'N');
  }

  // Places without pre-transition are bounded; their post-transitions fire
  // only finitely often, and so do the places fed by those alone. A work
  // list: missing[p] counts p's pre-transitions not yet known to be finite.
  void BoundedPlaces() {
    if (bounded_.Empty()) return;
    const Net& net = s_.net;
    std::vector<uint32_t> missing(net.LargestNumber(true) + 1, 0);
    for (const Node* p : net.Places()) missing[p->number] = p->PreCount();
    NodeSet finite;
    std::vector<const Node*> work;
    for (uint32_t n : bounded_) work.push_back(net.FindNode(n, true));
    while (!work.empty()) {
      const Node* p = work.back();
      work.pop_back();
      for (const BagCell& out : p->postArcs) {
        const Node* t = out.node;
        // One bounded place that is not refilled is enough to make a transition finite, unlike in
        // LiveAndUnbounded, where all pre-places must qualify. The test makes each transition
        // lower the counters of its post-places only once.
        if (NodeSetHas(finite, t->number)) continue;
        NodeSetIncl(finite, t->number);
        for (const BagCell& next : t->postArcs) {
          const Node* q = next.node;
          // A place fed by two transitions starts at 2 and is bounded only when both are known to
          // be finite, for a single other one could still fill it for ever.
          if (--missing[q->number] == 0 && !NodeSetHas(bounded_, q->number)) {
            NodeSetIncl(bounded_, q->number);
            work.push_back(q);
          }
        }
      }
    }
    if (bounded_ == allPlaces_)
      Set(prop::StructurallyBounded, 'Y');
    else
      WriteLabelledList(s_, true, "At least the following ", "s are bounded:", bounded_);
    // The finite transitions can't fire for ever, so finding one is enough to rule out liveness.
    if (!finite.Empty()) {
      WriteLabelledList(s_, false, "At least the following ", "s are not live:", finite);
      Set(prop::Live, 'N');
    }
  }

  Session& s_;
  // Held by reference: the classes must outlive the analysis, as they do in ElementaryProperties,
  // where both are local to one call.
  const TransitionClasses& c_;
  NodeSet live_;
  NodeSet bounded_;
  NodeSet allPlaces_;
  uint32_t maxDegree_ = 0;
};

// ------------------------------------------------------------ static conflicts

void WriteConflictTransition(Session& session, const Node* t) {
  Dialogue& dlg = session.dlg;
  const NetOptions& o = session.options;
  dlg.OutText("transition");
  // In a coloured net a transition belonging to an aggregate is written as the aggregate's number
  // and the position of its colour, for example "transition 3 under colour 2"; otherwise its own
  // number is used.
  if (o.Coloured() && t->aggregate != nullptr) {
    const Aggregate* a = t->aggregate;
    dlg.OutNumber(a->number, 2);
    if (o.transitionNames) {
      dlg.OutChar('.');
      dlg.OutText(TrimmedName(a->name));
    }
    dlg.OutText(" under colour");
    dlg.OutNumberFit(a->PositionOf(t), 2);
    if (o.transitionColours) {
      dlg.OutChar('.');
      dlg.OutText(TrimmedName(t->name));
    }
    return;
  }
  dlg.OutNumber(t->number, 2);
  // A name that begins with a blank counts as no name, so no lone dot is written after the number.
  if (o.transitionNames && t->name[0] != ' ') {
    dlg.OutChar('.');
    dlg.OutText(TrimmedName(t->name));
  }
}

void PrintConflicts(Session& session) {
  Dialogue& dlg = session.dlg;
  dlg.OutText("Static conflicts:");
  dlg.OutLn();
  for (const Node* t : session.net.Transitions()) {
    // Worked out afresh for each transition, so a conflict between two of them is listed twice,
    // once from either side.
    const NodeSet partners = StaticConflictPartners(*t);
    if (partners.Empty()) continue;
    WriteConflictTransition(session, t);
    dlg.OutText(" is in conflict with:");
    WriteNodeList(session, false, partners);
  }
  dlg.OutLn();
}

}  // namespace

// ------------------------------------------------------------ public

bool HasStaticConflicts(const Net& net) {
  // Two arcs leaving one place are enough, so the search stops at the first such place and builds
  // no set.
  for (const Node* p : net.Places())
    if (p->PostCount() > 1) return true;
  return false;
}

// Goes from t back to its pre-places and on to their post-transitions. Because the result is a
// set, a partner sharing several pre-places with t appears once.
NodeSet StaticConflictPartners(const Node& t) {
  NodeSet partners;
  for (const BagCell& pre : t.preArcs)
    for (const BagCell& post : pre.node->postArcs)
      if (post.node != &t) NodeSetIncl(partners, post.node->number);
  return partners;
}

// The status records how far the work has come: '+' when nothing is left to do, 'C' when conflicts
// exist but have not been printed.
void StaticConflicts(Session& session, bool askConflicts, bool printConflicts) {
  PropertyTable& table = session.properties;
  if (!HasStaticConflicts(session.net)) {
    table.SetProperty(session.dlg, session.options, prop::StaticConflictFree, 'Y');
    table.SetStatus('+');
    return;
  }
  table.SetProperty(session.dlg, session.options, prop::StaticConflictFree, 'N');
  table.SetStatus('C');
  if (printConflicts || (askConflicts && session.dlg.AskYesNo("Print the static conflicts"))) {
    // If memory runs out, the status stays 'C', so the next entry offers the conflicts again.
    try {
      PrintConflicts(session);
    } catch (const std::bad_alloc&) {
      session.dlg.BothText("No space for conflicts!", true);
      return;
    }
    table.SetStatus('+');
  }
}

void ElementaryProperties(Session& session, bool withOptions, bool askConflicts,
                          bool printConflicts) {
  // Computed on every entry, even when the table is complete, because the messages that follow
  // need it.
  const TransitionClasses classes = ClassifyTransitions(session.net);
  if (!EntryMessages(session, classes)) return;
  PropertyTable& table = session.properties;
  switch (table.Status()) {
    case '+':
      return;
    case 'C':
      // The properties are already known; only the conflict list is outstanding, so the table is
      // kept and just this part is repeated.
      if (withOptions) session.options.NameOptionsDialogue(session.dlg, true, true);
      StaticConflicts(session, askConflicts, printConflicts);
      return;
    default:
      break;
  }
  // The entries are cleared before any are set: the passes rely on '?' for what is still open, and
  // old values would pass for results. Symmetries of the earlier net go at the same time.
  table.ResetEntries();
  AnalysisDiscardSymmetries(session);
  session.dlg.BothText("Information on elementary structural properties:", true);
  const bool plain = !session.options.arcTimed && !classes.anySignal && !session.options.priorities;
  // Must be set before Run, whose conclusions about boundedness read it through Plain.
  table.SetProperty(session.dlg, session.options, prop::PlainPlaceTransition, plain ? 'Y' : 'N');
  if (withOptions) session.options.NameOptionsDialogue(session.dlg, true, true);
  StaticConflicts(session, askConflicts, printConflicts);
  ElementaryAnalysis(session, classes).Run();
}

}  // namespace tirm
