// The incidence matrix and the invariants on the current output.
#include <algorithm>
#include <string>

#include "Session.h"
#include "analysis/Invariants.h"

namespace tirm {

namespace {

// Node numbers as the listings show them: in a coloured net the number of
// the coloured node.
uint32_t ShownNumber(const Node* n) {
  // Several nodes of one coloured node therefore show the same number.
  return n->aggregate ? n->aggregate->number : n->number;
}

uint32_t Digits(uint32_t v) {
  return static_cast<uint32_t>(std::to_string(v).size());
}

uint32_t LargestShown(const std::vector<Node*>& nodes) {
  // An empty list yields 0, which still counts as one digit in the widths derived from it.
  uint32_t largest = 0;
  for (const Node* n : nodes) largest = std::max(largest, ShownNumber(n));
  return largest;
}

void OutString(Dialogue& dlg, const std::string& text) {
  for (char c : text) dlg.OutChar(c);
}

// Prints the numerator alone, so the value must be an integer, as the entries of the matrix, the
// basis and their sums are.
void OutEntry(Dialogue& dlg, const Rational& value, uint32_t width) {
  OutString(dlg, SignedText(value.NumeratorText(), width));
}

// Walks the columns of a dense row, calling out(column) and breaking the
// line after every perLine columns with the continuation text.
template <class Out>
void WrappedColumns(Dialogue& dlg, std::size_t count, uint32_t perLine,
                    std::string_view continuation, Out out) {
  for (std::size_t k = 0; k < count; ++k) {
    // The break comes before a column, not after one: 6 columns at 3 per line break once, before
    // the fourth, and leave no empty continuation. perLine must be at least 1, which the callers
    // ensure. Header and rows must use the same value for their columns to line up.
    if (k > 0 && k % perLine == 0) {
      dlg.OutLn();
      dlg.OutText(continuation);
    }
    out(k);
  }
}

// ------------------------------------------------------------ complete table

struct TableLayout {
  // Fixed by the header and handed to each row, so that both wrap alike.
  uint32_t width;
  uint32_t perLine;
};

TableLayout CompleteTableHeader(Session& session, const InvariantSet& set) {
  Dialogue& dlg = session.dlg;
  TableLayout t;
  // One more than the longest number, to keep neighbours apart: 120 as the largest gives width 4.
  t.width = std::max<uint32_t>(3, Digits(LargestShown(set.nodes)) + 1);
  const uint32_t lineLength = dlg.LineLength();
  // The 5 is the row lead, four digits and the bar. A line of 80 at width 3 holds 75 / 3 = 25
  // columns. The test keeps the unsigned difference from wrapping round on a very short line, and
  // at least one column is always printed.
  t.perLine = std::max<uint32_t>(1, (lineLength > 5 ? lineLength - 5 : 0) / t.width);
  dlg.OutLn();
  dlg.OutText("Nr. |");
  WrappedColumns(dlg, set.nodes.size(), t.perLine, "    |",
                 [&](std::size_t k) { dlg.OutNumber(ShownNumber(set.nodes[k]), t.width); });
  dlg.OutLn();
  // The rule is as long as the table, but stays within the line: 10 nodes at width 3 give 35,
  // while 40 nodes would give 125 and are cut to 78 on a line of 80.
  const uint64_t tilde = std::min<uint64_t>(uint64_t{t.width} * set.nodes.size() + 5,
                                            lineLength > 2 ? lineLength - 2 : 0);
  OutString(dlg, std::string(tilde, '~'));
  return t;
}

void CompleteTableRow(Session& session, const InvariantSet& set, const TableLayout& t,
                      uint32_t number, const SparseRow& entries, bool semipositive) {
  Dialogue& dlg = session.dlg;
  // The row ends the line before it, the header's rule or the previous row, so callers must end
  // the last one themselves.
  dlg.OutLn();
  dlg.OutNumber(number, 4);
  dlg.OutChar('|');
  // Walks the sparse entries alongside the columns, which relies on both ascending. Entries 2 at
  // column 1 and -1 at column 3 print as 0 2 0 -1 over four nodes.
  std::size_t next = 0;
  const Rational zero;
  WrappedColumns(dlg, set.nodes.size(), t.perLine, "    |", [&](std::size_t k) {
    const bool here = next < entries.size() && entries[next].column == k;
    OutEntry(dlg, here ? entries[next++].value : zero, t.width);
  });
  if (semipositive) dlg.OutText(" +");
}

// ------------------------------------------------------------ entry lists

void WriteNodeLabel(Session& session, const Node* n, bool withNames) {
  Dialogue& dlg = session.dlg;
  // In a coloured net the label is that of the coloured node followed by the node's position in
  // it: position 2 of node 7 named buf reads 7.buf;2, padding aside.
  const Aggregate* a = session.options.Coloured() ? n->aggregate : nullptr;
  dlg.OutNumber(a ? a->number : n->number, 3);
  // A node without a name gets no "." either.
  const std::string name = TrimmedName(a ? a->name : n->name);
  if (withNames && !name.empty()) {
    dlg.OutChar('.');
    dlg.OutText(name);
  }
  if (a) {
    dlg.OutChar(';');
    dlg.OutNumberFit(a->PositionOf(n), 1);
  }
}

void WriteEntryList(Session& session, const InvariantSet& set, const Invariant& inv,
                    bool withNames) {
  Dialogue& dlg = session.dlg;
  dlg.OutNumber(inv.number, 4);
  dlg.OutChar(':');
  for (const SparseEntry& e : inv.entries) {
    WriteNodeLabel(session, set.nodes[e.column], withNames);
    dlg.OutChar(':');
    OutEntry(dlg, e.value, 2);
    dlg.OutLn();
    // Five blanks match the number and colon of the first line, so the entries stand below each
    // other. After the last entry they leave a blank line between invariants.
    dlg.OutText("     ");
  }
  dlg.OutLn();
}

}  // namespace

void WriteIncidenceMatrix(Session& session, const InvariantSet& set, const SparseMatrix& matrix,
                          const std::vector<Node*>& rowNodes,
                          const std::vector<uint32_t>& columnNodes) {
  Dialogue& dlg = session.dlg;
  dlg.OutText("Input matrix (");
  if (set.ofPlaces) dlg.OutText("transposed ");
  dlg.OutText("incidence matrix):");
  dlg.OutLn();
  dlg.OutLn();
  // Matrix columns can be fewer than the nodes of the set, as transitions without arcs are left
  // out; columnNodes leads back to the nodes.
  std::vector<Node*> columns;
  for (uint32_t k : columnNodes) columns.push_back(set.nodes[k]);
  const uint32_t width = Digits(LargestShown(columns)) + 2;
  const uint32_t lineLength = dlg.LineLength();
  // The lead takes 9 positions and two more are kept free: a line of 80 at width 3 holds 69 / 3 =
  // 23 columns.
  const uint32_t perLine = std::max<uint32_t>(1, (lineLength > 11 ? lineLength - 11 : 0) / width);
  const std::string lead(9, ' ');
  dlg.OutText(lead);
  WrappedColumns(dlg, columns.size(), perLine, lead,
                 [&](std::size_t k) { dlg.OutNumber(ShownNumber(columns[k]), width); });
  dlg.OutLn();
  const uint64_t tilde =
      std::min<uint64_t>(9 + uint64_t{width} * columns.size(), uint64_t{width} * perLine + 11);
  OutString(dlg, std::string(tilde, '~'));
  dlg.OutLn();
  const Rational zero;
  // Row r belongs to rowNodes[r]; IncidenceMatrix fills both together.
  for (std::size_t r = 0; r < matrix.rows.size(); ++r) {
    const SparseRow& row = matrix.rows[r];
    dlg.OutNumber(ShownNumber(rowNodes[r]), 4);
    dlg.OutText(" |   ");
    // As in the complete table, the cursor needs the row's entries in ascending column order.
    std::size_t next = 0;
    WrappedColumns(dlg, columns.size(), perLine, "     |   ", [&](std::size_t k) {
      const bool here = next < row.size() && row[next].column == k;
      OutEntry(dlg, here ? row[next++].value : zero, width);
    });
    dlg.OutLn();
  }
  dlg.OutLn();
}

void WriteInvariants(Session& session, const InvariantSet& set, char format) {
  if (format == 'E' || format == '#') {
    for (const Invariant& inv : set.invariants) WriteEntryList(session, set, inv, format == '#');
    return;
  }
  const TableLayout t = CompleteTableHeader(session, set);
  for (const Invariant& inv : set.invariants)
    CompleteTableRow(session, set, t, inv.number, inv.entries, inv.semipositive);
  session.dlg.OutLn();
  session.dlg.OutLn();
}

void WriteCoveringInvariant(Session& session, const InvariantSet& set, const SparseRow& covering) {
  Dialogue& dlg = session.dlg;
  dlg.OutText(set.ofPlaces ? "Covering place-invariant:" : "Covering transition-invariant:");
  dlg.OutLn();
  const TableLayout t = CompleteTableHeader(session, set);
  // The covering vector is not a member of the basis, so it carries the number 0. DecideCoverage
  // hands it over only when it is positive on every node, which justifies the plus sign.
  CompleteTableRow(session, set, t, 0, covering, true);
  dlg.OutLn();
  dlg.OutLn();
}

}  // namespace tirm
