// The scanner of CTL formulae.
#include "ctl/FormulaScanner.h"

namespace tirm {

namespace {

// Turns formula text into tokens on demand. Next skips blanks and comments, stamps the token with
// its start, reads one character and branches on it: digits and punctuation are handled in place,
// a quote goes to ScanName, the rest goes first to Operator and then to Letter. These helpers get
// a character that is already read and look at what follows through Peek; Advance alone moves on,
// which keeps line and column in step with the position. Text that fits nothing becomes a NoToken,
// and at the end each further call gives End again.
constexpr int EndMark = 12;
constexpr std::size_t TextLimit = 80;

// The -1 of Peek fails the first test, so the loop in ScanName also stops at the end of the text.
bool NameCharacter(int c) {
  if (c <= ' ' || c > '~') return false;
  switch (c) {
    case '"':
    case '$':
    case ';':
    case '=':
    case '@':
    case '\\':
    case '|':
    case '~':
      return false;
    default:
      return true;
  }
}

}  // namespace

int FormulaScanner::Peek(std::size_t ahead) const {
  const std::size_t at = pos_ + ahead;
  if (at >= text_.size()) return -1;
  // Without the cast a byte such as 255 could turn into -1 where char is signed and pass for the
  // end of the text.
  const int c = static_cast<unsigned char>(text_[at]);
  return c == EndMark ? -1 : c;
}

// A carriage return, or a line feed not preceded by one, starts a new line.
void FormulaScanner::Advance() {
  const char c = text_[pos_++];
  if (c == '\r' || (c == '\n' && (pos_ < 2 || text_[pos_ - 2] != '\r'))) {
    ++line_;
    lineStart_ = pos_;
  } else if (c == '\n') {
    lineStart_ = pos_;
  }
}

void FormulaScanner::SkipBlanksAndComments() {
  for (;;) {
    const int c = Peek();
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      Advance();
      continue;
    }
    if (c != '(' || Peek(1) != '*') return;
    Advance();
    Advance();
    // Both opening characters are read by now, so "(*)" does not close itself. For an inner mark
    // one character is read in its branch and the other by the common Advance. A comment left open
    // runs to the end of the text.
    for (int depth = 1; depth > 0 && Peek() != -1;) {
      if (Peek() == '(' && Peek(1) == '*') {
        Advance();
        ++depth;
      } else if (Peek() == '*' && Peek(1) == ')') {
        Advance();
        --depth;
      }
      Advance();
    }
  }
}

// The rest of a keyword after its first character, which has been read:
// true when it follows completely (and is then read). An unfinished keyword
// leaves the characters that matched read.
bool FormulaScanner::Keyword(std::string_view rest) {
  for (char c : rest) {
    if (Peek() != static_cast<unsigned char>(c)) return false;
    Advance();
  }
  return true;
}

int FormulaScanner::Operator(char c) {
  switch (c) {
    case '+':
      return tok::Add;
    case '=':
      return tok::Equal;
    case '#':
      return tok::Unequal;
    case '&':
    case '^':
      return tok::And;
    case '|':
      return tok::Or;
    case '!':
      if (Peek() == '=') {
        Advance();
        return tok::Unequal;
      }
      return tok::Not;
    case '-':
      if (Peek() == '>') {
        Advance();
        return tok::Impl;
      }
      return tok::Not;
    case '<':
      if (Peek() == '=') {
        Advance();
        return tok::LessEqual;
      }
      if (Peek() == '>') {
        Advance();
        return tok::Unequal;
      }
      if (Peek() == '-') {
        Advance();
        // NoToken also tells Next to try Letter, which rejects '<' too. So "<-5" gives one NoToken
        // for "<-" and then the number 5.
        return Keyword(">") ? tok::Equiv : tok::NoToken;
      }
      return tok::Less;
    case '>':
      if (Peek() == '=') {
        Advance();
        return tok::GreaterEqual;
      }
      return tok::Greater;
    default:
      return tok::NoToken;
  }
}

int FormulaScanner::Letter(char c) {
  switch (c) {
    case 'N':
      return Keyword("OT") ? tok::Not : tok::NoToken;
    case 'A':
      // The decision falls on the next character alone: "AX" gives A and then X, but "ANX" gives
      // NoToken with "AN" read, and then X.
      if (Peek() == 'N') return Keyword("ND") ? tok::And : tok::NoToken;
      return tok::A;
    case 'E':
      if (Peek() == 'Q') return Keyword("QUIV") ? tok::Equiv : tok::NoToken;
      return tok::E;
    case 'O':
      return Keyword("R") ? tok::Or : tok::NoToken;
    case 'I':
      return Keyword("MPL") ? tok::Impl : tok::NoToken;
    case 'T':
      if (Peek() == 'R') return Keyword("RUE") ? tok::True : tok::NoToken;
      return tok::True;
    case 'F':
      if (Peek() == 'A') return Keyword("ALSE") ? tok::False : tok::NoToken;
      return tok::F;
    case 'V':
    case 'v':
      return tok::Or;
    case 'o':
      if (Peek() == 'o') Advance();
      return tok::Infinity;
    case 'U':
      return tok::U;
    case 'B':
      return tok::B;
    case 'X':
      return tok::X;
    case 'G':
      return tok::G;
    case 'P':
      return tok::P;
    case 't':
      return tok::SmallT;
    case 'm':
      return tok::SmallM;
    case 'p':
      return tok::SmallP;
    case 'u':
      return tok::SmallU;
    default:
      return tok::NoToken;
  }
}

void FormulaScanner::ScanName(Token& t) {
  std::string text;
  while (NameCharacter(Peek())) {
    // Longer names are read to their end but cut here, so two names that differ only after
    // character 80 become equal.
    if (text.size() < TextLimit) text.push_back(static_cast<char>(Peek()));
    Advance();
  }
  if (Peek() != '"') {
    // The character that broke the name stays unread and starts the next token.
    t.kind = tok::NoToken;
    return;
  }
  Advance();
  t.kind = tok::Name;
  t.text = text.empty() ? "?" : text;
}

Token FormulaScanner::Next() {
  SkipBlanksAndComments();
  Token t;
  t.line = line_;
  t.column = static_cast<uint32_t>(pos_ - lineStart_ + 1);
  t.position = static_cast<uint32_t>(pos_);
  const int c = Peek();
  if (c == -1) return t;
  Advance();
  if (c >= '0' && c <= '9') {
    uint32_t value = static_cast<uint32_t>(c - '0');
    while (Peek() >= '0' && Peek() <= '9') {
      // The value wraps modulo 2^32 without notice: 4294967296 becomes 0.
      value = value * 10u + static_cast<uint32_t>(Peek() - '0');
      Advance();
    }
    t.kind = tok::Number;
    t.value = value;
    return t;
  }
  switch (c) {
    case '"':
      ScanName(t);
      return t;
    case '(':
      t.kind = tok::LParen;
      return t;
    case ')':
      t.kind = tok::RParen;
      return t;
    case '[':
      t.kind = tok::LBracket;
      return t;
    case ']':
      t.kind = tok::RBracket;
      return t;
    case ',':
      t.kind = tok::Comma;
      return t;
    case '.':
      t.kind = tok::Dot;
      return t;
    default:
      break;
  }
  const int op = Operator(static_cast<char>(c));
  t.kind = op != tok::NoToken ? op : Letter(static_cast<char>(c));
  return t;
}

}  // namespace tirm
