#pragma once
// The firing rule of signal-event nets: which steps are enabled in a state,
// and the state a step leads to.
//
// PrepareFiring compiles the net once into flat arrays (places and
// transitions indexed densely 0..n-1 in ascending number order); every later
// operation works on those arrays and on markings given as dense vectors of
// 32-bit token loads (plus, with arc times, one clock position per place).
// ComputeEnabledSteps and FireStep take the state as an argument and write
// into caller buffers, so a state-space walk allocates nothing per state once
// the buffers have grown.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "firing/EnablingWatches.h"
#include "firing/StepStore.h"
#include "netio/ArcTimes.h"

namespace tirm {

class Dialogue;
class Net;
struct Node;
struct NetOptions;

inline constexpr uint32_t NoIndex = 0xFFFFFFFFu;
inline constexpr uint32_t InfiniteDelay = 4294967295u;

struct PlaceWeight {
  uint32_t place;   // dense place index
  uint32_t weight;  // multiplicity
};

// Offsets into a flat array: item i owns [begin[i], begin[i+1]).
struct Spans {
  std::vector<uint32_t> begin{0};
  uint32_t Size(uint32_t i) const { return begin[i + 1] - begin[i]; }
};

// The net as the firing rule sees it.
struct CompiledNet {
  // dense index -> NodeNumber, ascending
  std::vector<uint32_t> placeNumbers;
  std::vector<uint32_t> transitionNumbers;
  // NodeNumber -> dense index or NoIndex (size: highest number + 1)
  std::vector<uint32_t> placeIndex;
  std::vector<uint32_t> transitionIndex;

  // per transition, ascending place index
  Spans pre, post, cond;
  std::vector<PlaceWeight> preArcs, postArcs, condArcs;
  // arc time interval of each pre-arc (parallel to preArcs)
  std::vector<uint32_t> preEft, preLft;
  // per place: the transitions consuming from it (ascending)
  Spans consumersOf;
  std::vector<uint32_t> consumers;
  // per transition: its signal sources (ascending dense indices)
  Spans sources;
  std::vector<uint32_t> signalSources;
  std::vector<uint8_t> conjunction;  // 1: signals composed by conjunction
  std::vector<uint8_t> greedy;
  std::vector<uint32_t> priority;

  // the state the net holds (token loads and clock positions per place)
  std::vector<uint32_t> marking;
  std::vector<uint32_t> clocks;

  std::vector<TransitionLabel> transitionLabels;
  std::vector<std::string> placeNames;  // up to the first blank

  uint32_t PlaceCount() const { return static_cast<uint32_t>(placeNumbers.size()); }
  uint32_t TransitionCount() const { return static_cast<uint32_t>(transitionNumbers.size()); }
  std::span<const PlaceWeight> Pre(uint32_t t) const {
    return {preArcs.data() + pre.begin[t], pre.Size(t)};
  }
  std::span<const PlaceWeight> Post(uint32_t t) const {
    return {postArcs.data() + post.begin[t], post.Size(t)};
  }
  std::span<const PlaceWeight> Conditions(uint32_t t) const {
    return {condArcs.data() + cond.begin[t], cond.Size(t)};
  }
  std::span<const uint32_t> Sources(uint32_t t) const {
    return {signalSources.data() + sources.begin[t], sources.Size(t)};
  }
  std::span<const uint32_t> Consumers(uint32_t p) const {
    return {consumers.data() + consumersOf.begin[p], consumersOf.Size(p)};
  }
  // Completes the derived arrays (indices, consumers) after the arcs are set.
  void Finish();
};

// Builds the compiled form of the net with its current marking and clock
// positions (arc intervals all [0, oo] until an arc-time table is applied).
CompiledNet CompileNet(const Net& net, bool coloured);

// Builds a compiled net from node numbers (generated nets and tests).
class CompiledNetBuilder {
 public:
  void Place(uint32_t number, uint32_t tokens = 0, uint32_t clock = 0, std::string name = "");
  void Transition(uint32_t number, std::string name = "");
  void Pre(uint32_t place, uint32_t transition, uint32_t weight = 1);
  void Post(uint32_t transition, uint32_t place, uint32_t weight = 1);
  void Condition(uint32_t place, uint32_t transition, uint32_t weight = 1);
  void Signal(uint32_t source, uint32_t target);
  void Conjunction(uint32_t transition);
  void Greedy(uint32_t transition);
  void Priority(uint32_t transition, uint32_t priority);
  void ArcTime(uint32_t place, uint32_t transition, uint32_t eft, uint32_t lft);
  CompiledNet Build() const;

