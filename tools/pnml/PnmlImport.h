#pragma once
// PNML import: a place/transition net of the PNML standard (net type
// "ptnet") becomes a net of this program. The document is parsed as a
// stream, so memory grows with the net, not with the document.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "net/Net.h"

namespace tirm::pnml {

// The PNML id of each node, for relating results to the original model.
struct MapEntry {
  bool isPlace = true;
  uint32_t number = 0;
  std::string id;
};

// The interval of an arc from a place to a transition; lft all ones: "oo".
struct ArcTimeEntry {
  uint32_t place = 0;
  uint32_t transition = 0;
  uint32_t eft = 0;
  uint32_t lft = 0;
};

struct ImportResult {
  bool ok = false;
  std::string error;                // "line N: ..." when not ok
  bool coloured = false;            // the document describes aggregates of a coloured net
  std::vector<MapEntry> map;        // places, then transitions, ascending by number
  std::vector<ArcTimeEntry> times;  // the arc time intervals the document gives
};

// Reads the document from file into net (which must be empty).
ImportResult ImportPnml(std::FILE* file, Net& net);
// The same from a text in memory.
ImportResult ImportPnmlText(const std::string& text, Net& net);

// The map file's text: one line per node, "place 1 id" or "transition 1 id".
std::string MapText(const std::vector<MapEntry>& map);

}  // namespace tirm::pnml
