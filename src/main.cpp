// Builds the session with the real console and runs it.
#include <csignal>
#include <filesystem>
#include <memory>
#include <system_error>

#include "Session.h"

int main() {
  // A closed terminal pipe makes writes fail instead of ending the program
  // before its files are closed.
  std::signal(SIGPIPE, SIG_IGN);
  std::unique_ptr<tirm::Console> console = tirm::MakeProcessConsole();
  std::error_code ec;
  std::filesystem::path here = std::filesystem::current_path(ec);
  auto session = std::make_unique<tirm::Session>(*console, ec ? "." : here);
  return tirm::RunSession(*session);
}