 private:
  struct Arc {
    uint32_t place, transition, weight;
  };
  struct Timed {
    uint32_t place, transition, eft, lft;
  };
  struct PlaceRec {
    uint32_t number, tokens, clock;
    std::string name;
  };
  struct TransRec {
    uint32_t number;
    std::string name;
    bool conjunction = false, greedy = false;
    uint32_t priority = 0;
  };
  std::vector<PlaceRec> places_;
  std::vector<TransRec> transitions_;
  std::vector<Arc> pre_, post_, cond_;
  std::vector<std::pair<uint32_t, uint32_t>> signals_;  // source, target
  std::vector<Timed> times_;
};

// A list of steps, each an ascending list of dense transition indices, kept
// flat so that reuse does not allocate.
class StepList {
 public:
  void Clear() {
    words_.clear();
    begin_.assign(1, 0);
  }
  uint32_t Size() const { return static_cast<uint32_t>(begin_.size() - 1); }
  bool Empty() const { return Size() == 0; }
  std::span<const uint32_t> operator[](uint32_t i) const {
    return {words_.data() + begin_[i], begin_[i + 1] - begin_[i]};
  }
  void Add(std::span<const uint32_t> step) {
    words_.insert(words_.end(), step.begin(), step.end());
    begin_.push_back(static_cast<uint32_t>(words_.size()));
  }
  void Add(uint32_t single) {
    words_.push_back(single);
    begin_.push_back(static_cast<uint32_t>(words_.size()));
  }
  std::size_t Words() const { return words_.size(); }
  // The entries in reverse order (a list built by pushing to its front).
  void Reverse();

 private:
  std::vector<uint32_t> words_;
  std::vector<uint32_t> begin_{0};
  std::vector<uint32_t> spareWords_, spareBegin_;  // reused by Reverse
};

class FiringContext;

// The reductions of the step set that come with other modules
// (synchronisation sets, diamonds, stubborn sets) plug in here. The defaults
// give the unreduced rule.
class FiringExtensions {
 public:
  virtual ~FiringExtensions() = default;
  // Synchronisation sets: called at preparation when the option is on;
  // returns whether the first set equals the spontaneous transitions.
  virtual bool PrepareSynchronisation(FiringContext&) { return false; }
  virtual void SynchronisationFilter(FiringContext&, StepList&) {}
  // Diamond tables: built at preparation when a diamond reduction is due;
  // returns whether the net is sensitive to simultaneous execution. Without
  // the tables the net counts as sensitive and rule D gives all steps.
  virtual bool HasDiamondTables() const { return false; }
  virtual bool PrepareDiamonds(FiringContext&) { return true; }
  // Adds the diamond-reduced steps of one maximal enabled subset; false
  // when not handled (all its subsets are then taken).
  // A step equal to one of the first `earlier` entries of result is not
  // added again.
  virtual bool DiamondSteps(FiringContext&, std::span<const uint32_t> /*maximal*/,
                            StepList& /*result*/, uint32_t /*earlier*/) {
    return false;
  }
  virtual void DiamondPostFilter(FiringContext&, StepList&) {}
  // Stubborn sets: true when the steps of the state came from the reduction
  // (written to result); false to use the unreduced rule.
  virtual bool StubbornSteps(FiringContext&, std::span<const uint32_t> /*marking*/,
                             StepList& /*result*/) {
    return false;
  }
  virtual void ReleaseTables(FiringContext&) {}
};

// The reductions every firing context carries (stubborn sets, diamonds,
// synchronisation sets).
std::unique_ptr<FiringExtensions> MakeFiringReductions();

class FiringContext {
 public:
  FiringContext(Dialogue& dlg, const NetOptions& options);
  ~FiringContext();
  FiringContext(const FiringContext&) = delete;
  FiringContext& operator=(const FiringContext&) = delete;

  void SetExtensions(FiringExtensions* ext) { extensions_ = ext; }
  FiringExtensions& Extensions() { return *extensions_; }
  // The reductions the context was built with, also while others are set.
  FiringExtensions& OwnExtensions() { return *defaultExtensions_; }
  // The net whose state the context saves and restores (none for a
  // compiled net given directly).
  Net* SourceNet() const { return source_; }
  // The step computation gives up: FiringInitialised() turns false.
  void AbandonFiring() { initialised_ = false; }
  // The enabled greedy transitions of the state last computed.
  const std::vector<uint32_t>& EnabledGreedy() const { return enabledGreedy_; }

