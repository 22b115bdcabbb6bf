// tirm-pnml: converts between PNML documents and net files.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <new>
#include <optional>
#include <string>

#include "common/NetFiles.h"
#include "pnml/PnmlExport.h"
#include "pnml/PnmlImport.h"
#include "shell/CommandLine.h"

namespace {

using namespace tirm;
using tirm::tools::CommandLine;

// Converts a PNML document into a net file with a node map and, if the document has them, arc
// times, or a net file back into PNML. Run checks the command line and calls Import or Export.
// Import writes the net, the map and the durations in this order and removes what it has written
// when a later file fails. Export writes one document and picks up a durations file found beside
// the net. Both derive a missing target name from the input.
constexpr const char* Usage =
    "usage: tirm-pnml import MODEL.pnml [NET.pnt]\n"
    "       tirm-pnml export NET.pnt [MODEL.pnml]\n"
    "\n"
    "import  reads a place/transition net (PNML type ptnet, all pages joined)\n"
    "        and writes it as a net file, NET.pnt by default MODEL with the\n"
    "        extension .pnt (.cnt for a coloured net exported by tirm-pnml),\n"
    "        and beside it NET.pnt.map: one line \"place|transition NUMBER ID\"\n"
    "        per node, relating the net's numbers to the PNML ids, and NET.tmd\n"
    "        when the document gives arc time intervals.\n"
    "export  reads a net file (.cnt: coloured) and writes it as PNML,\n"
    "        MODEL.pnml by default NET with the extension .pnml, '-' for\n"
    "        standard output; the arc time intervals of NET.tmd, when that\n"
    "        file exists, go with it.\n"
    "\n"
    "  --help     this text\n"
    "  --version  the version\n"
    "\n"
    "Exit status: 0 done, 1 the input was refused or a file could not be\n"
    "written (nothing is written then), 2 wrong arguments.\n";

std::filesystem::path WithExtension(const std::filesystem::path& path, const char* extension) {
  // Only the file name is kept, so the default target lands in the current directory:
  // "models/a.pnml" with ".pnt" gives "a.pnt".
  std::filesystem::path result = path.filename();
  result.replace_extension(extension);
  return result;
}

// The durations file beside the net file: the intervals the document gives,
// [0,oo] for the other arcs.
bool WriteArcTimes(const Net& net, const std::vector<pnml::ArcTimeEntry>& entries,
                   const std::filesystem::path& netFile, std::string& error) {
  ArcTimeTable times;
  times.BuildArcTimeTable(net, false);
  // Every arc gets [0,oo] first and the document's entries overwrite it afterwards; the other
  // order would lose them.
  for (const ArcRef& arc : times.Arcs()) times.SetArcTime(arc.place, arc.transition, 0, Infinite32);
  for (const pnml::ArcTimeEntry& e : entries) times.SetArcTime(e.place, e.transition, e.eft, e.lft);
  std::filesystem::path durations = netFile;
  // Replaces the extension, so "a.pnt" gives "a.tmd", the name Export looks for.
  durations.replace_extension(".tmd");
  return tools::WriteDurationsToFile(durations, times, error);
}

int Import(const CommandLine& cl, const std::filesystem::path& model,
           std::filesystem::path target) {
  std::FILE* file = std::fopen(model.c_str(), "rb");
  if (file == nullptr) return cl.Fail("cannot read " + model.string());
  Net net;
  const pnml::ImportResult result = pnml::ImportPnml(file, net);
  // Closed before the result is examined, so that the refusal below does not leave the file open.
  std::fclose(file);
  if (!result.ok) return cl.Fail(model.string() + ": " + result.error);
  // The default name has to wait for the import, since only its result tells whether the net is
  // coloured.
  if (target.empty()) target = WithExtension(model, result.coloured ? ".cnt" : ".pnt");
  // A target ending in .cnt gets the coloured layout even for an uncoloured document, and a
  // coloured document gets it under any target name.
  const bool coloured = result.coloured || tools::IsColouredNetFile(target);
  std::string error;
  if (!tools::WriteNetToFile(target, net, coloured, error)) return cl.Fail(error);
  std::filesystem::path map = target;
  // Appends instead of replacing: "a.pnt" gives "a.pnt.map".
  map += ".map";
  std::error_code ec;
  if (!tools::WriteTextFile(map, pnml::MapText(result.map), error)) {
    // The net file is already in place here and is taken back, so that a failed import leaves no
    // net without its map. Removal uses ec and so keeps the message in error.
    std::filesystem::remove(target, ec);
    return cl.Fail(error);
  }
  // Without intervals in the document no durations file is written.
  if (!result.times.empty() && !WriteArcTimes(net, result.times, target, error)) {
    std::filesystem::remove(target, ec);
    std::filesystem::remove(map, ec);
    return cl.Fail(error);
  }
  return tools::ExitOk;
}

int Export(const CommandLine& cl, const std::filesystem::path& netFile,
           std::filesystem::path target) {
  Net net;
  std::string error;
  if (!tools::ReadNetFromFile(netFile, tools::IsColouredNetFile(netFile), net, error)) {
    return cl.Fail(error);
  }
  std::filesystem::path durations = netFile;
  durations.replace_extension(".tmd");
  std::optional<ArcTimeTable> times;
  std::error_code ec;
  // A missing durations file is no error, but one that exists and cannot be read refuses the
  // export.
  if (std::filesystem::exists(durations, ec)) {
    times.emplace();
    if (!tools::ReadDurationsFromFile(durations, net, *times, error)) return cl.Fail(error);
  }
  // Null tells the exporter that there are no intervals.
  const ArcTimeTable* intervals = times ? &*times : nullptr;
  if (target == "-") {
    pnml::ExportPnml(net, std::cout, intervals);
    // The flush must precede the test, or a failed write could still sit unnoticed in the buffer.
    std::cout.flush();
    return std::cout ? tools::ExitOk : cl.Fail("cannot write the standard output");
  }
  if (target.empty()) target = WithExtension(netFile, ".pnml");
  // Passed as a function so that the document goes straight to the file and is not built in memory
  // first.
  const auto write = [&](std::ostream& out) { pnml::ExportPnml(net, out, intervals); };
  if (!tools::WriteStreamFile(target, write, error)) return cl.Fail(error);
  return tools::ExitOk;
}

int Run(const CommandLine& cl) {
  int status = 0;
  if (cl.Standard(status)) return status;
  const auto& args = cl.Args();
  if (args.empty()) return cl.Wrong("a command is missing");
  if (args[0] != "import" && args[0] != "export") return cl.Wrong("unknown command " + args[0]);
  if (args.size() < 2 || args.size() > 3) return cl.Wrong("wrong number of arguments");
  for (std::size_t i = 1; i < args.size(); ++i) {
    // The size test lets a lone "-" through, which Export takes as the standard output.
    if (args[i].size() > 1 && args[i][0] == '-') return cl.Wrong("unknown option " + args[i]);
  }
  // An empty path asks Import or Export to form the default name.
  const std::filesystem::path target = args.size() == 3 ? args[2] : "";
  return args[0] == "import" ? Import(cl, args[1], target) : Export(cl, args[1], target);
}

}  // namespace

int main(int argc, char** argv) {
  const CommandLine cl("tirm-pnml", Usage, argc, argv);
  try {
    return Run(cl);
  } catch (const std::bad_alloc&) {
    return cl.Fail("not enough memory");
  }
}
