#pragma once
// The searches of the temporal operators with a time interval in a timed
// net: EF, E[ U ], AF and A[ U ] over paths whose time is the sum of the
// delays of the states passed. Paths stop at the first state satisfying
// the goal; witnesses and counterexamples are written, nothing but the start
// state's result is remembered.

#include <cstdint>
#include <vector>

#include "ctl/ModelChecker.h"

namespace tirm {

class TimedSearch {
 public:
  TimedSearch(ModelChecker& checker, StateNumber s, int32_t f);
  ~TimedSearch();
  TimedSearch(const TimedSearch&) = delete;
  TimedSearch& operator=(const TimedSearch&) = delete;

  bool Run();

 private:
  enum class Step { Skip, Descend, True, False };

  bool Start(bool& decided);
  Step Visit(StateNumber u, ArcIndex arc);
  StateNumber Next(ArcIndex& arc);
  void Push(StateNumber u, ArcIndex arc);
  void Pop();
  void WritePath(StateNumber u, ArcIndex arc, bool infinite, bool value);
  void Note(const char* note);
  bool Universal() const;
  int32_t Goal() const;

  ModelChecker& mc_;
  const FormulaNode& n_;
  const int32_t f_;
  const StateNumber s_;
  std::vector<uint64_t>& onPath_;
  std::vector<PathEntry> path_;
  std::vector<uint64_t> times_;  // the time of each path entry, unbounded
  StateNumber c_ = 0;
  ArcIndex cursor_ = 0;
  ArcIndex end_ = 0;
  uint64_t time_ = 0;  // the time at which the successors of c_ are reached
};

}  // namespace tirm
