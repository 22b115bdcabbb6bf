// Main menu entry: RunAnalysis.
#include "Session.h"
#include "analysis/AnalysisMenu.h"

namespace tirm {

void RunAnalysis(Session& session) {
  if (NetPresentCheck(session)) AnalysisSession(session);
}

}  // namespace tirm
