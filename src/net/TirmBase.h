#pragma once
// The net held in memory. (Placeholder until the net model lands.)

namespace tirm {

class Net {
 public:
  bool Empty() const { return true; }
};

}  // namespace tirm