  // Compiles the net and prepares the context (does nothing when already
  // initialised); the caller then tests FiringInitialised(). The net's
  // marking and clock positions are saved and restored by ReleaseFiring.
  void PrepareFiring(Net& net);
  // The same on an already compiled net (generated nets, tests).
  void PrepareFiring(CompiledNet net);
  // Writes the initial state back into the net, frees the context and the
  // step store.
  void ReleaseFiring();

  bool FiringInitialised() const { return initialised_; }
  bool OutOfMemory() const { return outOfMemory_; }
  bool Timed() const { return timed_; }
  char Rule() const { return rule_; }
  const CompiledNet& Compiled() const { return net_; }
  StepStore& Steps() { return steps_; }
  const StepStore& Steps() const { return steps_; }
  const NetOptions& Options() const { return options_; }
  Dialogue& Dlg() { return dlg_; }

  // Flags of the preparation.
  bool GreedyInUse() const { return greedyInUse_; }
  bool PrioritiesMatter() const { return prioritiesMatter_; }
  bool SensitiveToSimultaneity() const { return sensitive_; }
  bool AllSynchronised() const { return allSynchronised_; }
  const std::vector<uint32_t>& SpontaneousList() const { return spontaneous_; }
  bool IsForced(uint32_t t) const { return net_.sources.Size(t) != 0; }
  // Transitions reachable from t over one or more signal arcs, ascending.
  std::span<const uint32_t> SignalClosure(uint32_t t) const;
  // Conflict clusters in their order, each its transitions ascending.
  const StepList& ConflictClusters() const { return clusters_; }
  const std::vector<uint32_t>& ClockStopTimes() const { return clockStop_; }
  // The arc intervals asked at the preparation of a timed net.
  const ArcTimeTable& ArcTimes() const { return arcTimes_; }
  uint32_t InitialEarliestDelay() const { return initialDelay_; }

  // Requests of the callers.
  void SetSortForDisplay(bool on) { sortForDisplay_ = on; }
  void SetDiamondRequest(bool on) { diamondRequest_ = on; }
  // The graph construction's request for stubborn-reduced step lists.
  void SetStubbornRequest(bool on) { stubbornRequest_ = on; }
  bool StubbornRequest() const { return stubbornRequest_; }
  bool DiamondRequest() const { return diamondRequest_; }

  // --- the hot loop: states are dense arrays (clocks empty when untimed)

  // The enabled steps of the state, each stored in the step store, written
  // as StepNumbers into steps in their fixed order; delay gets the state's
  // delay (0 untimed; InfiniteDelay with an empty list for a dead timed
  // state). Returns FiringInitialised(): false when a resource was exhausted
  // (" steplist exploded " and the like); the list is then unusable.
  bool ComputeEnabledSteps(std::span<const uint32_t> marking, std::span<const uint32_t> clocks,
                           std::vector<StepNumber>& steps, uint32_t& delay);
  // ComputeEnabledSteps for a state reached by firing step via from a state
  // whose steps were parentSteps: the same list with the same numbering. A
  // large net of single spontaneous steps tests again only the consumers of
  // the places that via changes; the others keep their parent's outcome. A
  // wide one (many consumers per place) follows its enabled transitions by
  // watched arcs instead, from whatever marking it saw last.
  bool ComputeEnabledStepsAfter(std::span<const StepNumber> parentSteps, StepNumber via,
                                std::span<const uint32_t> marking, std::span<const uint32_t> clocks,
                                std::vector<StepNumber>& steps, uint32_t& delay);
  // Transition t's net change once prepared: the places that lose tokens
  // and how many, and those that gain and how many, each ascending.
  std::span<const PlaceWeight> NetTakes(uint32_t t) const {
    return {changes_.data() + takeBegin_[t], changes_.data() + giveBegin_[t]};
  }
  std::span<const PlaceWeight> NetGives(uint32_t t) const {
    return {changes_.data() + giveBegin_[t], changes_.data() + takeBegin_[t + 1]};
  }
  // Whether every enabled transition is a step of its own, listed in
  // descending transition order: the plain rule that a graph may explore
  // with several threads, numbering the steps afterwards by SingleStep.
  bool PlainSingleRule() const {
    return initialised_ && plainSingle_ && !stubbornRequest_ && !diamondRequest_ &&
           !sortForDisplay_;
  }
  // The StepNumber of the step {t}, stored when it is new; 0 when the step
  // store is full.
  StepNumber SingleStep(uint32_t t) {
    return singleNumber_[t] != 0 ? singleNumber_[t] : StoreSingle(t);
  }
  // Whether ComputeEnabledStepsAfter uses the parent's steps at all.
  bool StepsFollowParent() const {
    return plainSingle_ && !stubbornRequest_ && !diamondRequest_ && !useWatches_ &&
           net_.TransitionCount() > SmallNet;
  }
  // The successor of the state under the step after the delay. nextMarking
  // and nextClocks are resized to the place count (clocks only when timed);
  // they must not share storage with marking and clocks.
  void FireStep(StepNumber step, uint32_t delay, std::span<const uint32_t> marking,
                std::span<const uint32_t> clocks, std::vector<uint32_t>& nextMarking,
                std::vector<uint32_t>& nextClocks) const;
  // In place: the state arrays become the successor.
  void FireStep(StepNumber step, uint32_t delay, std::vector<uint32_t>& marking,
                std::vector<uint32_t>& clocks) const;

