// Arc time intervals: the table, the terminal dialogue and the durations file.
#include "netio/ArcTimes.h"

#include <algorithm>
#include <string>

#include "net/Net.h"
#include "netio/Options.h"

namespace tirm {

namespace {

// Holds one time interval for each arc from a place to a transition. Building sorts the arcs into
// arcs_, which fixes the order of prompts and file lines, and makes entries_, the cells looked up
// by place number. The dialogue then fills the cells from a durations file or, when none is
// opened, from the terminal. Both ways store through SetArcTime, which ignores arcs it does not
// know, so the table must be built first.
const std::vector<ArcTimeCell> NoCells;

// Aggregate and colour are filled only when the net is treated as coloured and the node belongs to
// an aggregate. WriteEnd picks the form to print by whether aggregate is 0.
ArcEnd EndOf(const Node& node, bool coloured) {
  ArcEnd end;
  end.number = node.number;
  if (coloured && node.aggregate != nullptr) {
    end.aggregate = node.aggregate->number;
    end.colour = node.aggregate->PositionOf(&node);
  }
  return end;
}

void WriteEnd(Dialogue& dlg, const ArcEnd& end) {
  if (end.aggregate == 0) {
    dlg.TermNumber(end.number, 4);
    return;
  }
  dlg.TermText(".colour");
  dlg.TermNumber(end.aggregate, 3);
  dlg.TermChar('.');
  dlg.TermText(std::to_string(end.colour));
}

}  // namespace

// Only the places' postArcs are read, so arcs from transitions to places get no interval. Each
// cell there must hold a node, as it is followed without a test.
void ArcTimeTable::BuildArcTimeTable(const Net& net, bool coloured) {
  std::vector<ArcRef> arcs;
  for (const Node* place : net.Places()) {
    for (const BagCell& cell : place->postArcs) {
      ArcRef arc;
      arc.place = place->number;
      arc.transition = cell.node->number;
      arc.from = EndOf(*place, coloured);
      arc.to = EndOf(*cell.node, coloured);
      arcs.push_back(arc);
    }
  }
  BuildArcTimeTable(arcs);
}

void ArcTimeTable::BuildArcTimeTable(const std::vector<ArcRef>& arcs) {
  FreeArcTimeTable();
  arcs_ = arcs;
  // WriteDurations and ReadDurations both follow this order, so a file fits again whatever order
  // the arcs were collected in.
  std::stable_sort(arcs_.begin(), arcs_.end(), [](const ArcRef& a, const ArcRef& b) {
    return a.place != b.place ? a.place < b.place : a.transition < b.transition;
  });
  uint32_t highest = 0;
  for (const auto& arc : arcs_) highest = std::max(highest, arc.place);
  // One entry per number up to the highest place, so that the place number is the index. Arcs from
  // places 2 and 5 give six entries, four of them empty.
  entries_.assign(arcs_.empty() ? 0 : highest + 1, {});
  for (const auto& arc : arcs_) {
    ArcTimeCell cell;
    cell.transition = arc.transition;
    entries_[arc.place].push_back(cell);
  }
}

void ArcTimeTable::FreeArcTimeTable() {
  entries_.clear();
  arcs_.clear();
}

// The pointer leads into entries_ and is valid only until the table is built again or freed.
ArcTimeCell* ArcTimeTable::Find(uint32_t place, uint32_t transition) {
  if (place >= entries_.size()) return nullptr;
  for (auto& cell : entries_[place])
    if (cell.transition == transition) return &cell;
  return nullptr;
}

ArcInterval ArcTimeTable::ArcTime(uint32_t place, uint32_t transition) const {
  // The cast only lets this const method share Find; nothing is written through the pointer.
  auto* cell = const_cast<ArcTimeTable*>(this)->Find(place, transition);
  if (cell == nullptr) return {};
  return {cell->eft, cell->lft};
}

void ArcTimeTable::SetArcTime(uint32_t place, uint32_t transition, uint32_t eft, uint32_t lft) {
  if (auto* cell = Find(place, transition)) {
    cell->eft = eft;
    cell->lft = lft;
  }
}

// Returns a reference, so an unknown place needs an empty vector that outlives the call: NoCells.
const std::vector<ArcTimeCell>& ArcTimeTable::Cells(uint32_t place) const {
  return place < entries_.size() ? entries_[place] : NoCells;
}

// ---------------------------------------------------------------- dialogue

void ArcTimeTable::AskArcTimes(Dialogue& dlg, const Net& net, const NetOptions& options) {
  if (net.PlaceCount() == 0) return;
  BuildArcTimeTable(net, options.Coloured());
  AskArcTimes(dlg);
}

// Repeats until a file fits or no input file is opened, in which case the terminal takes over.
void ArcTimeTable::AskArcTimes(Dialogue& dlg) {
  for (;;) {
    dlg.TermText("Arc times", true);
    const uint32_t open = dlg.OpenCategoryFile(true, false, CatDurations);
    if ((open & InputFileOpen) == 0) {
      AskTerminal(dlg);
      return;
    }
    const bool fits = ReadDurations(dlg);
    if (!fits) dlg.TermText(" wrong file", true);
    dlg.CloseFiles(true, false);
    if (fits) return;
    // ReadDurations stores as it goes, so a file rejected at its third arc has already set two.
    // Those values are wiped here, and the next complete reading or terminal round sets every arc
    // anew.
    for (auto& cells : entries_)
      for (auto& cell : cells) cell.eft = cell.lft = Infinite32;
  }
}

void ArcTimeTable::AskTerminal(Dialogue& dlg) {
  dlg.TermText("Please,  give the arc time intervals [eft,lft].", true);
  dlg.TermText("Default: eft = 0, lft = oo.  For \"oo\" type \"o\".", true);
  bool quit = false;
  for (const auto& arc : arcs_) {
    // After quit the remaining arcs get the default interval without a prompt.
    if (quit) {
      SetArcTime(arc.place, arc.transition, 0, Infinite32);
      continue;
    }
    // A rejected answer asks for the whole arc again, beginning with its eft.
    while (!AskArc(dlg, arc, quit)) {
    }
  }
  dlg.TermLn();
  if (dlg.AskYesNo("Write the arc time intervals to a file")) {
    dlg.OpenCategoryFile(false, true, CatDurations);
    WriteDurations(dlg);
    dlg.CloseFiles(false, true);
  }
}

// Stores the interval only when both bounds are accepted; false leaves the cell unchanged.
bool ArcTimeTable::AskArc(Dialogue& dlg, const ArcRef& arc, bool& quit) {
  dlg.TermLn();
  dlg.TermText("From place");
  WriteEnd(dlg, arc.from);
  dlg.TermText(" to transition");
  WriteEnd(dlg, arc.to);
  dlg.TermText(": eft := ");
  uint32_t eft = 0;
  const Dialogue::Number first = dlg.ReadNumber();
  if (first.ok) {
    eft = first.value;
  } else if (first.terminator == EOL || first.terminator == 'Q') {
    dlg.TermText("\b0");
  } else {
    return false;
  }
  dlg.TermText(" lft := ");
  uint32_t lft = Infinite32;
  const Dialogue::Number second = dlg.ReadNumber();
  // Equal bounds are allowed: after eft = 5, 5 is accepted, while 3 fails all three tests and is
  // refused as a wrong lft.
  if (second.ok && second.value >= eft) {
    lft = second.value;
  } else if (!second.ok && (second.terminator == EOL || second.terminator == 'O')) {
    dlg.TermText("\boo");
  } else if (!second.ok && second.terminator == 'Q') {
    quit = true;
  } else {
    dlg.TermText("wrong lft");
    return false;
  }
  SetArcTime(arc.place, arc.transition, eft, lft);
  return true;
}

// ---------------------------------------------------------------- file

void ArcTimeTable::WriteDurations(Dialogue& dlg) const {
  // The separators '-', ':' and ',' and the closing '@' are what ReadDurations checks, so both
  // must change together.
  for (const auto& arc : arcs_) {
    const ArcInterval interval = ArcTime(arc.place, arc.transition);
    dlg.OutNumber(arc.place, 4);
    dlg.OutChar('-');
    dlg.OutNumber(arc.transition, 4);
    dlg.OutChar(':');
    dlg.OutNumber(interval.eft, 4);
    dlg.OutChar(',');
    if (interval.lft == Infinite32)
      dlg.OutText("  oo");
    else
      dlg.OutNumber(interval.lft, 4);
    dlg.OutLn();
  }
  dlg.OutChar('@');
  dlg.OutLn();
}

bool ArcTimeTable::ReadDurations(Dialogue& dlg) {
  for (const auto& arc : arcs_) {
    const Dialogue::Number place = dlg.ReadNumber();
    // The file must name the same arcs in the same order as arcs_; the first difference rejects
    // it.
    if (!place.ok || place.terminator != '-' || place.value != arc.place) return false;
    const Dialogue::Number transition = dlg.ReadNumber();
    if (!transition.ok || transition.terminator != ':' || transition.value != arc.transition)
      return false;
    const Dialogue::Number eft = dlg.ReadNumber();
    if (!eft.ok || eft.terminator != ',') return false;
    const Dialogue::Number lft = dlg.ReadNumber();
    uint32_t upper = Infinite32;
    if (lft.ok) {
      // The unbounded "oo" is no number, so reading stops at its first letter and upper stays
      // Infinite32.
      upper = lft.value;
    } else if (lft.terminator != 'o' && lft.terminator != 'O') {
      return false;
    }
    // an interval whose lft lies below its eft cannot be an arc's
    if (upper < eft.value) return false;
    SetArcTime(arc.place, arc.transition, eft.value, upper);
    // Drops what is left of the line, such as the second letter of "oo", before the next arc is
    // read.
    if (!dlg.AtLineEnd()) dlg.SkipLine();
  }
  // nothing but the end mark may follow the last arc
  const Dialogue::Number end = dlg.ReadNumber();
  return !end.ok && end.terminator == '@';
}

}  // namespace tirm
