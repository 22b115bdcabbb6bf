// Boundedness of the underlying place/transition net by the search for a
// marking that covers one on its own path.
#include "analysis/KarpMiller.h"

#include <algorithm>
#include <new>
#include <span>
#include <string>

#include "Session.h"
#include "analysis/ElementaryProperties.h"
#include "firing/StepRule.h"
#include "statespace/GrowthBounds.h"
#include "statespace/PropertyTable.h"
#include "statespace/ReachabilityGraph.h"

namespace tirm {

namespace {

// ------------------------------------------------------------ the net

// The underlying net as the search's source of steps: every enabled
// transition is a step of its own, numbered by its dense index plus 1, so
// the steps of a marking come in transition order. A transition is enabled
// when its pre-places hold the arc weights and its condition places hold the
// condition weights.
class UnderlyingNetSource {
 public:
  // Works out the tests and token changes of every transition once, so that the search later only
  // reads tables. FindAffected has to come last because it needs the finished tests and changes of
  // all transitions.
  explicit UnderlyingNetSource(const CompiledNet& net)
      : places_(net.PlaceCount()), changes_(net.TransitionCount()) {
    const uint32_t transitions = net.TransitionCount();
    merged_.assign(transitions, 1);
    for (uint32_t t = 0; t < transitions; ++t) {
      AddTests(net.Pre(t), net.Conditions(t));
      // Pre-arc weights are entered as losses and post-arc weights as gains. The weight is widened
      // to 64 bits before the minus sign, so a full 32-bit weight can be negated.
      for (const PlaceWeight& a : net.Pre(t)) changes_[t].push_back({a.place, -int64_t{a.weight}});
      for (const PlaceWeight& a : net.Post(t)) changes_[t].push_back({a.place, int64_t{a.weight}});
      merged_[t] = MergeChanges(changes_[t]);
    }
    FindAffected();
  }

  bool Steps(std::span<const uint32_t> marking, std::span<const uint32_t>,
             std::vector<uint32_t>& steps, uint32_t& delay) const {
    // No step of the underlying net waits for a clock, so the delay is 0 and the clock argument
    // stays unnamed here and in the methods below.
    delay = 0;
    steps.clear();
    const uint32_t transitions = static_cast<uint32_t>(changes_.size());
    for (uint32_t t = 0; t < transitions; ++t)
      if (Enabled(t, marking)) steps.push_back(t + 1);
    return true;
  }
  bool StepsFollowParent() const { return followParent_; }
  // The parent's steps, with those that read a place the step via changed
  // tested again.
  bool StepsAfter(std::span<const uint32_t> parentSteps, uint32_t via,
                  std::span<const uint32_t> marking, std::span<const uint32_t>,
                  std::vector<uint32_t>& steps, uint32_t& delay) const {
    delay = 0;
    steps.clear();
    // The lists of all transitions lie end to end in affected_, and step via owns the part from
    // affectedBegin_[via - 1] up to affectedBegin_[via]. Both tables are empty when FindAffected
    // gave up, so this method may be called only while StepsFollowParent is true.
    const uint32_t* affected = affected_.data() + affectedBegin_[via - 1];
    const std::size_t count = affectedBegin_[via] - affectedBegin_[via - 1];
    std::size_t i = 0, j = 0;
    // Merges two ascending lists, which keeps the result in transition order. With parent steps 1,
    // 3, 4 (transitions 0, 2, 3) and affected transitions 1 and 2, step 1 is copied, transitions 1
    // and 2 are tested, and step 4 is copied.
    while (i < parentSteps.size() || j < count) {
      // An exhausted list yields UINT32_MAX, which is above every transition index, so the other
      // list wins the comparison. The loop condition rules out both being exhausted at once.
      const uint32_t fromParent = i < parentSteps.size() ? parentSteps[i] - 1 : UINT32_MAX;
      const uint32_t tested = j < count ? affected[j] : UINT32_MAX;
      if (fromParent < tested) {
        steps.push_back(fromParent + 1);
        ++i;
        continue;
      }
      // The parent's entry is dropped for a transition in both lists: only the new test decides
      // whether it stays enabled.
      if (fromParent == tested) ++i;
      if (Enabled(tested, marking)) steps.push_back(tested + 1);
      ++j;
    }
    return true;
  }
  // Expects a step that Steps or StepsAfter has listed for this marking. The tests behind those
  // lists cover the pre-arc weights, which is why the subtraction needs no check of its own.
  void Fire(uint32_t step, uint32_t, std::span<const uint32_t> marking, std::span<const uint32_t>,
            std::vector<uint32_t>& next, std::vector<uint32_t>& nextClocks) const {
    next.assign(marking.begin(), marking.end());
    nextClocks.clear();
    for (const EntryChange& c : changes_[step - 1]) {
      uint32_t& load = next[c.index];
      if (c.delta < 0) {
        load -= static_cast<uint32_t>(-c.delta);
      } else {
        const auto gain = static_cast<uint32_t>(c.delta);
        // A load stops at UINT32_MAX instead of wrapping round. A wrapped load would look like a
        // small one and upset the comparison of markings.
        load = load > UINT32_MAX - gain ? UINT32_MAX : load + gain;
      }
    }
  }
  bool StepChanges(uint32_t step, std::vector<EntryChange>& changes) const {
    changes = changes_[step - 1];
    // Hands on what MergeChanges returned for this transition, so the caller learns with the
    // changes how the merging went.
    return merged_[step - 1] != 0;
  }
  // Signal arcs are ignored: every covering proves the underlying net
  // unbounded.
  bool AcceptCovering(const std::vector<std::size_t>&) const { return true; }
  void IncreasablePlaces(std::vector<uint8_t>& increasable) const {
    // The qualified name is needed: inside the class the plain name finds this method and hides
    // the free function.
    increasable = tirm::IncreasablePlaces(places_, changes_);
  }