  // --- the parts of the rule, on a given state
  bool HasConcession(uint32_t t, bool timeTest, uint32_t delay, std::span<const uint32_t> tokens,
                     std::span<const uint32_t> conditionMarking,
                     std::span<const uint32_t> clocks) const;
  // All transitions of the ascending list may fire together.
  bool JointlyEnabled(std::span<const uint32_t> transitions, std::span<const uint32_t> tokens,
                      std::span<const uint32_t> conditionMarking);
  // The maximal jointly enabled subsets of a list of transitions that each
  // have concession, in the rule's order.
  void MaximalEnabledSubsets(std::span<const uint32_t> transitions,
                             std::span<const uint32_t> tokens,
                             std::span<const uint32_t> conditionMarking, StepList& result);
  // Adds the signalled forced transitions to each step of the list.
  void ExtendBySignals(StepList& list, uint32_t delay, std::span<const uint32_t> marking,
                       std::span<const uint32_t> clocks);

  // --- clocks
  uint32_t TransitionDelay(uint32_t t, std::span<const uint32_t> clocks) const;
  uint32_t EarliestDelay(std::span<const uint32_t> marking, std::span<const uint32_t> clocks) const;
  // Computes the clock stop times and writes their table.
  void ComputeClockStopTimes();

  // --- the state held in the net (firing session)
  // Copies the net's token loads and clock positions into the arrays, and
  // back into the net.
  void ReadStateFromNet(std::vector<uint32_t>& marking, std::vector<uint32_t>& clocks) const;
  void WriteStateToNet(std::span<const uint32_t> marking, std::span<const uint32_t> clocks);
  // The initial state saved at preparation (unmarked places with clock 0).
  void SaveInitialMarking();
  void RestoreInitialMarking();
  const std::vector<uint32_t>& InitialMarking() const { return savedMarking_; }
  const std::vector<uint32_t>& InitialClocks() const { return savedClocks_; }
  // The marked condition places with their loads (the reference of every
  // condition test), recomputed from the given marking.
  void ComputeConditionBag(std::span<const uint32_t> marking);
  const std::vector<PlaceWeight>& ConditionBag() const { return conditionBag_; }

  // Limits that keep an exploding step computation within memory: the words
  // of one result list and of one work list of maximal subsets.
  void SetListLimit(std::size_t words) { listLimit_ = words; }

 private:
  struct Scratch;
  bool Prepare();
  void BuildSignalClosure();
  bool PrepareTransitions();
  void PreparePriorities();
  void BuildConflictClusters();
  void PrepareTimes();
  void PrepareDiamonds();
  // net-side pieces (the net's state and messages that name transitions)
  void ResetForcedPriorities(const std::vector<uint32_t>& transitions);
  void WriteTransitionSet(const std::vector<uint32_t>& transitions);
  void WriteClockStopTimes();

