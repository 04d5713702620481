/*
 * Checks option values against the kind and width of the field they are meant for, and turns
 * decimal text into an exact number. A check that passes just returns; one that fails throws the
 * usage Failure, so the lines after it can rely on what was tested. The functions keep no state
 * and write no field: the caller writes its buffer once the check has returned. Widths are counted
 * in bytes throughout.
 */
#include "host/calls/field_input.h"

#include <algorithm>

#include "host/calls/failure.h"
#include "host/calls/text.h"

namespace stockloc::host::field_input {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The value in quotes, a control character shown as \xNN (a NUL byte would end the message).
std::string quoted(std::string_view value) { return "\"" + escaped(value) + "\""; }

// Never returns, which is why the callers need no return or else after it.
[[noreturn]] void refuse(FieldName name, std::string_view value, const std::string& why,
                         const std::string& field_kind) {
  usage_error(std::string(name.option) + ": " + quoted(value) + " " + why + "; " +
              std::string(name.field) + " is " + field_kind);
}

std::string text_kind(std::size_t width) {
  return "text " + std::to_string(width) + " (at most " + std::to_string(width) + " bytes)";
}

// Well-formed UTF-8: no stray continuation byte, no overlong form, no surrogate, nothing past
// U+10FFFF.
bool valid_utf8(std::string_view text) {
  // Each round starts at the first byte of a character and moves i past the whole character.
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    std::size_t length = 0;
    unsigned min = 0;
    unsigned code = 0;
    // The lead byte gives the sequence length, the smallest code point that needs this length, and
    // the first payload bits. C0 and C1 could only start overlong forms and F5 upwards would pass
    // U+10FFFF, so these fall to the last branch, as does a stray continuation byte.
    if (c < 0x80) {
      ++i;
      continue;
    } else if (c >= 0xc2 && c <= 0xdf) {
      length = 2, min = 0x80, code = c & 0x1fu;
    } else if (c >= 0xe0 && c <= 0xef) {
      length = 3, min = 0x800, code = c & 0x0fu;
    } else if (c >= 0xf0 && c <= 0xf4) {
      length = 4, min = 0x10000, code = c & 0x07u;
    } else {
      return false;
    }
    // Has to come before the loop below, which reads text[i + k] without a bounds check of its
    // own.
    if (i + length > text.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xc0) != 0x80) return false;
      // Each continuation byte adds six bits: E2 82 AC goes from 0x2 through 0x82 to 0x20AC.
      code = (code << 6) | (next & 0x3fu);
    }
    // The comparison with min finds overlong forms the lead byte lets through: E0 80 80 decodes to
    // 0, below 0x800.
    if (code < min || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) return false;
    i += length;
  }
  return true;
}

}  // namespace

// An empty value passes, since blank is a legal text.
void check_text(FieldName name, std::string_view value, std::size_t width) {
  if (value.size() > width) {
    // The width counts bytes; a character outside ASCII takes two to four of them.
    const auto characters =
        static_cast<std::size_t>(std::count_if(value.begin(), value.end(), [](char c) {
          // Counts the bytes that do not continue a character: "é" is two bytes but one character.
          // The value has not been checked as UTF-8 yet, so for malformed text the figure is only
          // a hint in the message.
          return (static_cast<unsigned char>(c) & 0xc0) != 0x80;
        }));
    refuse(
        name, value,
        "is " + std::to_string(value.size()) + " bytes long" +
            (characters == value.size() ? "" : " (" + std::to_string(characters) + " characters)"),
        text_kind(width));
  }
  // Without the cast, bytes from 0x80 up would be negative where char is signed and would pass for
  // control characters.
  if (std::any_of(value.begin(), value.end(),
                  [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; }))
    refuse(name, value, "holds a control character", text_kind(width));
  if (!valid_utf8(value)) refuse(name, value, "is not valid UTF-8", text_kind(width));
}

