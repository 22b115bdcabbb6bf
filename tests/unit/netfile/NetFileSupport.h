#pragma once
// A dialogue on scripted keys in a temporary working directory, with helpers
// that read a net text through the file reader and write a net to text.

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "net/Net.h"
#include "netio/NetFile.h"
#include "netio/Options.h"
#include "shell/Console.h"
#include "shell/Dialogue.h"

namespace tirm::test {

inline std::string ReadWholeFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteWholeFile(const std::filesystem::path& path, std::string_view text) {
  std::ofstream out(path, std::ios::binary);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

// Lines joined with carriage return and line feed, as the program writes them.
inline std::string CrLf(std::initializer_list<std::string_view> lines) {
  std::string text;
  for (std::string_view line : lines) {
    text.append(line);
    text.append("\r\n");
  }
  return text;
}

class NetFileBench {
 public:
  explicit NetFileBench(std::string keys = "", char tokenType = 'B')
      : dir_(MakeDir()), console(std::move(keys)), dlg(console, dir_) {
    dlg.EnableTerminal(true);
    options.tokenType = tokenType;
  }
  NetFileBench(const NetFileBench&) = delete;
  NetFileBench& operator=(const NetFileBench&) = delete;
  ~NetFileBench() {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  const std::filesystem::path& Dir() const { return dir_; }
  void AddFile(const std::string& name, std::string_view text) {
    WriteWholeFile(dir_ / name, text);
  }
  std::string File(const std::string& name) const { return ReadWholeFile(dir_ / name); }

  // Opens a file of the working directory as the input, without asking.
  bool OpenInput(const std::string& name, uint32_t category = CatPetriNet) {
    dlg.Naming().defaultName = name;
    return (dlg.OpenCategoryFile(true, false, category + AskNot) & InputFileOpen) != 0;
  }

  // Reads text as a net file into net; false when it was refused. Shown()
  // gives what the reader wrote on the terminal.
  bool Read(std::string_view text) {
    AddFile("in.pnt", text);
    OpenInput("in.pnt");
    Shown();
    const bool read = ReadNetFile(dlg, net, options.Coloured());
    dlg.CloseFiles(true, false);
    return read;
  }

  // The file text of the net (or of the places of *places).
  std::string Write(const NodeSet* places = nullptr) {
    dlg.Naming().defaultName = "out.pnt";
    dlg.OpenCategoryFile(false, true, CatPetriNet + AskNot);
    WriteNetFile(dlg, net, options.Coloured(), places);
    dlg.CloseFiles(false, true);
    return File("out.pnt");
  }

  // What the terminal showed since the last call.
  std::string Shown() {
    std::string text = console.Output().substr(seen_);
    seen_ = console.Output().size();
    return text;
  }

 private:
  static std::filesystem::path MakeDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tirm-netfile-XXXXXX").string();
    return mkdtemp(pattern.data()) != nullptr ? std::filesystem::path(pattern)
                                              : std::filesystem::temp_directory_path();
  }

  std::filesystem::path dir_;

 public:
  ScriptConsole console;
  Dialogue dlg;
  Net net;
  NetOptions options;

 private:
  std::size_t seen_ = 0;
};

}  // namespace tirm::test
