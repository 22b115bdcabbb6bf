// Builds the session with the real console and runs it.
#include <csignal>
#include <filesystem>
#include <memory>
#include <system_error>

#include "Session.h"
#include "shell/CommandLine.h"

namespace {

constexpr const char* Usage =
    "usage: tirm\n"
    "\n"
    "The interactive analyser of signal-event nets. It takes no arguments:\n"
    "it works in the current directory, reads its options from OPTIONS.vrk,\n"
    "offers to replay COMMAND.vrk and keeps its report in SESSION.vrk.\n"
    "Keys come from the terminal, or from standard input when that is a pipe\n"
    "or a file.\n"
    "\n"
    "  --help     this text\n"
    "  --version  the version\n"
    "\n"
    "Companions: tirm-pnml (PNML import and export), tirm-dot (pictures).\n";

}  // namespace

int main(int argc, char** argv) {
  const tirm::tools::CommandLine cl("tirm", Usage, argc, argv);
  int status = 0;
  if (cl.Standard(status)) return status;
  if (!cl.Args().empty()) return cl.Wrong("unknown argument " + cl.Args().front());
  // A closed terminal pipe makes writes fail instead of ending the program
  // before its files are closed.
  std::signal(SIGPIPE, SIG_IGN);
  std::unique_ptr<tirm::Console> console = tirm::MakeProcessConsole();
  std::error_code ec;
  std::filesystem::path here = std::filesystem::current_path(ec);
  auto session = std::make_unique<tirm::Session>(*console, ec ? "." : here);
  return tirm::RunSession(*session);
}
