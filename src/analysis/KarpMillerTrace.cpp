// The trace from the initial marking to a marking that covers one on its
// path.
#include <vector>

#include "Session.h"
#include "analysis/KarpMiller.h"
#include "firing/StepRule.h"
#include "netio/NodeValues.h"

namespace tirm {

namespace {

// Writes the path as an alternation of markings and firings, with widths fixed once in Run so that
// all parts line up. It holds references only and lives for a single call.
struct TraceWriter {
  Session& session;
  const CompiledNet& net;
  const GraphStore& store;
  const BoundednessOutcome& o;
  uint32_t numberWidth = 0;  // of the marking numbers
  uint32_t placeWidth = 0;   // of the place table's columns

  Dialogue& dlg() { return session.dlg; }

  void Run() {
    const std::vector<MarkingNumber>& path = o.path;
    // Needs a path that is not empty, which WriteBoundednessTrace checks. The covering marking is
    // the last one, and its number sets the width for all.
    numberWidth = Dialogue::NumberWidth(path.back());
    placeWidth = Dialogue::NumberWidth(session.net.LargestNumber(true) + 1);
    dlg().OutText("Trace of length");
    // The length counts firings, so three markings make a trace of length 2.
    dlg().OutNumber(static_cast<uint32_t>(path.size() - 1), 1);
    for (std::size_t i = 0; i < path.size(); ++i) {
      WriteMarking(path[i]);
      if (i + 1 < path.size()) WriteFiring(path[i], o.fired[i], path[i + 1]);
    }
    dlg().OutLn();
  }

  void WriteMarking(MarkingNumber m) {
    dlg().OutLn();
    dlg().OutText("State nr:");
    dlg().OutNumber(m, numberWidth);
    // The search names a state, while the path holds marking numbers, so the state is translated
    // before the comparison.
    if (m == store.MarkingOf(o.search.coveredState)) dlg().OutText("  covered properly!");
    std::vector<uint32_t> loads(store.PlaceCount());
    store.LoadMarking(m, loads);
    // The table is indexed by place number, not by dense index. Places numbered 2 and 5 need six
    // entries, and the unused numbers keep load 0.
    std::vector<uint32_t> byNumber(session.net.LargestNumber(true) + 1, 0);
    for (std::size_t k = 0; k < loads.size(); ++k) byNumber[net.placeNumbers[k]] = loads[k];
    const NetOptions& options = session.options;
    // The header decides how many columns fit on a line, and the row takes over that count so that
    // both break at the same places.
    const uint32_t perLine =
        WriteNodeTableHeader(dlg(), session.net, options, " PL:", "   :", placeWidth, true);
    WriteNodeTableRow(dlg(), session.net, options, " MA", "   :", placeWidth, byNumber, 'V', true,
                      0, 0, perLine);
  }

  void WriteFiring(MarkingNumber from, uint32_t transition, MarkingNumber to) {
    const TransitionLabel& label = net.transitionLabels[transition];
    // A coloured transition is written as aggregate and colour, as in t3;2. An aggregate of 0
    // means there is none, and the plain number is used.
    const bool coloured = session.options.Coloured() && label.aggregate != 0;
    dlg().OutLn();
    dlg().OutText("m");
    dlg().OutNumber(from, numberWidth);
    dlg().OutText("==t");
    dlg().OutNumber(coloured ? label.aggregate : label.number, 0);
    if (coloured) {
      dlg().OutText(";");
      dlg().OutNumber(label.colour, 0);
    }
    dlg().OutText("==> m");
    dlg().OutNumber(to, numberWidth);
  }
};

}  // namespace

void WriteBoundednessTrace(Session& session, const CompiledNet& net, const GraphStore& store,
                           const BoundednessOutcome& outcome) {
  if (outcome.path.empty()) return;
  TraceWriter{session, net, store, outcome}.Run();
}

}  // namespace tirm
