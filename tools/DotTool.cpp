// tirm-dot: pictures of a net and of a small net's reachability graph in
// Graphviz DOT, or rendered as SVG or PNG by Graphviz's dot.

#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "Session.h"
#include "common/NetFiles.h"
#include "dot/GraphPicture.h"
#include "dot/NetPicture.h"
#include "shell/CommandLine.h"

// Draws a net, or the reachability graph computed from it, as DOT text and writes that text or a
// picture rendered by Graphviz. Run parses the arguments, builds the whole text in memory and only
// then calls Write, so a refused net or graph leaves the output file untouched. Graph construction
// and rendering each use a temporary directory of their own. Failures are reported through
// CommandLine, whose results become the exit status; the environment declared here is handed to
// the renderer.
extern char** environ;

namespace {

using namespace tirm;
using tirm::tools::CommandLine;

// Text only: the letters for --rule and the option names are checked in Parse, so a change there
// needs the same change here.
constexpr const char* Usage =
    "usage: tirm-dot [options] NET.pnt\n"
    "\n"
    "Draws the net (a .cnt file is read as a coloured net) in Graphviz DOT:\n"
    "places as circles with number, name and marking, transitions as boxes\n"
    "with number, name, priority and mode, arcs with their weights, condition\n"
    "arcs dashed green, signal arcs bold blue, and a legend.\n"
    "\n"
    "  --graph          draw the reachability graph instead, computed under the\n"
    "                   options of OPTIONS.vrk in the current directory: states\n"
    "                   with their numbers and markings (initial state bold, dead\n"
    "                   states grey, bad states red), arcs with step numbers and\n"
    "                   transitions, as the interactive program numbers them\n"
    "  --rule N|D|S     the firing rule for --graph instead of the options' one\n"
    "  --limit N        refuse a graph of more than N states (default 2000)\n"
    "  --durations F    the arc time intervals (.tmd) for an arc-timed net\n"
    "                   (default: [0,oo] for every arc)\n"
    "  --bad F          a predicate file (.pdc) that marks the bad states\n"
    "  -o FILE          write to FILE instead of the standard output\n"
    "  --svg, --png     render with Graphviz's dot instead of writing DOT\n"
    "  --help           this text\n"
    "  --version        the version\n"
    "\n"
    "Exit status: 0 done, 1 refused (unreadable net, graph too large or\n"
    "unbounded, dot missing), 2 wrong arguments.\n";

// An empty output means the standard output and an empty format means plain DOT. The request is
// read only when graph is set, so --rule or --limit without --graph has no effect.
struct Arguments {
  std::filesystem::path net;
  std::filesystem::path output;
  std::string format;  // "", "svg" or "png"
  bool graph = false;
  dot::GraphRequest request;
};

std::optional<uint32_t> Count(const std::string& text) {
  // At most nine digits keep the value below the uint32_t maximum of 4294967295, so the conversion
  // cannot overflow. Signs and blanks are refused, leading zeros are accepted: "0012" gives 12.
  if (text.empty() || text.size() > 9 ||
      text.find_first_not_of("0123456789") != std::string::npos) {
    return std::nullopt;
  }
  const uint32_t n = static_cast<uint32_t>(std::stoul(text));
  return n == 0 ? std::nullopt : std::optional<uint32_t>(n);
}

// Empty when the arguments are right, else what is wrong.
std::string Parse(const std::vector<std::string>& args, Arguments& a) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    const bool hasValue = i + 1 < args.size();
    if (arg == "--graph") {
      a.graph = true;
    } else if (arg == "--svg" || arg == "--png") {
      // Drops the two dashes; "svg" or "png" later serves as dot's -T format and as a file
      // extension. The last of these options wins.
      a.format = arg.substr(2);
    } else if (arg == "-o" || arg == "--rule" || arg == "--limit" || arg == "--durations" ||
               arg == "--bad") {
      if (!hasValue) return arg + " needs a value";
      // Stepping i here consumes the value, so it is not examined as an option: "-o --svg" names
      // an output file "--svg".
      const std::string& value = args[++i];
      if (arg == "-o") a.output = value;
      if (arg == "--durations") a.request.durations = value;
      if (arg == "--bad") a.request.badPredicate = value;
      if (arg == "--rule") {
        if (value != "N" && value != "D" && value != "S") return "--rule takes N, D or S";
        a.request.rule = value[0];
      }
      if (arg == "--limit") {
        const std::optional<uint32_t> n = Count(value);
        if (!n) return "--limit takes a number from 1 to 999999999";
        a.request.limit = *n;
      }
    } else if (arg.size() > 1 && arg[0] == '-') {
      return "unknown option " + arg;
    } else if (a.net.empty()) {
      // A lone "-" also arrives here, since the option test wants more than one character.
      a.net = arg;
    } else {
      return "more than one net file";
    }
  }
  return a.net.empty() ? "the net file is missing" : "";
}

// A private working directory for the graph construction, with the options
// file of the current directory.
bool PrepareWorkDir(std::filesystem::path& dir) {
  std::error_code ec;
  std::string pattern = (std::filesystem::temp_directory_path(ec) / "tirm-dot-XXXXXX").string();
  // mkdtemp fills in the X characters in place, so afterwards pattern holds the name of the new
  // directory.
  if (ec || mkdtemp(pattern.data()) == nullptr) return false;
  dir = pattern;
  // The options file is optional; without it the directory stays empty and still counts as
  // prepared.
  if (std::filesystem::exists("OPTIONS.vrk", ec)) {
    std::filesystem::copy_file("OPTIONS.vrk", dir / "OPTIONS.vrk", ec);
  }
  return true;
}

