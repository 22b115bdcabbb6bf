#pragma once
// Names between PNML and the net file: the net file reads a name up to the
// first character outside '!'..'z' and keeps 16 characters, so imported
// names are cleaned and cut, and this program's exact names travel through
// PNML percent-encoded.

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>

#include "shell/Dialogue.h"

namespace tirm::pnml {

// The value of the tool attribute of this program's own elements.
inline constexpr const char* ToolName = "tirm";

// Every character outside '!'..'z' (a multi-byte UTF-8 character counts as
// one) becomes '_'; the result is cut to 16 characters.
Name CleanName(std::string_view text);

// Cleaned names made unique: a name taken already gets "_2", "_3", ... (one
// count over all names) at its end, within the 16 characters.
class UniqueNames {
 public:
  Name Take(std::string_view text);

 private:
  std::unordered_set<std::string> taken_;
  uint64_t nextSuffix_ = 2;
};

// The name without trailing blanks, with '%' and every byte outside
// '!'..'z' written as %XX; DecodeName reverses it.
std::string EncodeName(const Name& name);
Name DecodeName(std::string_view text);

// Text with the characters that XML gives a meaning escaped.
std::string XmlEscaped(std::string_view text);

}  // namespace tirm::pnml
