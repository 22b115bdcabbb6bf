#pragma once
// The property table of the net. (Placeholder until the property table lands.)

namespace tirm {

class PropertyTable {
 public:
  void SetUnknown() {}
};

}  // namespace tirm
