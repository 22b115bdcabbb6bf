// Names between PNML and the net file.

#include "pnml/PnmlNames.h"

#include <algorithm>

namespace tirm::pnml {

namespace {

bool NameCharacter(unsigned char c) {
  return c >= '!' && c <= 'z';
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

Name CleanName(std::string_view text) {
  std::string clean;
  for (std::size_t i = 0; i < text.size() && clean.size() < 16; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if ((c & 0xC0) == 0x80) continue;  // the rest of a UTF-8 character
    clean.push_back(NameCharacter(c) ? static_cast<char>(c) : '_');
  }
  return MakeName(clean);
}

Name UniqueNames::Take(std::string_view text) {
  const std::string base = TrimmedName(CleanName(text));
  std::string name = base;
  // One counter for all suffixes: names that share their first characters
  // (and so their cut suffixed forms) never search through each other's
  // suffixes, so the cost stays linear in the number of names.
  while (!taken_.insert(name).second) {
    const std::string suffix = "_" + std::to_string(nextSuffix_++);
    name = base.substr(0, 16 - std::min<std::size_t>(16, suffix.size())) + suffix;
  }
  return MakeName(name);
}

std::string EncodeName(const Name& name) {
  static const char* const Hex = "0123456789ABCDEF";
  std::string text;
  for (char ch : TrimmedName(name)) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (NameCharacter(c) && c != '%') {
      text.push_back(ch);
    } else {
      text.push_back('%');
      text.push_back(Hex[c >> 4]);
      text.push_back(Hex[c & 15]);
    }
  }
  return text;
}

Name DecodeName(std::string_view text) {
  std::string name;
  for (std::size_t i = 0; i < text.size() && name.size() < 16; ++i) {
    if (text[i] == '%' && i + 2 < text.size() && HexDigit(text[i + 1]) >= 0 &&
        HexDigit(text[i + 2]) >= 0) {
      name.push_back(static_cast<char>(HexDigit(text[i + 1]) * 16 + HexDigit(text[i + 2])));
      i += 2;
    } else {
      name.push_back(text[i]);
    }
  }
  return MakeName(name);
}

std::string XmlEscaped(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out.push_back(c);
    }
  }
  return out;
}

}  // namespace tirm::pnml
