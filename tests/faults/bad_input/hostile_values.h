// Values that a careless statement builder or field reader would trip over, and the
// harmless value of the same shape that each is compared with.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace stockloc::bad_input {

using namespace std::string_literals;

// For every text parameter. Each is cut to the field's width where it is longer.
inline const std::vector<std::string>& hostile_texts() {
  static const std::vector<std::string> v{
      "'",
      "O'BRIEN",
      "A' OR '1'='1",
      "' OR 1=1 --",
      "x'; DROP TABLE ADMAESTQ; --",
      "\\",
      "A\\'B",
      "\\' OR 1=1 #",
      "\"A\"",
      "A\0B"s,
      "\0"s,
      "%",
      "A%",
      "%' OR '%'='",
      "_",
      "A_B",
      "?",
      "A?B?",
      "{",
      "{fn USER()}",
      "{call X(?)}",
      "{d '2020-01-01'}",
      "$1",
      ":p @p",
      "/* x */",
      ";",
      "--",
      "\xC3\xA7\xC3\xA3o",  // UTF-8 "ção"
      "\xE7\xE3o",          // the same in Latin-1: not valid UTF-8
      "\xFF\xFE\x80",
      "\t\r\n",
      "s",
      "n",
      "sqlserver",
      std::string(64, '\''),  // every position a quote, no trailing space
      std::string(64, '\\'),
      std::string(64, '%'),
      "QQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQ'",  // full, quote last
  };
  return v;
}

// The harmless counterpart of a field's characters: every character but a space, "%" or
// "_" replaced by "X", so a pattern keeps its shape and a blank its blanks.
inline std::string harmless(std::string_view field) {
  std::string out(field);
  for (char& c : out)
    if (c != ' ' && c != '%' && c != '_') c = 'X';
  return out;
}

// Non-digits in a digits field of `width` characters, each with the value the field must be
// read as: every character other than "0" to "9" counts as 0 (in a signed field the last
// character "p" to "y" carries the sign and stays).
struct DigitsCase {
  std::string given;
  std::string read_as;
};

inline std::vector<DigitsCase> hostile_digits(std::size_t width, bool is_signed) {
  auto as_read = [&](std::string s) {
    for (std::size_t i = 0; i < s.size(); ++i) {
      const bool sign = is_signed && i + 1 == s.size() && s[i] >= 'p' && s[i] <= 'y';
      if (!sign && (s[i] < '0' || s[i] > '9')) s[i] = '0';
    }
    return s;
  };
  std::vector<std::string> given;
  auto digits = [&](std::string_view pattern) {  // the pattern cut or filled with "0" on the left
    std::string s(pattern.substr(pattern.size() > width ? pattern.size() - width : 0));
    return std::string(width - s.size(), '0') + s;
  };
  given.push_back(digits("0000001x000"));
  given.push_back(digits("1x"));
  given.push_back(std::string(width, ' '));
  given.push_back(" " + std::string(width - 1, '1'));
  given.push_back(digits("-1"));
  given.push_back(digits("1.5"));
  given.push_back(digits("1,5"));
  given.push_back(digits("'1'"));
  given.push_back(digits("\\1"));
  given.push_back(digits("1\0"s));
  given.push_back(std::string(width, '\0'));
  given.push_back(
      digits("\xC3\xA7"
             "1"));
  given.push_back(digits("%_?{"));
  given.push_back(digits("1p"));  // a sign character
  given.push_back(digits("1y"));
  given.push_back(digits("1z"));  // not a sign character
  given.push_back(digits("1e3"));
  given.push_back(std::string(width, '9'));
  std::vector<DigitsCase> out;
  for (const std::string& g : given) out.push_back({g, as_read(g)});
  return out;
}

}  // namespace stockloc::bad_input
