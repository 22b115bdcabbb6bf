#pragma once
// Small nets for the editor's session and unit tests, in the layout of the net file
// writer, and the part of a session report that the editor wrote.

#include <string>
#include <string_view>

#include "netio/Options.h"

namespace tirm::test {

inline std::string Lines(std::initializer_list<std::string_view> lines) {
  std::string text;
  for (std::string_view line : lines) {
    text.append(line);
    text.append("\r\n");
  }
  return text;
}

// t1 and t2 share p1; t1 tests p4; t3 is conjunctive on t1 and t2, t4 is
// signalled by t3.
inline const std::string DemoNet = Lines({
    "P   M   PRE,POST  NET 7:demo            ",
    "  1 1    3 , 1 2 ",
    "  2 0    1 , 3 ",
    "  3 0    2 , 3:2 ",
    "  4 2    ",
    "@",
    "pl-nr. name             icp",
    "    1: p1                 0",
    "    2: p2                 0",
    "    3: p3                 0",
    "    4: p4                 0",
    "@",
    "tr-nr. name             pri md conditions; signals;",
    "    1: t1                 0 v  4:1 ;;",
    "    2: t2                 1 v  ;;",
    "    3: t3                 0 &  ; 1 2;",
    "    4: t4                 0 v  ; 3;",
    "@",
});

// Coloured place 1 with the colours a, b, coloured place 2 with c, coloured
// transition 1 with x, y: a -> x -> c, b -> y -> c.
inline const std::string ColouredNet = Lines({
    "P   M   PRE,POST  NET 4:col             ",
    "  1 1    , 1 ",
    "  2 0    , 2 ",
    "  3 0    1 2 ",
    "@",
    "pl-nr. name             icp",
    "    1: a                  0",
    "    2: b                  0",
    "    3: c                  0",
    "@",
    "tr-nr. name             pri md conditions; signals;",
    "    1: x                  0 v  ;;",
    "    2: y                  0 v  ;;",
    "@",
    "AGGREGATION:",
    "places:",
    "    1:P                   1     2 ",
    "    2:Q                   3 ",
    "@",
    "transitions:",
    "    1:T                   1     2 ",
    "@",
});

// Two parts p1 -> t1 -> p2 and p3 -> t2 -> p4, an isolated place p5 and an
// isolated transition t9.
inline const std::string TwoPartsNet = Lines({
    "P   M   PRE,POST  NET 7:parts           ",
    "  1 1    , 1 ",
    "  2 0    1 ",
    "  3 1    , 2 ",
    "  4 0    2 ",
    "  5 0    ",
    "@",
    "pl-nr. name             icp",
    "    1: p1                 0",
    "    2: p2                 0",
    "    3: p3                 0",
    "    4: p4                 0",
    "    5: p5                 0",
    "@",
    "tr-nr. name             pri md conditions; signals;",
    "    1: t1                 0 v  ;;",
    "    2: t2                 0 v  ;;",
    "    9: t9                 0 v  ;;",
    "@",
});

// The content of "OPTIONS.vrk" for the defaults with some options changed.
struct OptionChanges {
  char tokenType = 'B';
  bool greediness = false;
  bool priorities = false;
  bool arcTimed = false;
};
inline std::string OptionsFile(const OptionChanges& changes) {
  NetOptions options;
  options.tokenType = changes.tokenType;
  options.greediness = changes.greediness;
  options.priorities = changes.priorities;
  options.arcTimed = changes.arcTimed;
  return options.OptionsLine(true);
}

// The editor's part of a session report: from "Editor" to "End of net
// editor" (both lines included); "(missing)" when there is none.
inline std::string EditorPart(const std::string& report) {
  const std::size_t from = report.find("Editor\r\n");
  const std::string end = "End of net editor\r\n";
  const std::size_t to = report.find(end, from == std::string::npos ? 0 : from);
  if (from == std::string::npos || to == std::string::npos) return "(missing)";
  return report.substr(from, to + end.size() - from);
}

}  // namespace tirm::test
