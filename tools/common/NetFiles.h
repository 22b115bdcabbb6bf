#pragma once
// Net files for the companions: read with the program's own reader, written
// with its own writer into a temporary file that replaces the target only
// when complete, so that a failure never leaves a partial file.

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>

#include "net/Net.h"
#include "netio/ArcTimes.h"
#include "shell/Dialogue.h"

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

// Reads the file (of any name) as a file of the category through a dialogue
// without a terminal; false with what the reader showed in error.
bool ReadThroughDialogue(const std::filesystem::path& path, uint32_t category,
                         const std::function<bool(Dialogue&)>& read, std::string& error);
// Writes the file through a dialogue whose output is a file of the category.
bool WriteThroughDialogue(const std::filesystem::path& path, uint32_t category,
                          const std::function<void(Dialogue&)>& write, std::string& error);

// The arc time intervals of a durations file for the net's arcs.
bool ReadDurationsFromFile(const std::filesystem::path& path, const Net& net, ArcTimeTable& times,
                           std::string& error);
bool WriteDurationsToFile(const std::filesystem::path& path, const ArcTimeTable& times,
                          std::string& error);

// Writes text to the file through a temporary file in the same directory.
bool WriteTextFile(const std::filesystem::path& path, const std::string& text, std::string& error);
// The same for text written to a stream, so that it is never held whole.
bool WriteStreamFile(const std::filesystem::path& path,
                     const std::function<void(std::ostream&)>& write, std::string& error);

}  // namespace tirm::tools
