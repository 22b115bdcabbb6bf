#pragma once
// The scanner of CTL formulae: keywords are recognised character by
// character and need no separator; comments "(*" ... "*)" nest; the code 12
// ends the text like its end.

#include <cstdint>
#include <string>
#include <string_view>

namespace tirm {

// Token numbers; a token's number is also the code of its "... expected"
// error.
namespace tok {
inline constexpr int End = 0;
inline constexpr int Number = 1;
inline constexpr int Name = 2;
inline constexpr int Add = 3;
inline constexpr int Less = 4;
inline constexpr int Greater = 5;
inline constexpr int Equal = 6;
inline constexpr int Unequal = 7;
inline constexpr int LessEqual = 8;
inline constexpr int GreaterEqual = 9;
inline constexpr int Not = 10;
inline constexpr int And = 11;
inline constexpr int Or = 12;
inline constexpr int Impl = 13;
inline constexpr int Equiv = 14;
inline constexpr int Infinity = 15;
inline constexpr int True = 16;
inline constexpr int False = 17;
inline constexpr int LParen = 18;
inline constexpr int RParen = 19;
inline constexpr int E = 20;
inline constexpr int A = 21;
inline constexpr int LBracket = 22;
inline constexpr int U = 23;
inline constexpr int B = 24;
inline constexpr int RBracket = 25;
inline constexpr int X = 26;
inline constexpr int F = 27;
inline constexpr int G = 28;
inline constexpr int SmallT = 29;
inline constexpr int Comma = 30;
inline constexpr int P = 31;
inline constexpr int SmallM = 32;
inline constexpr int SmallP = 33;
inline constexpr int SmallU = 34;
inline constexpr int Dot = 35;
inline constexpr int NoToken = 36;
}  // namespace tok

struct Token {
  int kind = tok::End;
  uint32_t value = 0;     // a number's value
  std::string text;       // a name's characters (at most 80)
  uint32_t line = 1;      // from 1
  uint32_t column = 1;    // from 1
  uint32_t position = 0;  // character position in the text, from 0
};

class FormulaScanner {
 public:
  explicit FormulaScanner(std::string_view text) : text_(text) {}
  Token Next();

 private:
  int Peek(std::size_t ahead = 0) const;
  void Advance();
  void SkipBlanksAndComments();
  bool Keyword(std::string_view rest);
  int Operator(char c);
  int Letter(char c);
  void ScanName(Token& t);

  std::string_view text_;
  std::size_t pos_ = 0;
  uint32_t line_ = 1;
  std::size_t lineStart_ = 0;
};

}  // namespace tirm
