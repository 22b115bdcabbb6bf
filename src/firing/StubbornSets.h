#pragma once
// Stubborn sets: in each state only the steps of a stubborn set are fired.
//
// The set is found by a depth-first search (Tarjan) over a graph whose
// vertices are steps: from a disabled step to the steps that could enable
// it (the markup of its disabling place), from an enabled step to the steps
// in conflict with it. The first strongly connected component completed
// that holds an enabled step gives the stubborn set: its enabled steps,
// extended by their signals. With approximation (always under rules N and
// D) the steps of the search are single spontaneous transitions, or, on a
// net sensitive to simultaneous execution, the diamond-reduced steps over
// them.
//
// Two goal-oriented variants start from a target marking or a target
// predicate instead of an enabled step and keep every enabled step the
// search can reach (the minimal-path search uses them):
//
//   StubbornSets& s = StubbornOf(firing);   // after PrepareFiring
//   s.SetGoalMarking(target, counted);       // dense place indices
//   firing.SetStubbornRequest(true);
//   firing.ComputeEnabledSteps(...);         // the goal-oriented steps
//   s.ClearGoal();
//
// Everything the search needs lives in flat arrays reused from state to
// state: nothing is allocated per state once they have grown.

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "firing/StepRule.h"

namespace tirm {

class Predicate;
class Diamonds;

class StubbornSets {
 public:
  enum class Goal { None, Marking, Predicate };

  // The stubborn reduction can be used with these options (no time, no
  // priorities, no greediness, no synchronisation sets).
  static bool Applicable(const NetOptions& options);

  bool InForce() const { return inForce_; }
  bool Requested() const { return requested_; }
  bool Approximation() const { return approximation_; }
  // Rule S only: the search on whole steps instead of spontaneous
  // transitions. The tables are built again on the next use.
  void ToggleApproximation();

  // Builds the tables (nothing when in force); failures switch it off.
  void Init(FiringContext& ctx, Diamonds& diamonds);
  // Frees the tables; in force off, requested on, goal mode none.
  void Release();

  // The stubborn steps of the state (ascending transition lists, appended
  // to result). False when the reduction is not in force afterwards (it
  // broke down or cannot be used).
  bool Steps(FiringContext& ctx, Diamonds& diamonds, std::span<const uint32_t> marking,
             StepList& result);
  // The same with every decision written to the current output.
  bool ExplainSteps(FiringContext& ctx, Diamonds& diamonds, std::span<const uint32_t> marking,
                    StepList& result, bool nodeNames);

  // Goal-oriented search: the target token loads by dense place index and
  // the places that count (empty: all).
  void SetGoalMarking(std::vector<uint32_t> target, std::vector<uint8_t> counted);
  // The target predicate; it must outlive the search.
  void SetGoalPredicate(const Predicate* target);
  void ClearGoal();
  Goal GoalMode() const { return goal_; }

 private:
  struct Vertex {
    uint32_t stepBegin, stepEnd;  // in stepWords_
    uint32_t dfs = 0, low = 0;
    uint32_t succBegin = 0, succEnd = 0;  // in succ_
    bool visited = false, onStack = false, enabled = false, ordered = false;
  };

  bool BuildTables(FiringContext& ctx);
  void ComputeRoots(const FiringContext& ctx, uint32_t t, std::vector<uint8_t>& state);
  void BuildMarkupLists(const FiringContext& ctx);
  void BuildConflicts(const FiringContext& ctx);
  bool Run(FiringContext& ctx, Diamonds& diamonds, std::span<const uint32_t> marking,
           StepList& result);
  void Breakdown(FiringContext& ctx, const char* reason);

  // per state
  void ResetVertices();
  uint32_t VertexOf(std::span<const uint32_t> step);
  void AddSuccessor(std::span<const uint32_t> step);
  void Process(uint32_t v);
  void ProcessGoal();
  void Markup(uint32_t place, bool up);
  void AddDiamondSuccessors(std::span<const uint32_t> extra, bool viaMarkup);
  bool Search(uint32_t v);
  void Walk(uint32_t start);
  uint32_t BucketOf(std::span<const uint32_t> step) const;

  // explanation
  void Explain(const char* text);
  void ExplainNodes(const char* text, std::span<const uint32_t> nodes, bool places);
  void ExplainStep(const char* text, std::span<const uint32_t> step);

  bool inForce_ = false;
  bool requested_ = true;
  bool approximation_ = true;
  bool explaining_ = false;
  bool nodeNames_ = false;
  Goal goal_ = Goal::None;
  std::vector<uint32_t> goalMarking_;
  std::vector<uint8_t> goalCounted_;
  const Predicate* goalPredicate_ = nullptr;

