#pragma once
// The picture of a small net's reachability graph in Graphviz DOT, computed
// by the program's own graph construction, so that state and step numbers
// are those the interactive program shows: states labelled with their
// markings, arcs with their steps, the initial state bold, dead and bad
// states filled.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "Session.h"

namespace tirm::dot {

struct GraphRequest {
  uint32_t limit = 2000;               // the most states drawn
  std::optional<char> rule;            // the firing rule instead of the options' one
  std::filesystem::path durations;     // arc time intervals (arc-timed option)
  std::filesystem::path badPredicate;  // marks the bad states
};

struct GraphPictureResult {
  bool ok = false;
  std::string dot;
  std::string error;
};

// The session holds the net and the options; its working directory is a
// private one the construction may write its files into.
GraphPictureResult GraphPicture(Session& session, const GraphRequest& request);

// The console the construction talks to: the keys given first, then "N"
// for every question (a bounded number of times); the terminal output is
// dropped; a key is "waiting" (and it is Q, the interrupt) once over()
// says the graph has grown beyond the limit.
class QuietConsole : public Console {
 public:
  explicit QuietConsole(std::string keys) : keys_(std::move(keys)) {}
  void Write(std::string_view) override {}
  void Flush() override {}
  unsigned char ReadKey() override;
  bool KeyWaiting() override { return over && over(); }
  void SetKeys(std::string keys) {
    keys_ = std::move(keys);
    next_ = 0;
  }
  std::function<bool()> over;

 private:
  std::string keys_;
  std::size_t next_ = 0;
  uint32_t answers_ = 0;
};

}  // namespace tirm::dot
