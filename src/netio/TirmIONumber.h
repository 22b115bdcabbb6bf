#pragma once
// Number reading for the file readers of nets and value lists. The dialogue's
// reader stops at 4294967295 instead of wrapping round, so that no huge
// number can pass for a small one (a node number 4294967297 must not name
// node 1).

#include "shell/ReadWrite.h"

namespace tirm {

inline Dialogue::Number ReadFileNumber(Dialogue& dlg) { return dlg.ReadNumber(); }

}  // namespace tirm
