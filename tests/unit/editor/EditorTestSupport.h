#pragma once
// Nets and a bench for the editor's unit tests: a net read from text, the
// editor on scripted keys, and the net written back as text.

#include <string>
#include <string_view>

#include "../../sessions/EditorFixtures.h"
#include "../netfile/NetFileSupport.h"
#include "editor/Editor.h"

namespace tirm::test {

// The net of text, edited by op on keys.
class EditorBench : public NetFileBench {
 public:
  EditorBench(std::string keys, char tokenType) : NetFileBench(std::move(keys), tokenType) {}
  Editor Ed() { return Editor{dlg, net, options}; }
};

}  // namespace tirm::test
