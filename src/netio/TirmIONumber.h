#pragma once
// Number reading for the file readers of nets and value lists: the rules of
// Dialogue::ReadNumber, except that a number beyond 32 bits gives 4294967295
// instead of wrapping round, so that no huge number can pass for a small one
// (a node number 4294967297 must not name node 1).

#include <cstdint>

#include "shell/ReadWrite.h"

namespace tirm {

inline Dialogue::Number ReadFileNumber(Dialogue& dlg) {
  constexpr uint64_t Largest = 4294967295u;
  for (;;) {
    Dialogue::Number n;
    auto c = static_cast<unsigned char>(dlg.ReadNumChar());
    while (c <= 32) {
      if (c == 0 || c == static_cast<unsigned char>(EOL)) {
        n.terminator = static_cast<char>(c);
        return n;
      }
      c = static_cast<unsigned char>(dlg.ReadNumChar());
    }
    if (c == '+') c = static_cast<unsigned char>(dlg.ReadNumChar());
    if (c < '0' || c > '9') {
      n.terminator = static_cast<char>(c);
      return n;
    }
    uint64_t value = 0;
    while (c >= '0' && c <= '9') {
      value = value * 10 + (c - '0');
      if (value > Largest) value = Largest + 1;  // stays beyond, never wraps
      c = static_cast<unsigned char>(dlg.ReadNumChar());
    }
    if (c == '?' || c == 8) {
      dlg.TermText("\\>");
      continue;
    }
    n.ok = true;
    n.value = static_cast<uint32_t>(value > Largest ? Largest : value);
    n.terminator = static_cast<char>(c);
    return n;
  }
}

}  // namespace tirm