 private:
  bool Enabled(uint32_t t, std::span<const uint32_t> marking) const {
    // The tests of t end where those of t + 1 begin. A transition without tests has an empty range
    // and is enabled in every marking.
    for (uint32_t i = testBegin_[t]; i < testBegin_[t + 1]; ++i)
      if (marking[tests_[i].place] < tests_[i].weight) return false;
    return true;
  }
  // One test per place: the larger of the pre-arc and the condition weight.
  void AddTests(std::span<const PlaceWeight> pre, std::span<const PlaceWeight> conditions) {
    const std::size_t first = tests_.size();
    tests_.insert(tests_.end(), pre.begin(), pre.end());
    tests_.insert(tests_.end(), conditions.begin(), conditions.end());
    // Sorting by place, with the larger weight first, lets the unique step below keep the
    // strongest test. Pre-arc weight 1 and condition weight 3 on the same place leave the single
    // test for 3.
    std::sort(tests_.begin() + static_cast<std::ptrdiff_t>(first), tests_.end(),
              [](const PlaceWeight& a, const PlaceWeight& b) {
                return a.place != b.place ? a.place < b.place : a.weight > b.weight;
              });
    auto last =
        std::unique(tests_.begin() + static_cast<std::ptrdiff_t>(first), tests_.end(),
                    [](const PlaceWeight& a, const PlaceWeight& b) { return a.place == b.place; });
    tests_.erase(last, tests_.end());
    // Closes the range of this transition. testBegin_ starts with a 0, so the calls must come once
    // per transition and in index order for testBegin_[t] to belong to t.
    testBegin_.push_back(static_cast<uint32_t>(tests_.size()));
  }
  // Per transition, the transitions (ascending) that test a place it
  // changes: the only ones whose enabledness its firing can change. They
  // are listed only while they stay few against the transitions.
  void FindAffected() {
    const std::size_t transitions = changes_.size();
    // Turns the tests round: for each place, the transitions that test it. FindAffected then needs
    // only the places a transition changes to collect the transitions to be tested again.
    std::vector<std::vector<uint32_t>> testers(places_);
    for (uint32_t t = 0; t < transitions; ++t)
      for (uint32_t i = testBegin_[t]; i < testBegin_[t + 1]; ++i)
        testers[tests_[i].place].push_back(t);
    // Half of all transition pairs, but at most 2^24 entries: 100 transitions may list 5000.
    // Beyond that the lists are given up and each marking has its transitions tested in full.
    const std::size_t limit = std::min<std::size_t>(transitions * transitions / 2, 1u << 24);
    affectedBegin_.assign(1, 0);
    // Holds for each transition the last t that listed it. A transition that tests several places
    // changed by t is thus entered once, and nothing has to be reset between rounds.
    std::vector<uint32_t> seen(transitions, UINT32_MAX);
    for (uint32_t t = 0; t < transitions; ++t) {
      const std::size_t first = affected_.size();
      for (const EntryChange& c : changes_[t])
        for (uint32_t u : testers[c.index])
          if (seen[u] != t) {
            seen[u] = t;
            affected_.push_back(u);
          }
      // StepsAfter merges these lists with the parent's steps and depends on the ascending order,
      // while the testers were collected place by place.
      std::sort(affected_.begin() + static_cast<std::ptrdiff_t>(first), affected_.end());
      affectedBegin_.push_back(static_cast<uint32_t>(affected_.size()));
      if (affected_.size() > limit) {
        affected_.clear();
        affectedBegin_.clear();
        return;
      }
    }
    // Set only when the lists of all transitions are complete; the early return above leaves it
    // false.
    followParent_ = true;
  }