bool GraphText(const CommandLine& cl, Arguments& a, std::string& dotText, int& status) {
  std::filesystem::path dir;
  if (!PrepareWorkDir(dir)) {
    status = cl.Fail("cannot make a temporary directory");
    return false;
  }
  dot::QuietConsole console("");
  bool ok = false;
  {
    // This block ends the session before its working directory is removed below.
    Session session(console, dir);
    session.options.LoadOptions(session.dlg);
    // Set after the options are loaded, so that the extension of the net file decides and not a
    // stored token type.
    session.options.tokenType = tools::IsColouredNetFile(a.net) ? 'C' : 'B';
    std::string error;
    if (!tools::ReadNetFromFile(a.net, session.options.Coloured(), session.net, error)) {
      status = cl.Fail(error);
    } else {
      try {
        const dot::GraphPictureResult picture = dot::GraphPicture(session, a.request);
        ok = picture.ok;
        dotText = picture.dot;
        if (!ok) status = cl.Fail(a.net.string() + ": " + picture.error);
      } catch (const SessionEnd&) {
        // QuietConsole throws SessionEnd after too many default answers; ok is still false then,
        // and the cleanup below runs as usual.
        status = cl.Fail(a.net.string() + ": the graph construction asked what it cannot be told");
      }
    }
  }
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  return ok;
}

// Runs Graphviz's dot on the file; output empty: the standard output.
bool Render(const std::string& format, const std::filesystem::path& dotFile,
            const std::filesystem::path& output) {
  std::vector<std::string> args = {"dot", "-T" + format};
  if (!output.empty()) {
    args.push_back("-o");
    args.push_back(output.string());
  }
  args.push_back(dotFile.string());
  std::vector<char*> argv;
  // argv points into the strings of args, so args must not grow or change once this loop has run.
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  // The arguments go to dot directly and not through a shell, so file names with blanks need no
  // quoting. The program is looked up in PATH.
  if (posix_spawnp(&pid, "dot", nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return false;
  // A child ended by a signal counts as failed, and so does exit status 127, which POSIX allows
  // when the program could not be started.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

int Write(const CommandLine& cl, const Arguments& a, const std::string& text) {
  std::string error;
  if (a.format.empty()) {
    if (a.output.empty()) {
      std::cout << text;
      // Flushing first brings errors of buffered output to light before the stream is tested.
      std::cout.flush();
      return std::cout ? tools::ExitOk : cl.Fail("cannot write the standard output");
    }
    return tools::WriteTextFile(a.output, text, error) ? tools::ExitOk : cl.Fail(error);
  }
  std::filesystem::path dir;
  std::error_code ec;
  std::string pattern = (std::filesystem::temp_directory_path(ec) / "tirm-dot-XXXXXX").string();
  if (ec || mkdtemp(pattern.data()) == nullptr) return cl.Fail("cannot make a temporary directory");
  dir = pattern;
  const std::filesystem::path dotFile = dir / "picture.dot";
  const std::filesystem::path rendered = dir / ("picture." + a.format);
  int status = tools::ExitOk;
  if (!tools::WriteTextFile(dotFile, text, error)) {
    // Without an output name dot inherits the standard output and writes the picture there itself.
    // Otherwise it draws into the temporary directory, so a failed rendering does not touch an
    // existing target.
    status = cl.Fail(error);
  } else if (!Render(a.format, dotFile, a.output.empty() ? "" : rendered)) {
    status = cl.Fail("Graphviz's dot could not draw the picture (is it installed?)");
  } else if (!a.output.empty()) {
    // Copied rather than renamed, because the temporary directory may be on another file system.
    std::filesystem::copy_file(rendered, a.output,
                               std::filesystem::copy_options::overwrite_existing, ec);
    if (ec) status = cl.Fail("cannot write " + a.output.string());
  }
  // Reuses ec, which is harmless because the result of the copy has already gone into status.
  std::filesystem::remove_all(dir, ec);
  return status;
}

int Run(const CommandLine& cl) {
  int status = 0;
  // Comes before Parse, which would otherwise complain about the missing net file when a standard
  // option stands alone.
  if (cl.Standard(status)) return status;
  Arguments a;
  const std::string wrong = Parse(cl.Args(), a);
  if (!wrong.empty()) return cl.Wrong(wrong);
  std::string text;
  if (a.graph) {
    // On false, status already holds the exit status and the message has been given.
    if (!GraphText(cl, a, text, status)) return status;
  } else {
    Net net;
    std::string error;
    if (!tools::ReadNetFromFile(a.net, tools::IsColouredNetFile(a.net), net, error)) {
      return cl.Fail(error);
    }
    text = dot::NetPicture(net);
  }
  return Write(cl, a, text);
}

}  // namespace

int main(int argc, char** argv) {
  const CommandLine cl("tirm-dot", Usage, argc, argv);
  try {
    return Run(cl);
  } catch (const std::bad_alloc&) {
    return cl.Fail("not enough memory");
  }
}
