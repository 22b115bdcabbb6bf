#pragma once
// The parser of CTL formulae: recursive descent with one token of
// look-ahead. Every place, transition, colour and predicate reference is
// resolved against the net while it is parsed. After the first error no
// further formula nodes are built, but the parse goes on so that the later
// errors are listed too (an error is reported only when at least two tokens
// have been read since the previous one).

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "ctl/Formula.h"

namespace tirm {

class Net;
class Dialogue;

struct ParseError {
  int code = 0;
  uint32_t line = 1;
  uint32_t column = 1;
};

// What references resolve against.
struct FormulaContext {
  const Net* net = nullptr;
  bool coloured = false;
  bool timed = false;
  // Reads the predicate of a reference (its number, or its file name with
  // the extension ".pdc"); false when it cannot be read.
  std::function<bool(LoadedPredicate&)> loadPredicate;
};

struct ParseResult {
  Formula formula;
  std::vector<ParseError> errors;
  bool Ok() const { return errors.empty() && formula.root != NoFormulaNode; }
};

// Formulae nested deeper than this are refused (error code 205), so that
// neither the parser nor the checker runs out of call stack.
inline constexpr uint32_t FormulaDepthLimit = 2500;

ParseResult ParseFormula(std::string_view text, const FormulaContext& context);

// The text of an error code.
std::string ErrorText(int code, bool coloured);

// The error listing: every line of the text followed by a caret line for
// each of its errors, to the current output.
void WriteErrorListing(Dialogue& dlg, std::string_view text, const std::vector<ParseError>& errors,
                       bool coloured);

}  // namespace tirm
