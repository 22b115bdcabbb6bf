// The firing context and the net: compiling, the state held in the net, and
// the messages that write places and transitions.
#include <algorithm>

#include "firing/StepRule.h"
#include "net/Net.h"
#include "netio/NodeValues.h"
#include "netio/Options.h"
#include "shell/Dialogue.h"

namespace tirm {

// ---------------------------------------------------------------- builder

void CompiledNetBuilder::Place(uint32_t number, uint32_t tokens, uint32_t clock, std::string name) {
  places_.push_back({number, tokens, clock, std::move(name)});
}

void CompiledNetBuilder::Transition(uint32_t number, std::string name) {
  transitions_.push_back({number, std::move(name)});
}

void CompiledNetBuilder::Pre(uint32_t place, uint32_t transition, uint32_t weight) {
  pre_.push_back({place, transition, weight});
}

void CompiledNetBuilder::Post(uint32_t transition, uint32_t place, uint32_t weight) {
  // The arguments come in arc direction, but the record keeps place before transition as for the
  // other arcs, so Build can fill all three kinds with one routine.
  post_.push_back({place, transition, weight});
}

void CompiledNetBuilder::Condition(uint32_t place, uint32_t transition, uint32_t weight) {
  cond_.push_back({place, transition, weight});
}

void CompiledNetBuilder::Signal(uint32_t source, uint32_t target) {
  signals_.push_back({source, target});
}

namespace {

template <typename Rec>
Rec* FindRec(std::vector<Rec>& recs, uint32_t number) {
  for (auto& r : recs)
    if (r.number == number) return &r;
  return nullptr;
}

}  // namespace

// The transition must have been added before: for a number not yet in the list the call has no
// effect, and the same goes for the greedy mark and the priority.
void CompiledNetBuilder::Conjunction(uint32_t transition) {
  if (auto* t = FindRec(transitions_, transition)) t->conjunction = true;
}

void CompiledNetBuilder::Greedy(uint32_t transition) {
  if (auto* t = FindRec(transitions_, transition)) t->greedy = true;
}

void CompiledNetBuilder::Priority(uint32_t transition, uint32_t priority) {
  if (auto* t = FindRec(transitions_, transition)) t->priority = priority;
}

void CompiledNetBuilder::ArcTime(uint32_t place, uint32_t transition, uint32_t eft, uint32_t lft) {
  times_.push_back({place, transition, eft, lft});
}

// Compiles from sorted copies, so nodes may have been added in any order and the builder stays
// unchanged for another Build. Indices are positions in ascending number order: places added as 7
// and 3 get the indices 1 and 0.
CompiledNet CompiledNetBuilder::Build() const {
  CompiledNet net;
  auto places = places_;
  auto transitions = transitions_;
  std::sort(places.begin(), places.end(),
            [](const auto& a, const auto& b) { return a.number < b.number; });
  std::sort(transitions.begin(), transitions.end(),
            [](const auto& a, const auto& b) { return a.number < b.number; });
  for (const auto& p : places) {
    net.placeNumbers.push_back(p.number);
    net.marking.push_back(p.tokens);
    net.clocks.push_back(p.clock);
    net.placeNames.push_back(p.name);
  }
  for (const auto& t : transitions) {
    net.transitionNumbers.push_back(t.number);
    net.conjunction.push_back(t.conjunction);
    net.greedy.push_back(t.greedy);
    net.priority.push_back(t.priority);
    TransitionLabel label;
    label.number = t.number;
    label.name = t.name;
    net.transitionLabels.push_back(label);
  }
  // Binary search works only because placeNumbers is already complete and ascending. It gives the
  // first number not below the one asked for, so the arcs must name places that were added.
  auto placeIndex = [&](uint32_t number) {
    return static_cast<uint32_t>(
        std::lower_bound(net.placeNumbers.begin(), net.placeNumbers.end(), number) -
        net.placeNumbers.begin());
  };
  auto transitionIndex = [&](uint32_t number) {
    return static_cast<uint32_t>(
        std::lower_bound(net.transitionNumbers.begin(), net.transitionNumbers.end(), number) -
        net.transitionNumbers.begin());
  };
  // the arcs go to their transitions in one pass, in their order
  auto fill = [&](const std::vector<Arc>& arcs, Spans& spans, std::vector<PlaceWeight>& out) {
    std::vector<std::vector<PlaceWeight>> byTransition(net.TransitionCount());
    for (const auto& a : arcs) {
      const uint32_t t = transitionIndex(a.transition);
      if (t < net.TransitionCount()) byTransition[t].push_back({placeIndex(a.place), a.weight});
    }
    for (uint32_t t = 0; t < net.TransitionCount(); ++t) {
      std::vector<PlaceWeight>& mine = byTransition[t];
      std::sort(mine.begin(), mine.end(),
                [](const auto& a, const auto& b) { return a.place < b.place; });
      out.insert(out.end(), mine.begin(), mine.end());
      // One end is stored per transition, also for one without arcs, so that t's arcs run from
      // begin[t] to begin[t + 1]. Transitions with 2, 0 and 3 arcs give 0, 2, 2, 5.
      spans.begin.push_back(static_cast<uint32_t>(out.size()));
    }
  };
  fill(pre_, net.pre, net.preArcs);
  fill(post_, net.post, net.postArcs);
  fill(cond_, net.cond, net.condArcs);
  for (uint32_t t = 0; t < net.TransitionCount(); ++t) {
    std::vector<uint32_t> sources;
    for (const auto& [source, target] : signals_)
      if (transitionIndex(target) == t) sources.push_back(transitionIndex(source));
    std::sort(sources.begin(), sources.end());
    net.signalSources.insert(net.signalSources.end(), sources.begin(), sources.end());
    net.sources.begin.push_back(static_cast<uint32_t>(net.signalSources.size()));
  }
  // Pre-arcs without a given time get the widest interval, from 0 to InfiniteDelay. The arrays run
  // parallel to preArcs and so can be sized only after the pre-arcs are filled in.
  net.preEft.assign(net.preArcs.size(), 0);
  net.preLft.assign(net.preArcs.size(), InfiniteDelay);
  for (const auto& time : times_) {
    const uint32_t t = transitionIndex(time.transition);
    const uint32_t p = placeIndex(time.place);
    // Only the pre-arcs of t are searched; a pair that is no pre-arc changes nothing, and of two
    // times for one pair the later wins.
    for (uint32_t i = net.pre.begin[t]; i < net.pre.begin[t + 1]; ++i) {
      if (net.preArcs[i].place != p) continue;
      net.preEft[i] = time.eft;
      net.preLft[i] = time.lft;
    }
  }
  net.Finish();
  return net;
}

// ---------------------------------------------------------------- net side

namespace {

std::string ShownName(const Name& name) {
  // up to the first blank; nothing when the name begins with a blank
  std::string text;
  for (char c : name) {
    if (c == ' ' || c == 0) break;
    text += c;
  }
  return text;
}

// Appends one transition's bag in the bag's own order. It must run once per transition, even for
// an empty bag, since the end it stores keeps the spans in step with the transition indices.
void AddArcs(const Bag& bag, const std::vector<uint32_t>& placeIndex, Spans& spans,
             std::vector<PlaceWeight>& out) {
  for (const BagCell& cell : bag) out.push_back({placeIndex[cell.node->number], cell.count});
  spans.begin.push_back(static_cast<uint32_t>(out.size()));
}

}  // namespace

// Indices follow the order of net.Places() and net.Transitions(). Marking, clocks and priorities
// are copied, so later changes to the nodes do not reach the result.
CompiledNet CompileNet(const Net& net, bool coloured) {
  CompiledNet c;
  for (const Node* p : net.Places()) {
    c.placeNumbers.push_back(p->number);
    c.marking.push_back(p->marking);
    c.clocks.push_back(p->icp);
    c.placeNames.push_back(ShownName(p->name));
  }
  // Tables by node number replace a search. With places 2 and 5, listed in that order, the table
  // has six entries: 0 at [2], 1 at [5] and NoIndex elsewhere.
  std::vector<uint32_t> placeIndex(net.LargestNumber(true) + 1, NoIndex);
  for (uint32_t i = 0; i < c.placeNumbers.size(); ++i) placeIndex[c.placeNumbers[i]] = i;
  std::vector<uint32_t> transitionIndex(net.LargestNumber(false) + 1, NoIndex);
  // The transition table must be complete before the signals are read, because a signal source may
  // stand later in the list than its target.
  for (const Node* t : net.Transitions()) {
    transitionIndex[t->number] = static_cast<uint32_t>(c.transitionNumbers.size());
    c.transitionNumbers.push_back(t->number);
  }
  c.transitionLabels.reserve(c.transitionNumbers.size());
  for (const Node* t : net.Transitions()) {
    AddArcs(t->preArcs, placeIndex, c.pre, c.preArcs);
    AddArcs(t->postArcs, placeIndex, c.post, c.postArcs);
    AddArcs(t->conditions, placeIndex, c.cond, c.condArcs);
    for (const Node* s : t->signals)
      if (s != nullptr) c.signalSources.push_back(transitionIndex[s->number]);
    c.sources.begin.push_back(static_cast<uint32_t>(c.signalSources.size()));
    c.conjunction.push_back(t->conjunction);
    c.greedy.push_back(t->greedy);
    c.priority.push_back(t->priority);
    TransitionLabel label;
    label.number = t->number;
    label.name = ShownName(t->name);
    if (coloured && t->aggregate != nullptr) {
      label.aggregate = t->aggregate->number;
      label.aggregateName = ShownName(t->aggregate->name);
      label.colour = t->aggregate->PositionOf(t);
    }
    c.transitionLabels.push_back(label);
  }
  c.Finish();
  return c;
}

// Has no effect once initialised_ is set. If memory runs out, outOfMemory_ is set and Prepare is
// not reached; source_ is assigned only after the compile and both node vectors have succeeded.
void FiringContext::PrepareFiring(Net& net) {
  if (initialised_) return;
  try {
    net_ = CompileNet(net, options_.Coloured());
    // Compiled indices are later used directly on these vectors, so they must list the nodes in
    // the order CompileNet saw them.
    placeNodes_ = net.NodeVector(true);
    transitionNodes_ = net.NodeVector(false);
  } catch (const std::bad_alloc&) {
    dlg_.TermText("No space for firing.", true);
    outOfMemory_ = true;
    return;
  }
  source_ = &net;
  Prepare();
}

void FiringContext::PrepareTimes() {
  // Without a source net there is nothing to ask about, and the intervals already in net_ are
  // kept.
  if (source_ != nullptr) {
    arcTimes_.AskArcTimes(dlg_, *source_, options_);
    for (uint32_t t = 0; t < net_.TransitionCount(); ++t) {
      for (uint32_t i = net_.pre.begin[t]; i < net_.pre.begin[t + 1]; ++i) {
        const ArcInterval interval =
            arcTimes_.ArcTime(net_.placeNumbers[net_.preArcs[i].place], net_.transitionNumbers[t]);
        // the dialogue has set every arc, so all ones is an eft typed in
        net_.preEft[i] = interval.eft;
        net_.preLft[i] = interval.lft;
      }
    }
  }
  ComputeClockStopTimes();
  initialDelay_ = EarliestDelay(net_.marking, net_.clocks);
}

void FiringContext::ResetForcedPriorities(const std::vector<uint32_t>& transitions) {
  if (source_ == nullptr) return;
  for (uint32_t t : transitions) transitionNodes_[t]->priority = 0;
}

void FiringContext::WriteTransitionSet(const std::vector<uint32_t>& transitions) {
  std::vector<TransitionLabel> labels;
  for (uint32_t t : transitions) labels.push_back(net_.transitionLabels[t]);
  for (const auto& line : NodeEntryLines(labels, true, 3, "     ", dlg_.LineLength())) {
    dlg_.TermLn();
    dlg_.TermText(line);
  }
  dlg_.TermLn();
}

void FiringContext::WriteClockStopTimes() {
  dlg_.OutText("Clock stop times");
  if (source_ != nullptr) {
    // The node table is handed its values by place number, while clockStop_ goes by index, so the
    // values are moved; numbers without a place stay 0.
    std::vector<uint32_t> byNumber(source_->LargestNumber(true) + 1, 0);
    for (uint32_t p = 0; p < net_.PlaceCount(); ++p) byNumber[net_.placeNumbers[p]] = clockStop_[p];
    const uint32_t perLine =
        WriteNodeTableHeader(dlg_, *source_, options_, " PL:", "   :", 4, true);
    WriteNodeTableRow(dlg_, *source_, options_, "CST", "   :", 4, byNumber, 'V', true, 0, 0,
                      perLine);
    dlg_.OutLn();
    return;
  }
  const uint32_t width = 4;
  const uint32_t lineLength = dlg_.LineLength();
  // The guard keeps perLine at least 1, which the modulo in row needs. A line length of 80 gives
  // 74 / 4 = 18, less 1, so 17 numbers; 14 or less gives 1.
  const uint32_t perLine = lineLength > 6 + 2 * width ? (lineLength - 6) / width - 1 : 1;
  auto row = [&](std::string_view title, auto value) {
    dlg_.OutLn();
    dlg_.OutText(title);
    for (uint32_t p = 0; p < net_.PlaceCount(); ++p) {
      if (p != 0 && p % perLine == 0) {
        dlg_.OutLn();
        dlg_.OutText("   :");
      }
      dlg_.OutNumber(value(p), width);
    }
  };
  row(" PL:", [&](uint32_t p) { return net_.placeNumbers[p]; });
  row("CST:", [&](uint32_t p) { return clockStop_[p]; });
  dlg_.OutLn();
}

void FiringContext::ReadStateFromNet(std::vector<uint32_t>& marking,
                                     std::vector<uint32_t>& clocks) const {
  marking = net_.marking;
  // An untimed context gives empty clocks, which WriteStateToNet takes as no clocks at all.
  clocks = timed_ ? net_.clocks : std::vector<uint32_t>{};
}

void FiringContext::WriteStateToNet(std::span<const uint32_t> marking,
                                    std::span<const uint32_t> clocks) {
  // Both net_ and the net's nodes are updated so that they agree. Clocks of a length other than
  // the place count are taken as absent, and the old ones stay.
  net_.marking.assign(marking.begin(), marking.end());
  if (clocks.size() == net_.PlaceCount()) net_.clocks.assign(clocks.begin(), clocks.end());
  if (source_ == nullptr) return;
  for (uint32_t p = 0; p < placeNodes_.size() && p < marking.size(); ++p) {
    placeNodes_[p]->marking = marking[p];
    if (clocks.size() == net_.PlaceCount()) placeNodes_[p]->icp = clocks[p];
  }
}

}  // namespace tirm
