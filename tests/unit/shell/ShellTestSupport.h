/*
 * Lets a test drive a Dialogue with a fixed string of keys, collect the bytes it writes, and place
 * or read files in its directory. The fixture makes a fresh directory, builds the Dialogue on the
 * console and that directory, and deletes the directory at the end. Keys are handed out in order,
 * and reading past the last one throws EndOfInput instead of blocking.
 */
#pragma once
// A dialogue on a scripted console in a temporary directory.

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "shell/Dialogue.h"

namespace tirm::test {

// A console whose first `waiting` keys count as typed ahead ("key waiting").
class TypeAheadConsole : public Console {
 public:
  TypeAheadConsole(std::string keys, std::size_t waiting)
      : keys_(std::move(keys)), waiting_(waiting) {}
  void Write(std::string_view bytes) override { output_.append(bytes); }
  void Flush() override {}
  unsigned char ReadKey() override {
    if (next_ >= keys_.size()) throw EndOfInput{};
    // With waiting = 2 and five keys, KeyWaiting is true before the first and second read and
    // false afterwards, while ReadKey still delivers the other three.
    if (waiting_ > 0) --waiting_;
    return static_cast<unsigned char>(keys_[next_++]);
  }
  bool KeyWaiting() override { return waiting_ > 0 && next_ < keys_.size(); }
  const std::string& Output() const { return output_; }
  void ClearOutput() { output_.clear(); }

 private:
  std::string keys_;
  std::size_t next_ = 0;
  std::size_t waiting_;
  std::string output_;
};

class DialogueFixture {
 public:
  explicit DialogueFixture(std::string keys = {}, std::size_t waiting = 0)
      : console(std::move(keys), waiting) {
    std::string pattern = (std::filesystem::temp_directory_path() / "tirm-unit-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so dir can be taken from the pattern only after
    // the call.
    if (mkdtemp(pattern.data()) != nullptr) dir = pattern;
    dlg = std::make_unique<Dialogue>(console, dir);
    dlg->EnableTerminal(true);
  }
  ~DialogueFixture() {
    // The Dialogue must go before the directory it works in; the error code keeps a failed removal
    // from throwing out of the destructor.
    dlg.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  std::string Shown() const { return console.Output(); }
  void Put(const std::string& name, std::string_view content) {
    std::ofstream out(dir / name, std::ios::binary);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
  }
  std::string Read(const std::string& name) const {
    std::ifstream in(dir / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  std::filesystem::path dir;
  TypeAheadConsole console;
  std::unique_ptr<Dialogue> dlg;
};

}  // namespace tirm::test
