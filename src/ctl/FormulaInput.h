#pragma once
// The formula text of one check: typed at the terminal with the syntax help,
// or read from a formula file; and its parsing through the temporary file.

#include <optional>
#include <string>

#include "ctl/FormulaParser.h"

namespace tirm {

struct Session;

// Typed formulae hold at most this many characters before their end mark.
inline constexpr std::size_t TypedFormulaLimit = 2045;
// A formula file is read whole up to the parse buffer's size.
inline constexpr std::size_t FormulaBufferSize = 32 * 16384;

struct FormulaSource {
  std::string text;
  bool typed = false;
  bool tooLong = false;  // a formula file beyond the parse buffer
};

// "Formula ", the file dialogue, the typed text or the file's text, "ok",
// and for a typed formula the offer to write it to a file.
FormulaSource ReadFormulaText(Session& session);

// The text through "ctltmp", "Parsing formula:", the parse with its listing
// or the canonical form; empty when the formula has errors or the temporary
// file fails.
std::optional<ParseResult> ParseFormulaText(Session& session, const std::string& text);

// Writes a text of any length to the terminal or the current output.
void WriteWholeText(Session& session, const std::string& text, bool toTerminal, bool toOutput);

}  // namespace tirm
