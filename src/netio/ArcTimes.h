#pragma once
// Arc time intervals [eft, lft] on the arcs from places to transitions: the
// table, its dialogue at the terminal and the durations file.

#include <cstdint>
#include <vector>

#include "shell/Dialogue.h"

namespace tirm {

class Net;
struct NetOptions;

struct ArcTimeCell {
  uint32_t transition = 0;
  uint32_t eft = Infinite32;  // all ones: not set
  uint32_t lft = Infinite32;  // all ones: unbounded ("oo")
};

struct ArcInterval {
  uint32_t eft = Infinite32;
  uint32_t lft = Infinite32;
};

// Display of a node in the dialogue: its number, or with coloured tokens the
// coloured node and the colour index.
struct ArcEnd {
  uint32_t number = 0;
  uint32_t aggregate = 0;  // 0: black token display
  uint32_t colour = 0;
};

// One arc of the table, in table order.
struct ArcRef {
  uint32_t place = 0;
  uint32_t transition = 0;
  ArcEnd from, to;
};

class ArcTimeTable {
 public:
  // Frees any previous table and builds one cell per post-arc of every place
  // (places ascending, arcs by ascending transition), all "not set".
  void BuildArcTimeTable(const Net& net, bool coloured);
  // The same from a list of (place, transition) arcs.
  void BuildArcTimeTable(const std::vector<ArcRef>& arcs);
  void FreeArcTimeTable();
  bool Empty() const { return arcs_.empty(); }

  // The interval of the arc; both all ones when there is no table or arc.
  ArcInterval ArcTime(uint32_t place, uint32_t transition) const;
  void SetArcTime(uint32_t place, uint32_t transition, uint32_t eft, uint32_t lft);
  // The cells of place p, ascending by transition.
  const std::vector<ArcTimeCell>& Cells(uint32_t place) const;
  const std::vector<ArcRef>& Arcs() const { return arcs_; }

  // The dialogue: the intervals from the terminal (with the offer to save
  // them) or from a durations file, until they are complete. Nothing happens
  // when the net has no places.
  void AskArcTimes(Dialogue& dlg, const Net& net, const NetOptions& options);
  // The dialogue on the table's arcs.
  void AskArcTimes(Dialogue& dlg);

  // The durations file on the current output.
  void WriteDurations(Dialogue& dlg) const;
  // Reads the open input; false when the file does not fit the arcs.
  bool ReadDurations(Dialogue& dlg);

 private:
  ArcTimeCell* Find(uint32_t place, uint32_t transition);
  void AskTerminal(Dialogue& dlg);
  // One arc at the terminal: false when the arc must be asked again; quit
  // set when the user answered Q at lft.
  bool AskArc(Dialogue& dlg, const ArcRef& arc, bool& quit);

  std::vector<std::vector<ArcTimeCell>> entries_;  // by place number
  std::vector<ArcRef> arcs_;
};

}  // namespace tirm
