// The graph analysis menu on the graph held by the program: the view of the
// listings over the graph store, the firing context and the net.
#include <algorithm>
#include <string>

#include "Session.h"
#include "firing/Predicates.h"
#include "firing/StepRule.h"
#include "net/Net.h"
#include "netio/NetInput.h"
#include "netio/NodeValues.h"
#include "statespace/GraphAnalyses.h"
#include "statespace/GraphMenu.h"
#include "statespace/ReachabilityGraph.h"

namespace tirm {

namespace {

// Answers the graph menu and the listings from a computed graph, its firing context and the net.
// The two functions at the end build one adapter each and hand it over; the menu or listing then
// calls back with state and step numbers. LoadState unpacks a state into marking_ and clocks_ and
// copies it to the net; place table, place loads and predicate test then speak of that state, so
// it has to run before them. Session, firing context and graph are held by reference and must
// outlive the adapter.
class StoreGraphAccess : public GraphListingAccess {
 public:
  StoreGraphAccess(Session& session, FiringContext& firing, ComputedGraph& graph)
      : session_(session), firing_(firing), graph_(graph), store_(graph.store) {}

  uint32_t StateCount() const override { return store_.StateCount(); }
  uint32_t ArcCountOf(uint32_t state) const override { return store_.ArcCountOf(state); }
  // k counts from 0 within the arcs of this state, which lie side by side in the store: with a
  // first arc of 40, k = 2 reads arc 42. k must stay below ArcCountOf(state).
  GraphArc ArcOf(uint32_t state, uint32_t k) const override {
    const Arc& arc = store_.ArcOf(store_.FirstArc(state) + k);
    return {arc.step, arc.target};
  }
  uint32_t MarkingNumberOf(uint32_t state) const override { return store_.MarkingOf(state); }
  uint32_t ClockNumberOf(uint32_t state) const override { return store_.ClocksOf(state); }
  uint32_t DelayOf(uint32_t state) const override { return store_.StateDelay(state); }
  const std::vector<uint32_t>& DeadStates() const override { return store_.DeadStates(); }
  const std::vector<uint32_t>& BadStates() const override { return graph_.results.badStates; }
  GraphMenuFlags Results() const override {
    const GraphResults& r = graph_.results;
    return {r.graphComplete, r.graphTotal, r.graphReduced};
  }
  // Digits plus one of the largest of 2, the largest capacity and the largest
  // place number.
  uint32_t PlaceColumnWidth() const override {
    uint32_t largest = 2;
    for (uint32_t capacity : store_.Capacities()) largest = std::max(largest, capacity);
    for (uint32_t place : store_.PlaceNumbers()) largest = std::max(largest, place);
    return Dialogue::NumberWidth(largest);
  }
  uint32_t LargestTransitionNumber() const override {
    const std::vector<uint32_t>& numbers = firing_.Compiled().transitionNumbers;
    // The last number stands for the largest, which holds only while transitionNumbers is
    // ascending; a net without transitions gives 0.
    return numbers.empty() ? 0 : numbers.back();
  }

  void LoadState(uint32_t state) override {
    std::size_t places = store_.PlaceCount();
    marking_.assign(places, 0);
    // Without time the clock vector stays empty, and LoadOfIndex then reports clock 0 for each
    // place.
    clocks_.assign(store_.Timed() ? places : 0, 0);
    store_.LoadState(state, marking_, clocks_);
    // WritePlaceTable reads the net, not the two vectors, so the net has to follow each load.
    firing_.WriteStateToNet(marking_, clocks_);
  }

  // The loaded state is the net's current marking (and clock positions).
  void WritePlaceTable(uint32_t width, bool withTime) override {
    Dialogue& dlg = session_.dlg;
    const Net& net = session_.net;
    const NetOptions& o = session_.options;
    constexpr std::string_view continuation = "    :";
    uint32_t perLine = WriteNodeTableHeader(dlg, net, o, "P.nr:", continuation, width, true);
    WriteNodeTableRow(dlg, net, o, "toks", continuation, width, {}, 'M', true, 0, 0, perLine);
    if (withTime)
      WriteNodeTableRow(dlg, net, o, "time", continuation, width, {}, 'P', true, 0, 0, perLine);
  }

  std::vector<PlaceLoad> PlaceLoads() const override {
    std::span<const uint16_t> numbers = store_.PlaceNumbers();
    std::vector<PlaceLoad> loads;
    // i is the dense index into the loaded vectors, numbers[i] the place number used as heading;
    // the two need not agree.
    for (uint32_t i = 0; i < numbers.size(); ++i) loads.push_back(LoadOfIndex(numbers[i], i));
    return loads;
  }

  uint32_t StepCount() const override { return firing_.Steps().StepCount(); }
  std::vector<uint32_t> StepTransitions(uint32_t step) const override {
    return firing_.Steps().StepTransitionNumbers(step);
  }
  void WriteStep(uint32_t step, uint32_t width) override {
    const NetOptions& o = session_.options;
    firing_.Steps().WriteStep(session_.dlg, false, o.transitionNames, o.transitionColours, step,
                              width);
  }
  void WriteAllSteps(uint32_t width) override {
    firing_.Steps().WriteAllSteps(session_.dlg, false, width);
  }
  std::vector<TransitionColour> TransitionColours() const override {
    std::vector<TransitionColour> colours;
    for (const TransitionLabel& label : firing_.Compiled().transitionLabels)
      colours.push_back({label.number, label.aggregate, label.colour});
    return colours;
  }