void check_whole(FieldName name, std::string_view value, std::size_t width) {
  const std::string kind =
      "digits " + std::to_string(width) + " (1 to " + std::to_string(width) + " digits 0-9)";
  // Needs its own test, because all_of is true for an empty range.
  if (value.empty()) refuse(name, value, "is empty", kind);
  if (!std::all_of(value.begin(), value.end(), is_digit))
    refuse(name, value, "is not made of digits", kind);
  // Leading zeros count here, unlike in parse_decimal: "007" does not fit a width of 2.
  if (value.size() > width)
    refuse(name, value, "has " + std::to_string(value.size()) + " digits", kind);
}

Decimal parse_decimal(FieldName name, std::string_view value, std::size_t width, int decimals,
                      bool is_signed) {
  // The width counts all digits and not the point: width 11 with 3 decimals leaves 8 integer
  // digits.
  const int integer_digits = static_cast<int>(width) - decimals;
  const std::string kind = std::string(is_signed ? "signed " : "") + "digits " +
                           std::to_string(width) + "." + std::to_string(decimals) + " (a number" +
                           (is_signed ? "" : " without sign") + " of at most " +
                           std::to_string(integer_digits) + " integer digits and " +
                           std::to_string(decimals) + " decimals)";
  std::string_view rest = value;
  bool negative = false;
  if (!rest.empty() && (rest.front() == '-' || rest.front() == '+')) {
    if (!is_signed) refuse(name, value, "has a sign", kind);
    negative = rest.front() == '-';
    rest.remove_prefix(1);
  }
  // Only the first point splits the number. A second one stays in the fraction and fails the digit
  // test below.
  const std::size_t point = rest.find('.');
  std::string_view whole = rest.substr(0, point);
  std::string_view fraction =
      point == std::string_view::npos ? std::string_view{} : rest.substr(point + 1);
  // One side of the point may be empty, so "5." and ".5" pass while "." or a lone sign does not.
  if ((whole.empty() && fraction.empty()) || !std::all_of(whole.begin(), whole.end(), is_digit) ||
      !std::all_of(fraction.begin(), fraction.end(), is_digit))
    refuse(name, value, "is not a number", kind);
  // Leading zeros of the whole part and trailing zeros of the fraction take no room.
  whole.remove_prefix(std::min(whole.size(), whole.find_first_not_of('0')));
  // For an empty or all-zero fraction the search gives npos, and npos + 1 wraps to 0, which leaves
  // the fraction empty. "1.500" keeps just "5".
  fraction = fraction.substr(0, fraction.find_last_not_of('0') + 1);
  if (static_cast<int>(whole.size()) > integer_digits)
    refuse(name, value, "has " + std::to_string(whole.size()) + " integer digits", kind);
  if (static_cast<int>(fraction.size()) > decimals)
    refuse(name, value, "has " + std::to_string(fraction.size()) + " decimals", kind);

  // Builds the scaled integer digit by digit, with no floating point and so no rounding. The loop
  // over kScale pads a short fraction with zeros: with a scale of 3, "1250.5" would become
  // 1250500. Fraction digits past kScale would not be read, so a field's decimals must not exceed
  // it.
  int128 units = 0;
  for (char c : whole) units = units * 10 + (c - '0');
  for (std::size_t i = 0; i < std::size_t{Decimal::kScale}; ++i)
    units = units * 10 + (i < fraction.size() ? fraction[i] - '0' : 0);
  return Decimal::from_units(negative ? -units : units);
}

void check_choice(FieldName name, std::string_view value, std::string_view allowed,
                  std::string_view what) {
  // The size test comes first because front() on an empty value is undefined. It counts bytes, so
  // a single character outside ASCII is refused too.
  if (value.size() != 1 || allowed.find(value.front()) == std::string_view::npos)
    usage_error(std::string(name.option) + ": " + quoted(value) + " is not " + std::string(what) +
                "; " + std::string(name.field) + " is text 1 (one character)");
}

}  // namespace stockloc::host::field_input
