// The contest formulas of the public nets, checked through the menus under
// firing rule S, against their verified verdicts: each formula on demand
// from the analysis menu.

#include <gtest/gtest.h>

#include "ContestFormulas.h"

namespace tirm {
namespace {

TEST(CtlContestVerdicts, OnDemandFromTheAnalysisMenu) {
  for (const char* net : {"tokenring-005", "fms-00002"}) test::CheckOnDemand(net);
}

}  // namespace
}  // namespace tirm
