#pragma once
// The lines of a session report or terminal text, for comparing blocks of
// lines with the ones worked out by hand.

#include <algorithm>
#include <string>
#include <vector>

namespace tirm::test {

// The lines of a file or terminal text, without carriage returns.
inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  for (char c : text) {
    if (c == '\r') continue;
    if (c == '\n') {
      lines.push_back(line);
      line.clear();
    } else {
      line += c;
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

// The lines from the one that equals first on, count of them at most.
inline std::vector<std::string> LinesFrom(const std::string& text, const std::string& first,
                                          std::size_t count) {
  const std::vector<std::string> all = Lines(text);
  for (std::size_t i = 0; i < all.size(); ++i)
    if (all[i] == first) return {all.begin() + i, all.begin() + std::min(all.size(), i + count)};
  return {};
}

}  // namespace tirm::test
