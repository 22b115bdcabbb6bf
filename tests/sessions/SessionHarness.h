#pragma once
// Runs whole sessions in-process: a fresh temporary working directory,
// pre-filled with files, a Session on a ScriptConsole with the given keys.
//
//   tirm::test::SessionHarness h({{"net.pnt", text}});   // files before
//   h.AddFile("OPTIONS.vrk", line);                       // more files
//   h.AddFixture("alpha.pnt", TIRM_FIXTURES "/x/a.pnt");  // copy of a file
//   int status = h.Run("Q\nN");                           // the keys typed
//   h.Terminal();          // everything written to the terminal
//   h.Status();            // RunSession's result: 0 after quit, 1 when the
//                          // keys ran out (end of input) or after a HALT
//   h.File("SESSION.vrk"); // bytes of a file afterwards ("" when missing)
//   h.HasFile("COMMAND.vrk");
//   h.Dir();               // the working directory (removed with h)
//
// Keys: "\n" (or "\r") is the Enter key. Run may be called again for a
// further session in the same directory (it sees the files of the earlier
// ones); Terminal() and Status() then describe the latest run. An optional
// second argument of Run is called with the Session after RunSession has
// returned, for looking at the net, the options or the property table.
//
//   tirm::test::RunScripted(keys, files) does the same in one call and
//   returns the harness.

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>

#include "Session.h"

namespace tirm::test {

class SessionHarness {
 public:
  using Files = std::map<std::string, std::string>;

  explicit SessionHarness(const Files& files = {}) {
    std::string pattern = (std::filesystem::temp_directory_path() / "tirm-session-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) dir_ = pattern;
    for (const auto& [name, content] : files) AddFile(name, content);
  }
  SessionHarness(const SessionHarness&) = delete;
  SessionHarness& operator=(const SessionHarness&) = delete;
  SessionHarness(SessionHarness&& other) noexcept { *this = std::move(other); }
  SessionHarness& operator=(SessionHarness&& other) noexcept {
    std::swap(dir_, other.dir_);
    terminal_ = std::move(other.terminal_);
    status_ = other.status_;
    return *this;
  }
  ~SessionHarness() {
    std::error_code ec;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
  }

  SessionHarness& AddFile(const std::string& name, std::string_view content) {
    std::ofstream out(dir_ / name, std::ios::binary);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    return *this;
  }
  SessionHarness& AddFixture(const std::string& name, const std::filesystem::path& source) {
    return AddFile(name, ReadWhole(source));
  }

  int Run(std::string keys, const std::function<void(Session&)>& inspect = {}) {
    ScriptConsole console(std::move(keys));
    auto session = std::make_unique<Session>(console, dir_);
    status_ = RunSession(*session);
    terminal_ = console.Output();
    if (inspect) inspect(*session);
    return status_;
  }

  const std::string& Terminal() const { return terminal_; }
  int Status() const { return status_; }
  const std::filesystem::path& Dir() const { return dir_; }
  bool HasFile(const std::string& name) const { return std::filesystem::exists(dir_ / name); }
  std::string File(const std::string& name) const { return ReadWhole(dir_ / name); }

  static std::string ReadWhole(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

 private:
  std::filesystem::path dir_;
  std::string terminal_;
  int status_ = -1;
};

inline SessionHarness RunScripted(std::string keys, const SessionHarness::Files& files = {}) {
  SessionHarness harness(files);
  harness.Run(std::move(keys));
  return harness;
}

}  // namespace tirm::test
