// Any bytes as a synchro file for a small net: the reader must end cleanly
// with sets of known transitions, and a consistent list, written and read
// back, gives its sets in reverse order.

#include <algorithm>
#include <cstdlib>

#include "FuzzSupport.h"
#include "firing/StepRule.h"
#include "firing/SynchronisationSets.h"
#include "net/Net.h"
#include "netio/Options.h"

namespace {

using namespace tirm;
using SetList = SynchronisationSets::SetList;

// Transitions 1, 2, 3, 5 and 70; t1 and t5 share place 1.
CompiledNet SmallNet() {
  CompiledNetBuilder b;
  for (uint32_t p = 1; p <= 4; ++p) b.Place(p, 1);
  const uint32_t transitions[] = {1, 2, 3, 5, 70};
  const uint32_t places[] = {1, 2, 3, 1, 4};
  for (int i = 0; i < 5; ++i) {
    b.Transition(transitions[i]);
    b.Pre(places[i], transitions[i]);
  }
  return b.Build();
}

SetList ReadList(FiringContext& firing, Dialogue& dlg, const Net& net, const std::string& name) {
  SetList list;
  if (!fuzz::OpenInput(dlg, name, SynchroCategory)) std::abort();
  SynchronisationSets::ReadSynchroFile(firing, net, list);
  dlg.CloseFiles(true, false);
  return list;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ScriptConsole console("");
  Dialogue dlg(console, fuzz::WorkDir());
  NetOptions options;
  FiringContext firing(dlg, options);
  firing.PrepareFiring(SmallNet());
  Net net;
  net.number = 3;
  fuzz::WriteFile("case.syn", data, size);
  const SetList list = ReadList(firing, dlg, net, "case.syn");
  const uint32_t transitions = firing.Compiled().TransitionCount();
  for (const auto& set : list) {
    if (!std::is_sorted(set.begin(), set.end())) std::abort();
    if (std::adjacent_find(set.begin(), set.end()) != set.end()) std::abort();
    for (uint32_t t : set)
      if (t >= transitions) std::abort();
  }
  if (!SynchronisationSets::CheckSynchroList(firing, list)) return 0;
  if (!fuzz::OpenOutput(dlg, "written.syn", SynchroCategory)) std::abort();
  SynchronisationSets::WriteSynchroList(firing, net, list);
  dlg.CloseFiles(false, true);
  SetList again = ReadList(firing, dlg, net, "written.syn");
  std::reverse(again.begin(), again.end());
  if (again != list) std::abort();
  return 0;
}
