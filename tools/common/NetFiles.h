#pragma once
// Net files for the companions: read with the program's own reader, written
// with its own writer into a temporary file that replaces the target only
// when complete, so that a failure never leaves a partial file.

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>

#include "net/Net.h"

namespace tirm::tools {

// True when the file's extension is that of coloured nets (".cnt").
bool IsColouredNetFile(const std::filesystem::path& path);

// Reads the net file into net (cleared first); false with a message in error
// when the file cannot be opened or is refused.
bool ReadNetFromFile(const std::filesystem::path& path, bool coloured, Net& net,
                     std::string& error);

// Writes the net in the net file layout; false with a message in error.
bool WriteNetToFile(const std::filesystem::path& path, const Net& net, bool coloured,
                    std::string& error);

// Writes text to the file through a temporary file in the same directory.
bool WriteTextFile(const std::filesystem::path& path, const std::string& text, std::string& error);
// The same for text written to a stream, so that it is never held whole.
bool WriteStreamFile(const std::filesystem::path& path,
                     const std::function<void(std::ostream&)>& write, std::string& error);

}  // namespace tirm::tools
