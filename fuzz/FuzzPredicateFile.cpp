// Any bytes, after a first byte that chooses the token type and the time
// option, as a predicate file for a small net: the reader ends cleanly, and
// an accepted predicate written and read back twice is written the same
// (each reading turns the order of conjunctions and atoms round).

#include <cstdlib>
#include <string>

#include "FuzzSupport.h"
#include "firing/Predicates.h"
#include "net/Net.h"
#include "netio/Options.h"

namespace {

using namespace tirm;

// Places 1, 2, 3, 5 and 70, named; with coloured tokens the coloured place 4
// of the colours 1, 2, 3 and the coloured place 9 of the colour 70.
void BuildNet(Net& net) {
  for (uint32_t p : {1u, 2u, 3u, 5u, 70u}) {
    net.NewNode(static_cast<NodeNumber>(p), true)->name = MakeName("p" + std::to_string(p));
  }
  auto four = Net::NewAggregate(4, 3);
  four->name = MakeName("four");
  for (uint32_t i = 0; i < 3; ++i) four->members[i] = net.FindNode(i + 1, true);
  Aggregate* a = net.InsertAggregate(true, std::move(four));
  for (Node* m : a->members) m->aggregate = a;
  auto nine = Net::NewAggregate(9, 1);
  nine->name = MakeName("nine");
  nine->members[0] = net.FindNode(70, true);
  Aggregate* b = net.InsertAggregate(true, std::move(nine));
  b->members[0]->aggregate = b;
}

std::string WriteOut(Dialogue& dlg, const Net& net, const NetOptions& options,
                     const Predicate& predicate, const std::string& name) {
  if (!fuzz::OpenOutput(dlg, name, CatPredicate)) std::abort();
  WritePredicate(dlg, net, options, predicate);
  dlg.CloseFiles(false, true);
  return fuzz::ReadFile(name);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  ScriptConsole console("");
  Dialogue dlg(console, fuzz::WorkDir());
  static Net net;
  if (net.Empty()) BuildNet(net);
  NetOptions options;
  options.tokenType = (data[0] & 1) != 0 ? 'C' : 'B';
  options.arcTimed = (data[0] & 2) != 0;
  fuzz::WriteFile("case.pdc", data + 1, size - 1);
  Predicate first;
  if (!ReadPredicate(dlg, net, options, first, "case.pdc")) return 0;
  const std::string written = WriteOut(dlg, net, options, first, "one.pdc");
  Predicate second;
  if (!ReadPredicate(dlg, net, options, second, "one.pdc")) std::abort();
  WriteOut(dlg, net, options, second, "two.pdc");
  Predicate third;
  if (!ReadPredicate(dlg, net, options, third, "two.pdc")) std::abort();
  if (WriteOut(dlg, net, options, third, "three.pdc") != written) std::abort();
  return 0;
}
