// Stand-ins for services of other modules used by the listings: the place
// table of a state and showing the session report.
#include <string>

#include "statespace/TirmGraf.h"

namespace tirm {

namespace {

// Token counts from this value on are unbounded.
constexpr uint32_t UnboundedFrom = 4294836225u;

// Columns per line of a node table.
uint32_t ColumnsPerLine(const Dialogue& dlg, uint32_t width) {
  if (width == 0) width = 1;
  uint32_t length = dlg.LineLength() > 6 ? dlg.LineLength() - 6 : 0;
  uint32_t perLine = length / width;
  // With a line length of 80 and width 6, 74 / 6 gives 12, so 11 columns are used. The result is
  // at least 1 because WriteTableLine takes a remainder by it.
  return perLine > 1 ? perLine - 1 : 1;
}

template <typename Column>
void WriteTableLine(Dialogue& dlg, std::string_view title, std::string_view continuation,
                    std::size_t columns, uint32_t perLine, Column column) {
  dlg.OutLn();
  dlg.OutText(title);
  for (std::size_t i = 0; i < columns; ++i) {
    // With 11 columns per line, breaks come before columns 11 and 22; column 0 stays beside the
    // title.
    if (i != 0 && i % perLine == 0) {
      dlg.OutLn();
      dlg.OutText(continuation);
    }
    column(i);
  }
}

void WriteCount(Dialogue& dlg, uint32_t value, uint32_t width) {
  if (value < UnboundedFrom) {
    dlg.OutNumber(value, width);
    return;
  }
  // Right-aligns the two-character mark: width 6 gives four blanks. Widths 1 and 2 still get one
  // blank, so the cell then exceeds its width.
  uint32_t blanks = width > 2 ? width - 2 : (width != 0 ? 1 : 0);
  for (uint32_t i = 0; i < blanks; ++i) dlg.OutChar(' ');
  dlg.OutText("oo");
}

}  // namespace

void WriteStatePlaceTable(Dialogue& dlg, const std::vector<PlaceLoad>& places, uint32_t width,
                          bool withTime) {
  // As long as the five-character titles, so continued lines stay aligned.
  constexpr std::string_view continuation = "    :";
  uint32_t perLine = ColumnsPerLine(dlg, width);
  WriteTableLine(dlg, "P.nr:", continuation, places.size(), perLine,
                 [&](std::size_t i) { dlg.OutNumber(places[i].place, width); });
  WriteTableLine(dlg, "toks:", continuation, places.size(), perLine,
                 [&](std::size_t i) { WriteCount(dlg, places[i].tokens, width); });
  // The clocks are read only when times are wanted.
  if (!withTime) return;
  WriteTableLine(dlg, "time:", continuation, places.size(), perLine,
                 [&](std::size_t i) { dlg.OutNumber(places[i].clock, width); });
}

// ---------------------------------------------------------------------------
// The session report

void ShowSessionReportFile(Dialogue& dlg) {
  TextFile report;
  // A report that cannot be opened shows nothing, not even the closing line end.
  if (!report.OpenRead(dlg.PathOf("SESSION.vrk"))) return;
  // The first zero character ends the listing.
  for (char c = report.ReadChar(); c != 0; c = report.ReadChar()) {
    if (c == EOL)
      dlg.TermLn();
    else
      dlg.TermChar(c);
  }
  dlg.TermLn();
}

}  // namespace tirm
