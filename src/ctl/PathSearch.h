#pragma once
// One path search of the model checker: the depth-first search of a
// temporal operator from a start state, with its path stack, its visited
// set (EF, EU, AG) and the operator's actions at every successor.

#include <cstdint>
#include <vector>

#include "ctl/ModelChecker.h"

namespace tirm {

class PathSearch {
 public:
  PathSearch(ModelChecker& checker, StateNumber s, int32_t f);
  ~PathSearch();
  PathSearch(const PathSearch&) = delete;
  PathSearch& operator=(const PathSearch&) = delete;

  bool Run();

 private:
  enum class Step { Skip, Descend, True, False };

  bool RunSearch();
  bool Start(bool& decided);
  bool NoSuccessor();
  Step Visit(StateNumber u, ArcIndex arc);
  Step Terminal();
  void Exhausted();
  bool EmptyResult() const;
  Step BeforeTestE();
  Step BeforeTestA(StateNumber u, ArcIndex arc);

  bool Holds(StateNumber s, int32_t g);
  StateNumber Next(ArcIndex& arc);
  void Push(StateNumber u, ArcIndex arc);
  void Pop();
  void Mark(bool value);
  StateNumber At(std::size_t position) const { return position == 0 ? s_ : path_[position - 1].to; }
  void WritePath(StateNumber u, ArcIndex arc, bool infinite, bool value);
  void WriteState(bool single);
  void Note(const char* note);
  void KeepVisited(bool value);

  static bool Test(const std::vector<uint64_t>& bits, StateNumber s) {
    const std::size_t w = s >> 6;
    return w < bits.size() && ((bits[w] >> (s & 63u)) & 1u);
  }
  static void Set(std::vector<uint64_t>& bits, StateNumber s, bool on);

  ModelChecker& mc_;
  const FormulaNode& n_;
  const int32_t f_;
  const FormulaKind kind_;
  const StateNumber s_;
  std::vector<uint64_t>& visited_;
  std::vector<uint64_t>& onPath_;
  std::vector<PathEntry> path_;
  std::vector<StateNumber> visitedList_;
  std::vector<uint32_t> low_;  // A[ B ]: lowest path position a subtree looped back to
  std::size_t gFree_ = 0;      // the path positions below are known not to satisfy g
  StateNumber c_ = 0;
  ArcIndex cursor_ = 0;
  ArcIndex end_ = 0;
  uint32_t time_ = 0;
};

}  // namespace tirm
