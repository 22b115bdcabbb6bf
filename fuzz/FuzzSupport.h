#pragma once
// What the fuzz targets share: a dialogue without a terminal in a private
// working directory, and the bytes of a test case as a file there.

#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "shell/Console.h"
#include "shell/Dialogue.h"

namespace tirm::fuzz {

inline const std::filesystem::path& WorkDir() {
  static const std::filesystem::path dir = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "tirm-fuzz-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    return std::filesystem::path(pattern);
  }();
  return dir;
}

inline void WriteFile(const std::string& name, const uint8_t* data, size_t size) {
  std::ofstream out(WorkDir() / name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

inline std::string ReadFile(const std::string& name) {
  std::ifstream in(WorkDir() / name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Opens a file of the working directory as the dialogue's input, or as its
// output, without asking.
inline bool OpenInput(Dialogue& dlg, const std::string& name, uint32_t category) {
  dlg.Naming().defaultName = name;
  return (dlg.OpenCategoryFile(true, false, category + AskNot) & InputFileOpen) != 0;
}
inline bool OpenOutput(Dialogue& dlg, const std::string& name, uint32_t category) {
  dlg.Naming().defaultName = name;
  return (dlg.OpenCategoryFile(false, true, category + AskNot) & OutputFileOpen) != 0;
}

}  // namespace tirm::fuzz
