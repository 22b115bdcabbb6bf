// The enumeration of the elementary circuits and the efficiency of one.
#include "statespace/Circuits.h"

#include <new>

namespace tirm {

namespace {

// Walks the graph with an explicit stack instead of recursion and hands a circuit to the visitor
// while its cells are still on that stack. Push and the pop in Run keep position_ in step with
// cells_, whereas marks in finished_ stay once set. The efficiency functions are separate integer
// arithmetic for the visitor's use.
constexpr uint32_t PollEvery = 4096;

class CircuitSearch {
 public:
  CircuitSearch(const GraphStore& store, const CircuitVisitor& visit)
      : store_(store),
        visit_(visit),
        position_(std::size_t{store.StateCount()} + 1, 0),
        finished_(std::size_t{store.StateCount()} + 1, 0) {}

  CircuitSearchEnd Run(const std::function<bool()>& interrupted) {
    CircuitSearchEnd end;
    if (store_.StateCount() == 0) return end;
    Push(1);
    uint32_t untilPoll = PollEvery;
    while (!cells_.empty()) {
      if (--untilPoll == 0) {
        untilPoll = PollEvery;
        if (interrupted && interrupted()) {
          end.interrupted = true;
          return end;
        }
      }
      CircuitCell& top = cells_.back();
      if (top.next == top.end) {
        finished_[top.state] = 1;
        position_[top.state] = 0;
        cells_.pop_back();
        continue;
      }
      // next moves on before Push, which may reallocate cells_ and leave top dangling; the arc
      // taken is then next - 1.
      const StateNumber t = store_.ArcOf(top.next++).target;
      if (t == 0 || t > store_.StateCount()) continue;
      if (position_[t] == 0)
        Push(t);
      else
        Close(position_[t] - 1);
    }
    return end;
  }

 private:
  void Push(StateNumber s) {
    const ArcIndex first = store_.FirstArc(s);
    // First arc 0 stands for no arcs: next and end are both 0, and the state is popped on the next
    // pass.
    cells_.push_back({s, first, first == 0 ? 0 : first + store_.ArcCountOf(s)});
    position_[s] = static_cast<uint32_t>(cells_.size());
  }

  // A circuit over the cells from position from to the top.
  void Close(std::size_t from) {
    bool known = true;
    for (std::size_t k = from; k < cells_.size() && known; ++k)
      known = finished_[cells_[k].state] != 0;
    if (!known) visit_(cells_, from);
  }

  const GraphStore& store_;
  const CircuitVisitor& visit_;
  std::vector<uint32_t> position_;  // on the path: position + 1, else 0
  std::vector<uint8_t> finished_;
  std::vector<CircuitCell> cells_;
};

}  // namespace

CircuitSearchEnd EnumerateCircuits(const GraphStore& store, const CircuitVisitor& visit,
                                   const std::function<bool()>& interrupted) {
  try {
    // This also catches a bad_alloc thrown inside the visitor.
    return CircuitSearch(store, visit).Run(interrupted);
  } catch (const std::bad_alloc&) {
    CircuitSearchEnd end;
    end.shortOfMemory = true;
    return end;
  }
}

Efficiency EfficiencyOf(uint32_t value, uint32_t length) {
  Efficiency e;
  if (length == 0) {
    e.infinite = value != 0;
    return e;
  }
  // Value 5 and length 3 give 500 / 3 = 166 at scale 100, that is 1.66; value 1000 gives 3333 at
  // scale 10.
  e.scale = value <= 655 ? 100 : value <= 6553 ? 10 : 1;
  e.scaled = static_cast<uint32_t>(uint64_t{value} * e.scale / length);
  return e;
}

int CompareEfficiency(const Efficiency& a, const Efficiency& b) {
  if (a.infinite || b.infinite) return a.infinite == b.infinite ? 0 : (a.infinite ? 1 : -1);
  // 166 at scale 100 and 16 at scale 10 both become 16 and compare as equal.
  const uint32_t coarse = a.scale < b.scale ? a.scale : b.scale;
  const uint64_t x = uint64_t{a.scaled} * coarse / a.scale;
  const uint64_t y = uint64_t{b.scaled} * coarse / b.scale;
  return x < y ? -1 : x > y ? 1 : 0;
}

}  // namespace tirm
