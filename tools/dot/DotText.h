#pragma once
// Pieces of Graphviz DOT text shared by the pictures.

#include <string>
#include <string_view>

namespace tirm::dot {

// A quoted DOT string: '"' and '\' escaped, bytes outside printable ASCII
// shown as '?', so that any name gives a valid document.
std::string Quoted(std::string_view text);

}  // namespace tirm::dot
