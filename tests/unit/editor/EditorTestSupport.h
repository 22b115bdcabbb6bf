#pragma once
// Nets and a bench for the editor's unit tests: a net read from text, the
// editor on scripted keys, and the net written back as text.

#include <string>
#include <string_view>

#include "../netfile/NetFileSupport.h"
#include "editor/Editor.h"

namespace tirm::test {

// t1 and t2 share p1; t1 tests p4; t3 is conjunctive on t1 and t2, t4 is
// signalled by t3.
inline const std::string DemoNet = CrLf({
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
inline const std::string ColouredNet = CrLf({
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

// The net of text, edited by op on keys.
class EditorBench : public NetFileBench {
 public:
  EditorBench(std::string keys, char tokenType) : NetFileBench(std::move(keys), tokenType) {}
  Editor Ed() { return Editor{dlg, net, options}; }
};

}  // namespace tirm::test
