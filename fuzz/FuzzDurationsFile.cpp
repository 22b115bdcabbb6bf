// Any bytes as a durations file for a small net: the reader ends cleanly,
// and accepted intervals written and read back are the same.

#include <cstdlib>

#include "FuzzSupport.h"
#include "net/Net.h"
#include "netio/ArcTimes.h"

namespace {

using namespace tirm;

// Arcs p1 -> t1, p1 -> t2, p2 -> t2, p3 -> t5 and p70 -> t300.
void BuildNet(Net& net) {
  const std::pair<uint32_t, uint32_t> arcs[] = {{1, 1}, {1, 2}, {2, 2}, {3, 5}, {70, 300}};
  for (auto [p, t] : arcs) {
    Node* place = net.NewNode(static_cast<NodeNumber>(p), true);
    Node* transition = net.NewNode(static_cast<NodeNumber>(t), false);
    net.SetArc(place, transition, 1);
  }
}

bool ReadIn(Dialogue& dlg, const Net& net, ArcTimeTable& table, const std::string& name) {
  table.BuildArcTimeTable(net, false);
  if (!fuzz::OpenInput(dlg, name, CatDurations)) std::abort();
  const bool read = table.ReadDurations(dlg);
  dlg.CloseFiles(true, false);
  return read;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ScriptConsole console("");
  Dialogue dlg(console, fuzz::WorkDir());
  static Net net;
  if (net.Empty()) BuildNet(net);
  fuzz::WriteFile("case.tmd", data, size);
  ArcTimeTable table;
  if (!ReadIn(dlg, net, table, "case.tmd")) return 0;
  if (!fuzz::OpenOutput(dlg, "written.tmd", CatDurations)) std::abort();
  table.WriteDurations(dlg);
  dlg.CloseFiles(false, true);
  ArcTimeTable again;
  if (!ReadIn(dlg, net, again, "written.tmd")) std::abort();
  for (const ArcRef& arc : table.Arcs()) {
    const ArcInterval a = table.ArcTime(arc.place, arc.transition);
    const ArcInterval b = again.ArcTime(arc.place, arc.transition);
    if (a.eft != b.eft || a.lft != b.lft) std::abort();
  }
  return 0;
}