  std::size_t places_;
  std::vector<std::vector<EntryChange>> changes_;
  std::vector<uint8_t> merged_;
  std::vector<PlaceWeight> tests_;
  std::vector<uint32_t> testBegin_{0};
  std::vector<uint32_t> affected_, affectedBegin_;
  bool followParent_ = false;
};

// The numbers keep the dense order of the compiled net, so index k of a stored marking belongs to
// placeNumbers[k].
std::vector<uint16_t> PlaceNumbers(const CompiledNet& net) {
  return {net.placeNumbers.begin(), net.placeNumbers.end()};
}

// ------------------------------------------------------------ the report

bool HasSignalArcs(const CompiledNet& net) {
  return !net.signalSources.empty();
}

// The places where the covering marking exceeds the covered one.
void WriteUnboundedPlaces(Session& session, const CompiledNet& net, const SearchOutcome& o) {
  session.dlg.OutText("Unbounded places:");
  NodeSet places;
  // The search reports dense indices, while the node list is written with the net's own place
  // numbers.
  for (std::size_t p : o.greaterPlaces) NodeSetIncl(places, net.placeNumbers[p]);
  WriteNodeList(session, true, places);
}

void WriteUnbounded(Session& session, const CompiledNet& net, const GraphStore& store,
                    const BoundednessOutcome& o) {
  Dialogue& dlg = session.dlg;
  // The verdict follows an empty line of the report; the terminal's counter
  // line is already ended.
  dlg.OutLn();
  dlg.BothText("The underlying Petri net is not bounded.", true);
  WriteUnboundedPlaces(session, net, o.search);
  // The search ignored the signal arcs, so its covering speaks for the net with them only when
  // there are none. Otherwise the property is left as it was.
  if (!HasSignalArcs(net))
    session.properties.SetProperty(dlg, session.options, prop::Bounded, 'N');
  else
    dlg.BothText("No conclusions on the boundedness of the SE-net possible.", true);
  if (dlg.AskYesNo("Write the trace")) WriteBoundednessTrace(session, net, store, o);
}

// Tells the special outcomes first, then the number of markings, which is written however the
// search ended.
void WriteReport(Session& session, const CompiledNet& net, const GraphStore& store,
                 const BoundednessOutcome& o) {
  Dialogue& dlg = session.dlg;
  const SearchOutcome& s = o.search;
  if (s.initialDead) dlg.BothText("Initial state is dead.", true);
  if (s.interrupted) dlg.BothText(" stopped!", true);
  if (s.memoryExhausted) {
    dlg.OutText("Memory exhausted!");
    dlg.OutLn();
  }
  if (s.unboundedFound) WriteUnbounded(session, net, store, o);
  dlg.OutText("Markings generated:");
  dlg.OutNumber(store.MarkingCount(), 1);
  dlg.OutLn();
  // A search that was cut short has not seen all reachable markings and proves nothing, so only a
  // completed one without a covering goes on to the verdict below.
  if (s.memoryExhausted || s.interrupted || s.unboundedFound) return;
  dlg.BothText("The underlying Petri net is bounded.", true);
  session.properties.SetProperty(dlg, session.options, prop::Bounded, 'Y');
}

}  // namespace

BoundednessOutcome ExploreUnderlyingNet(const CompiledNet& net, GraphStore& store,
                                        const SearchSettings& settings) {
  BoundednessOutcome o;
  try {
    UnderlyingNetSource source(net);
    // Works on a copy, so the caller's interrupt and progress hooks are kept while the covering
    // test is forced on and time is forced off.
    SearchSettings covering = settings;
    covering.unboundednessTest = true;
    covering.timed = false;
    GraphSearch<UnderlyingNetSource> search(source, store, covering);
    o.search = search.Run(net.marking, {});
    if (!o.search.unboundedFound) return o;
    // Each state on the path comes with the arc taken from it. Steps are numbered from 1, so 1 is
    // taken off to get the dense transition index.
    search.ForEachOnPath([&](StateNumber s, ArcIndex arc) {
      o.path.push_back(store.MarkingOf(s));
      o.fired.push_back(store.ArcOf(arc).step - 1);
    });
    // The covering state has no arc of its own on the path and is added separately. This leaves
    // path one entry longer than fired, as the trace expects.
    o.path.push_back(store.MarkingOf(o.search.coveringState));
  } catch (const std::bad_alloc&) {
    store.ReportMemoryExhausted();
    o.search.memoryExhausted = true;
    // Memory may run out while the path is being copied, after a covering was found. The finding
    // is withdrawn then, because a report on it could offer a trace from an incomplete path.
    o.search.unboundedFound = false;
  }
  return o;
}

void DecideBoundedness(Session& session) {
  Dialogue& dlg = session.dlg;
  dlg.BothText("Checking boundedness of the underlying Petri net.", true);
  // Declared outside the try block, so that the handler below can still report through it.
  GraphStore store;
  SetGraphStoreMessages(dlg, store);
  try {
    const CompiledNet net = CompileNet(session.net, session.options.Coloured());
    if (!store.InitGraphStore(PlaceNumbers(net), false)) {
      dlg.OutText("Memory exhausted!");
      dlg.OutLn();
      return;
    }
    SearchSettings settings;
    // The search asks this hook whether to go on. The hooks hold dlg by reference, which outlives
    // them as part of the session.
    settings.interrupt = [&dlg] {
      return dlg.UserInterrupt() ? SearchSettings::Poll::Stop : SearchSettings::Poll::None;
    };
    settings.progress = [&dlg](uint32_t states) { ShowSearchProgress(dlg, states); };
    dlg.TermText("States generated: ");
    dlg.CounterClear();
    const BoundednessOutcome outcome = ExploreUnderlyingNet(net, store, settings);
    // Ends the counter line on the terminal before the report begins.
    dlg.TermLn();
    WriteReport(session, net, store, outcome);
  } catch (const std::bad_alloc&) {
    // ExploreUnderlyingNet deals with its own lack of memory, so this handler serves the steps
    // around it, such as compiling the net and writing the report.
    store.ReportMemoryExhausted();
    dlg.OutText("Memory exhausted!");
    dlg.OutLn();
  }
}

}  // namespace tirm