  // tables (dense transition and place indices)
  Spans roots_, signalled_, conflicts_, up_, down_;
  std::vector<uint32_t> rootWords_, signalledWords_, conflictWords_, upWords_, downWords_;
  std::vector<uint32_t> spontaneous_;
  bool useDiamonds_ = false;  // rule other than S on a net sensitive to simultaneity

  // the state being searched
  FiringContext* ctx_ = nullptr;
  Diamonds* diamonds_ = nullptr;
  std::span<const uint32_t> marking_;
  std::vector<uint32_t> work_;        // token loads reduced by a tested step
  std::vector<uint8_t> enabledFlag_;  // per transition: spontaneous and enabled
  std::vector<uint32_t> enabledSet_;  // ascending
  std::vector<Vertex> vertices_;
  std::vector<uint32_t> stepWords_;
  std::vector<uint32_t> slots_;     // open addressing over vertices_, by step
  std::vector<uint32_t> succ_;      // successor vertices, vertex after vertex
  std::vector<uint32_t> succMark_;  // per vertex: the vertex whose successor it is + 1
  std::vector<uint32_t> stack_;
  uint32_t processing_ = 0;  // the vertex whose successors are being added
  uint32_t dfsCounter_ = 0;
  StepList* result_ = nullptr;
  // markup (even) and markdown (odd) caches of one state
  std::vector<uint32_t> cacheStamp_;
  uint32_t cacheState_ = 1;
  Spans dummy_;
  std::vector<std::vector<uint32_t>> cacheSteps_;  // per place and direction, steps separated
  std::vector<uint32_t> scratchSet_, scratchStep_;
  StepList diamondOut_;
  std::vector<std::pair<uint32_t, uint32_t>> ordered_;
  // the vertex of each single-transition step in this state (valid when its
  // stamp is the state's), and the successor bucket of every transition
  std::vector<uint32_t> singleVertex_, singleStamp_;
  uint32_t vertexState_ = 0;
  std::vector<uint8_t> singleBucket_;
  std::vector<uint32_t> bucketCount_, sorted_, conflictSet_, uniteSpare_;
  void OrderSuccessors(uint32_t begin, uint32_t end);
  // The search when every step is a single spontaneous transition and
  // nothing is explained: the vertices are the transitions themselves and
  // their successors the lists in bucket order, taken without copying.
  bool SearchSingles(uint32_t start, StepList& result);
  std::span<const uint32_t> SingleSuccessors(uint32_t t) const;
  struct Frame {
    uint32_t t, next;
    std::span<const uint32_t> succ;
  };
  std::vector<Frame> frames_;
  std::vector<uint32_t> dfsOf_, lowOf_, seenStamp_;
  std::vector<uint8_t> onStackOf_;
  // The search of SearchSingles depends on the state only through which
  // transitions are enabled and where the others are disabled first: its
  // result is kept for that pattern. keyWords_ holds the patterns, entries_
  // the results by the pattern's hash (open addressing).
  struct Memo {
    uint64_t hash = 0;
    uint32_t keyBegin = 0, resultBegin = 0, resultEnd = 0;
    bool used = false;
  };
  std::vector<Memo> memo_;
  std::vector<uint32_t> keyWords_, resultWords_, key_;
  std::size_t memoCount_ = 0;
  bool SearchSinglesMemo(uint32_t start, StepList& result);

  // without approximation (StubbornSetsExact.cpp)
  uint32_t ArcMult(uint32_t t, uint32_t place, int kind) const;  // 0 pre, 1 post, 2 condition
  bool Triggered(uint32_t f, std::span<const uint32_t> step) const;
  void Extensions(uint32_t t, StepList& out);
  void Sums(std::span<const uint32_t> step);
  uint32_t StepSum(std::span<const uint32_t> step, uint32_t place, int kind) const;
  void MarkupExact(uint32_t place, bool up, std::span<const uint32_t> list);
  void ProcessExact(uint32_t v, std::span<const uint32_t> step);
  void ConflictSuccessors(std::span<const uint32_t> step);
  uint32_t ForcedNeedingMore(std::span<const uint32_t> x, uint32_t place, uint32_t m,
                             uint32_t a) const;
  bool Disagrees(std::span<const uint32_t> p, std::span<const uint32_t> x,
                 const std::vector<uint32_t>& places);
  bool StartExact(uint32_t t, std::vector<uint32_t>& start, bool& second);
  bool RunExact(StepList& result);
  std::vector<uint32_t> preSum_, postSum_, condMax_, sumPlaces_;
  // The same lists in successor-bucket order, for a vertex whose successors
  // all come from one of them (nothing is sorted then).
  std::vector<uint32_t> conflictOrdered_, upOrdered_, downOrdered_;
  uint32_t sourceLists_ = 0;  // lists the vertex being processed took successors from
  void OrderByBucket(const Spans& spans, const std::vector<uint32_t>& words,
                     std::vector<uint32_t>& ordered) const;
};

}  // namespace tirm
