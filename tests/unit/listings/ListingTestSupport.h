/*
 * Drives a Dialogue with keys fixed in advance and gives the tests its results. A test builds
 * ScriptedDialogue with the full key script, hands dlg() to the code under test, then checks
 * Terminal() for the screen text and File() for what was written into the temporary directory.
 * Lines() builds expected file text with \r\n after each line, while terminal text is compared
 * with plain \n.
 */
#pragma once
// A dialogue on scripted keys in a temporary directory, for the listings.

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "shell/Dialogue.h"

namespace tirm::testing {

class ScriptedDialogue {
 public:
  explicit ScriptedDialogue(std::string keys) : console_(std::move(keys)) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "tirm-listings-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) dir_ = pattern;
    dlg_ = std::make_unique<Dialogue>(console_, dir_);
    dlg_->EnableTerminal(true);
  }
  ~ScriptedDialogue() {
    // The dialogue goes before its directory does. An empty dir_ means mkdtemp failed, and then
    // nothing is removed.
    dlg_.reset();
    std::error_code ec;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
  }
  Dialogue& dlg() { return *dlg_; }
  const std::string& Terminal() const { return console_.Output(); }
  std::string File(const std::string& name) const {
    std::ifstream in(dir_ / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  void AddFile(const std::string& name, const std::string& content) const {
    std::ofstream out(dir_ / name, std::ios::binary);
    out << content;
  }

 private:
  ScriptConsole console_;
  std::filesystem::path dir_;
  std::unique_ptr<Dialogue> dlg_;
};

// Lines joined with the line end of output files.
inline std::string Lines(std::initializer_list<std::string> lines) {
  std::string text;
  for (const std::string& line : lines) {
    text += line;
    text += "\r\n";
  }
  return text;
}

inline bool Has(const std::string& text, std::string_view part) {
  return text.find(part) != std::string::npos;
}

}  // namespace tirm::testing
