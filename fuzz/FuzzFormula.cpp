// Any bytes as a CTL formula for a small net: the parser must end cleanly,
// its error listing must be writable, and a formula it accepted must print
// in a canonical form that parses again to the same form.

#include <cstdlib>

#include "FuzzSupport.h"
#include "ctl/FormulaParser.h"
#include "net/Net.h"

namespace {

using namespace tirm;

// Places 1 "one", 2, 3 and transitions 1 "go", 2; the first byte chooses a
// timed or an untimed net.
void BuildNet(Net& net) {
  net.NewNode(1, true)->name = MakeName("one");
  net.NewNode(2, true);
  net.NewNode(3, true);
  net.NewNode(1, false)->name = MakeName("go");
  net.NewNode(2, false);
}

ParseResult Parse(const Net& net, std::string_view text, bool timed) {
  FormulaContext context;
  context.net = &net;
  context.timed = timed;
  context.loadPredicate = [](LoadedPredicate& p) { return p.number % 2 == 0; };
  return ParseFormula(text, context);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Net net;
  if (net.Empty()) BuildNet(net);
  const bool timed = size > 0 && (data[0] & 1u);
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  ParseResult r = Parse(net, text, timed);
  if (!r.Ok()) {
    ScriptConsole console("");
    Dialogue dlg(console, fuzz::WorkDir());
    WriteErrorListing(dlg, text, r.errors, false);
    return 0;
  }
  NumberFormula(r.formula);
  const std::string canonical = FormulaText(r.formula, r.formula.root);
  ParseResult again = Parse(net, canonical, timed);
  if (!again.Ok()) std::abort();
  NumberFormula(again.formula);
  if (FormulaText(again.formula, again.formula.root) != canonical) std::abort();
  if (again.formula.labelCount != r.formula.labelCount) std::abort();
  return 0;
}