  void NameOptionsDialogue() override {
    session_.options.NameOptionsDialogue(session_.dlg, false, true);
  }
  std::vector<uint32_t> AskTransitions() override {
    NodeChoice choice =
        AskNode(session_.dlg, session_.net, session_.options, false, session_.options.Coloured());
    if (choice.node == NoNode) return {};
    return {choice.node};
  }
  bool ReadPredicate() override {
    // The old predicate goes first, so that a failed reading cannot leave its conditions in force.
    predicate_.Free();
    bool ok = tirm::ReadPredicate(session_.dlg, session_.net, session_.options, predicate_, "");
    return ok && !predicate_.Empty();
  }
  bool EvaluatePredicate() override {
    uint32_t number = 0;
    return tirm::EvaluatePredicate(predicate_, marking_, clocks_, number);
  }
  void FreePredicate() override { tirm::FreePredicate(predicate_); }
  bool WriteStatePredicate(const std::vector<StateConjunction>& conjunctions) override {
    // A local predicate is built, so that the one read by ReadPredicate stays as it is.
    Predicate predicate;
    for (const StateConjunction& c : conjunctions) predicate.AddConjunctionBack(ConjunctionOf(c));
    WritePredicateFile(session_.dlg, session_.net, session_.options, predicate);
    return true;
  }
  void ShowPropertyLine() override {
    session_.properties.ShowProperties(session_.dlg, session_.options, false, true);
  }
  void ShowSessionReport() override { ShowSessionReportFile(session_.dlg); }
  void CheckFormulae() override {
    if (graph_.checkFormulae) graph_.checkFormulae();
  }
  // The bad states were those of this graph only.
  void DiscardGraph() override {
    // Read and reset before the discard, while the results still describe this graph.
    if (graph_.results.graphComputed) session_.properties.SetEntryUnknown(prop::BadStates);
    tirm::DiscardGraph(session_, firing_, graph_);
  }
  void RunAnalysis(char key) override {
    // The context lives for one key only, while analyses_ carries its state from one key to the
    // next.
    GraphAnalysisContext ctx{session_, firing_, graph_, analyses_, *this};
    RunGraphAnalysis(ctx, key);
  }

 private:
  PlaceLoad LoadOfIndex(uint32_t heading, uint32_t i) const {
    PlaceLoad load{heading, 0, 0};
    // The bounds tests cover the time before the first LoadState and nets without time: the
    // missing values stay 0.
    if (i < marking_.size()) load.tokens = marking_[i];
    if (i < clocks_.size()) load.clock = clocks_[i];
    return load;
  }

  // Describes one state exactly: each place gets a token atom, even with 0 tokens, and with time
  // each marked place gets a clock atom too. Tokens 2, 0 with clocks 1, 5 give the token ranges
  // 2..2 and 0..0 and the single clock range 1..1. The position in c.places serves as the dense
  // index, so the list has to follow the store's order of places.
  PredicateConjunction ConjunctionOf(const StateConjunction& c) const {
    PredicateConjunction conjunction;
    conjunction.number = c.state;
    for (uint32_t i = 0; i < c.places.size(); ++i)
      conjunction.atoms.push_back(Atom(c.places[i].place, i, c.places[i].tokens, false));
    if (!store_.Timed()) return conjunction;
    for (uint32_t i = 0; i < c.places.size(); ++i)
      if (c.places[i].tokens != 0)
        conjunction.atoms.push_back(Atom(c.places[i].place, i, c.places[i].clock, true));
    return conjunction;
  }

  PredicateAtom Atom(uint32_t place, uint32_t index, uint32_t value, bool timeAtom) const {
    PredicateAtom atom;
    const Node* node = session_.net.FindNode(place, true);
    // Only a place that belongs to an aggregate gets the coloured fields; for the others they keep
    // their defaults.
    if (node != nullptr && node->aggregate != nullptr) {
      atom.colouredPlace = static_cast<uint16_t>(node->aggregate->number);
      atom.colourPosition = node->aggregate->PositionOf(node);
    }
    atom.timeAtom = timeAtom;
    atom.place = static_cast<uint16_t>(place);
    atom.placeIndex = index;
    atom.lower = value;
    atom.upper = value;
    return atom;
  }

  Session& session_;
  FiringContext& firing_;
  ComputedGraph& graph_;
  GraphStore& store_;
  std::vector<uint32_t> marking_;
  std::vector<uint32_t> clocks_;
  // Filled by ReadPredicate and kept across LoadState calls, so that one predicate can be tested
  // on state after state until it is freed.
  Predicate predicate_;
  GraphAnalysisState analyses_;
};

}  // namespace

void GraphAnalysisSession(Session& session, FiringContext& firing, ComputedGraph& graph) {
  StoreGraphAccess access(session, firing, graph);
  RunGraphMenu(session.dlg, session.options, access);
}

void WriteGraphListing(Session& session, FiringContext& firing, ComputedGraph& graph) {
  StoreGraphAccess access(session, firing, graph);
  WriteListing(session.dlg, session.options, access, ListingMode::G);
}

}  // namespace tirm