  uint32_t EarliestDelayOf(std::span<const uint32_t> transitions, std::span<const uint32_t> marking,
                           std::span<const uint32_t> clocks) const;
  void NextStamp();
  const std::vector<uint32_t>& Candidates(std::span<const uint32_t> marking);
  bool CollectSpontaneous(uint32_t delay, std::span<const uint32_t> marking,
                          std::span<const uint32_t> clocks);
  void SingleSteps(StepList& result);
  void AllSubsetSteps(std::span<const uint32_t> marking, StepList& result);
  void MaximalSubsetsOn(std::span<const uint32_t> transitions, std::vector<uint32_t>& work,
                        std::span<const uint32_t> conditionMarking, StepList& result);
  void GroupSubsets(std::span<const uint32_t> group, std::vector<uint32_t>& work,
                    std::span<const uint32_t> conditionMarking, StepList& result);
  bool ExtendStep(std::span<const uint32_t> step, uint32_t delay, std::span<const uint32_t> marking,
                  std::span<const uint32_t> clocks, StepList& extensions);
  void SignalReach(std::span<const uint32_t> step, std::vector<uint32_t>& candidates,
                   std::vector<uint32_t>& reached);
  bool StoreResult(const StepList& list, std::vector<StepNumber>& steps);
  // Rule S on an untimed net without signals, conditions, greediness or
  // priorities: the steps are the single enabled transitions, descending.
  bool PlainSingleSteps(std::span<const uint32_t> marking, std::vector<StepNumber>& steps);
  // Stores the single step {t} and keeps its number; 0 (reported) when the
  // store is exhausted.
  StepNumber StoreSingle(uint32_t t);
  void BuildChanges();
  void Exploded();

  Dialogue& dlg_;
  const NetOptions& options_;
  std::unique_ptr<FiringExtensions> defaultExtensions_;
  FiringExtensions* extensions_;
  Net* source_ = nullptr;               // the net whose state is saved and restored
  std::vector<Node*> placeNodes_;       // by dense index, while source_ is set
  std::vector<Node*> transitionNodes_;  // by dense index
  ArcTimeTable arcTimes_;
  CompiledNet net_;
  StepStore steps_;

  bool initialised_ = false;
  bool outOfMemory_ = false;
  bool timed_ = false;
  char rule_ = 'N';
  bool greedyInUse_ = false;
  bool prioritiesMatter_ = false;
  bool sensitive_ = true;
  bool allSynchronised_ = false;
  bool sortForDisplay_ = false;
  bool diamondRequest_ = false;
  bool stubbornRequest_ = false;
  bool hasConditionPlaces_ = false;

  std::vector<uint32_t> spontaneous_;
  std::vector<uint8_t> isGreedy_;  // greedy and in the greedy list
  Spans closure_;
  std::vector<uint32_t> closureWords_;
  StepList clusters_;
  std::vector<uint32_t> clusterOf_;  // per transition
  std::vector<uint32_t> clockStop_;
  uint32_t initialDelay_ = 0;
  std::vector<uint32_t> savedMarking_;
  std::vector<uint32_t> savedClocks_;
  std::vector<uint32_t> enteredClocks_;  // as the net had them
  std::vector<PlaceWeight> conditionBag_;
  std::size_t listLimit_;

  // reusable buffers of the step computation
  std::vector<uint32_t> collected_;
  std::vector<uint32_t> enabledGreedy_;
  std::vector<uint32_t> scratch_;
  std::vector<uint32_t> reduced_;
  std::vector<uint32_t> forcedCandidates_;
  std::vector<uint8_t> inReach_;
  StepList result_, maximal_;
  std::vector<uint8_t> bits_;
  std::vector<uint32_t> subset_;
  std::vector<uint32_t> earlierSlots_;    // open addressing over result_ entries
  std::vector<StepNumber> singleNumber_;  // StepNumber of {t}, 0 until stored
  std::vector<uint32_t> withoutPre_;      // spontaneous, no pre-places
  std::vector<uint32_t> candidates_;
  std::vector<uint32_t> seen_;    // stamp per transition
  std::vector<uint8_t> mark_;     // per transition: in retest_
  std::vector<uint32_t> retest_;  // ComputeEnabledStepsAfter's transitions to test
  bool plainSingle_ = false;      // PlainSingleSteps applies
  // PlainSingleSteps follows the enabled transitions from marking to
  // marking (nets of many consumers per place)
  bool useWatches_ = false;
  EnablingWatches watches_;
  // Nets of at most this many transitions test all of them on every state.
  static constexpr uint32_t SmallNet = 64;
  // Larger nets with at least this many pre-arcs per place on average
  // follow their enabled transitions by watched arcs.
  static constexpr uint32_t WideNet = 16;
  // per transition: the net change of every place it touches, the places
  // that lose tokens [takeBegin_[t], giveBegin_[t]) before those that gain
  // [giveBegin_[t], takeBegin_[t + 1]), each ascending
  std::vector<uint32_t> takeBegin_{0}, giveBegin_;
  std::vector<PlaceWeight> changes_;
  uint32_t stamp_ = 0;
  std::unique_ptr<Scratch> scratchBuffers_;
};

}  // namespace tirm
