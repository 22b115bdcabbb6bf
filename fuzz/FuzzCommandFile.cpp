// Any bytes as the command file of the last session, replayed: the session
// reads the file, takes the options line at its head and replays the keys
// behind it, then the harness takes over with H and ends the input. The
// session must end cleanly with its report, whatever the keys do.

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "FuzzSupport.h"
#include "Session.h"

namespace {

using namespace tirm;

// The keys: "Y" for "Same procedure as last time", then H (batch mode off)
// once replay has asked for enough keys, then the end of the input.
class ReplayConsole : public Console {
 public:
  void Write(std::string_view) override {}
  void Flush() override {}
  unsigned char ReadKey() override {
    if (!answered_) {
      answered_ = true;
      return 'Y';
    }
    if (polls_ > ReplayedKeys && !stopped_) {
      stopped_ = true;
      return 'H';
    }
    throw EndOfInput{};
  }
  bool KeyWaiting() override { return answered_ && ++polls_ > ReplayedKeys && !stopped_; }

 private:
  static constexpr uint32_t ReplayedKeys = 400;
  bool answered_ = false;
  bool stopped_ = false;
  uint32_t polls_ = 0;
};

// A directory deep below the temporary one: the replayed keys may type file
// names with "..", which must stay inside it.
const std::filesystem::path& SessionDir() {
  static const std::filesystem::path dir = [] {
    std::filesystem::path d = fuzz::WorkDir();
    for (int i = 0; i < 12; ++i) d /= "d";
    std::filesystem::create_directories(d);
    return d;
  }();
  return dir;
}

constexpr const char* SmallNet =
    "P   M   PRE,POST  NET 0:small\r\n"
    "  1 1    2 , 1 \r\n"
    "  2 0    1 , 2 \r\n"
    "  3 2    , 1:2 \r\n"
    "@\r\n"
    "pl-nr. name             icp\r\n"
    "    1: idle               0\r\n"
    "    2: busy               0\r\n"
    "    3: fuel               0\r\n"
    "@\r\n"
    "tr-nr. name             pri md conditions; signals;\r\n"
    "    1: start              0 v  3:1 ;;\r\n"
    "    2: stop               1 v  ;;\r\n"
    "@\r\n";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(SessionDir(), ec)) {
    if (!entry.is_directory()) std::filesystem::remove(entry.path(), ec);
  }
  {
    std::ofstream out(SessionDir() / "COMMAND.vrk", std::ios::binary);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    std::ofstream net(SessionDir() / "net00.pnt", std::ios::binary);
    net << SmallNet;
  }
  ReplayConsole console;
  auto session = std::make_unique<Session>(console, SessionDir());
  const int status = RunSession(*session);
  if (status != 0 && status != 1) std::abort();
  if (!std::filesystem::exists(SessionDir() / "SESSION.vrk")) std::abort();
  return 0;
}
