// Any bytes as a PNML document: the import ends cleanly, and an imported net
// exported and imported again gives the same net file.

#include <cstdlib>
#include <sstream>
#include <string>

#include "FuzzSupport.h"
#include "netio/NetFile.h"
#include "pnml/PnmlExport.h"
#include "pnml/PnmlImport.h"

namespace {

using namespace tirm;

std::string NetFileText(Dialogue& dlg, const Net& net, bool coloured, const std::string& name) {
  if (!fuzz::OpenOutput(dlg, name, coloured ? CatColnet : CatPetriNet)) std::abort();
  WriteNetFile(dlg, net, coloured, nullptr);
  // The output is closed before the file is read back, so that the returned text is complete.
  dlg.CloseFiles(false, true);
  return fuzz::ReadFile(name);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ScriptConsole console("");
  Dialogue dlg(console, fuzz::WorkDir());
  // A fresh net for each case, so that the emptiness check after a refusal judges this import
  // alone.
  Net net;
  const pnml::ImportResult result =
      pnml::ImportPnmlText(std::string(reinterpret_cast<const char*>(data), size), net);
  if (!result.ok) {
    // A refusal must leave no nodes behind and must give a reason; a half-built net or a silent
    // refusal aborts.
    if (!net.Empty() || result.error.empty()) std::abort();
    return 0;
  }
  std::ostringstream exported;
  pnml::ExportPnml(net, exported);
  Net again;
  const pnml::ImportResult second = pnml::ImportPnmlText(exported.str(), again);
  if (!second.ok) {
    std::fprintf(stderr, "the export is refused: %s\n", second.error.c_str());
    std::abort();
  }
  const bool coloured = result.coloured;
  // Both nets are written with the first import's flag, so they are compared in the same format.
  // Separate file names make the order in which the two operands are evaluated irrelevant.
  if (NetFileText(dlg, net, coloured, "one.cnt") != NetFileText(dlg, again, coloured, "two.cnt")) {
    std::abort();
  }
  return 0;
}
