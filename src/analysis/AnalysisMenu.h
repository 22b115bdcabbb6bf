#pragma once
// The analysis menu, entered from the main menu's A.

namespace tirm {

struct Session;

// The menu loop, from the main menu's A (after the net-present check) to Q:
// the elementary properties on entry, then the menu until Q.
void AnalysisSession(Session& session);

}  // namespace tirm
