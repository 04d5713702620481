#include "common/numeric_text.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace stockloc {

namespace {

constexpr int kMaxIntegerDigits = 10;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Where the text of a number ends: its end, its first NUL byte, or the first space after
// its first non-space character.
std::string_view number_span(std::string_view text) {
  // One pass: this runs for every numeric column of every fetched row.
  std::size_t start = 0;
  while (start < text.size() && text[start] == ' ') ++start;
  std::size_t end = start;
  while (end < text.size() && text[end] != ' ' && text[end] != '\0') ++end;
  return text.substr(start, end - start);
}

// The plain form that drivers write for DECIMAL and INTEGER columns, read without building
// anything: [sign] digits [. digits], at most kMaxIntegerDigits integer digits. False for
// any other text, which the general reading below then judges.
bool parse_plain(std::string_view s, Decimal& out) {
  std::size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  bool any_digit = false;
  std::uint64_t whole = 0;
  int whole_digits = 0;  // significant ones
  for (; i < s.size() && is_digit(s[i]); ++i) {
    any_digit = true;
    if (whole == 0 && s[i] == '0') continue;
    if (++whole_digits > kMaxIntegerDigits) return false;
    whole = whole * 10 + static_cast<std::uint64_t>(s[i] - '0');
  }
  std::uint64_t fraction = 0;
  int fraction_digits = 0;
  if (i < s.size() && s[i] == '.') {
    for (++i; i < s.size() && is_digit(s[i]); ++i) {
      any_digit = true;
      if (fraction_digits == Decimal::kScale) continue;  // beyond eight decimals: cut
      fraction = fraction * 10 + static_cast<std::uint64_t>(s[i] - '0');
      ++fraction_digits;
    }
  }
  if (!any_digit || i != s.size()) return false;
  for (; fraction_digits < Decimal::kScale; ++fraction_digits) fraction *= 10;
  const int128 units = int128(whole) * Decimal::kOne + int128(fraction);
  out = Decimal::from_units(negative ? -units : units);
  return true;
}

// The general reading: mantissa digits, point and exponent, the value kept at `scale`
// decimals, the rest cut or, with `round`, rounded half away from zero.
std::optional<Decimal> parse_general(std::string_view s, int scale, bool round) {
  std::size_t i = 0;
  bool negative = false;
  if (s[i] == '+' || s[i] == '-') negative = s[i++] == '-';

  std::string digits;  // every mantissa digit, leading zeros dropped
  long point = -1;     // digits before the point, once the point is seen
  bool any_digit = false;
  for (; i < s.size(); ++i) {
    char c = s[i];
    if (is_digit(c)) {
      any_digit = true;
      if (digits.empty() && c == '0' && point < 0) continue;
      digits.push_back(c);
    } else if (c == '.' && point < 0) {
      point = static_cast<long>(digits.size());
    } else {
      break;
    }
  }
  if (!any_digit) return std::nullopt;
  long integer_digits = point < 0 ? static_cast<long>(digits.size()) : point;

  if (i < s.size()) {
    if (s[i] != 'e' && s[i] != 'E') return std::nullopt;
    ++i;
    bool exp_negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) exp_negative = s[i++] == '-';
    if (i == s.size()) return std::nullopt;
    long exponent = 0;
    for (; i < s.size(); ++i) {
      if (!is_digit(s[i])) return std::nullopt;
      if (exponent < 100000) exponent = exponent * 10 + (s[i] - '0');
    }
    integer_digits += exp_negative ? -exponent : exponent;
  }

  // Skip zeros that a fraction such as ".005" kept at the front of the digits.
  std::size_t first = digits.find_first_not_of('0');
  if (first == std::string::npos) return Decimal{};
  digits.erase(0, first);
  integer_digits -= static_cast<long>(first);

  const int128 max = int128(9999999999) * Decimal::kOne + (Decimal::kOne - 1);
  if (integer_digits > kMaxIntegerDigits) return Decimal::from_units(negative ? -max : max);
  // The value is 0.<digits> x 10^integer_digits: its units are its leading digits.
  const long take = integer_digits + scale;
  const auto digit = [&](long k) {
    return k >= 0 && k < static_cast<long>(digits.size())
               ? digits[static_cast<std::size_t>(k)] - '0'
               : 0;
  };
  int128 units = 0;
  for (long k = 0; k < take; ++k) units = units * 10 + digit(k);
  if (round && digit(take) >= 5) ++units;
  for (int k = scale; k < Decimal::kScale; ++k) units *= 10;
  if (units > max) units = max;
  return Decimal::from_units(negative ? -units : units);
}

// The number of fraction digits of a plain text ([sign] digits [. digits]); -1 for any
// other text.
int plain_fraction_digits(std::string_view s) {
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  bool any_digit = false;
  for (; i < s.size() && is_digit(s[i]); ++i) any_digit = true;
  int fraction = 0;
  if (i < s.size() && s[i] == '.') {
    for (++i; i < s.size() && is_digit(s[i]); ++i, ++fraction) any_digit = true;
  }
  return any_digit && i == s.size() ? fraction : -1;
}

}  // namespace

std::optional<Decimal> parse_number(std::string_view text) {
  std::string_view s = number_span(text);
  if (s.empty()) return Decimal{};
  if (Decimal plain; parse_plain(s, plain)) return plain;
  return parse_general(s, Decimal::kScale, false);
}

std::optional<Decimal> parse_number_rounded(std::string_view text, int scale) {
  std::string_view s = number_span(text);
  if (s.empty()) return Decimal{};
  const int fraction = plain_fraction_digits(s);
  if (fraction >= 0 && fraction <= scale) {
    if (Decimal plain; parse_plain(s, plain)) return plain;
  }
  return parse_general(s, scale, true);
}

std::string format_number(Decimal v) {
  int128 u = v.abs().units();
  std::string whole;
  int128 w = u / Decimal::kOne;
  do {
    whole.insert(whole.begin(), static_cast<char>('0' + static_cast<int>(w % 10)));
    w /= 10;
  } while (w > 0);
  std::string fraction(Decimal::kScale, '0');
  int128 f = u % Decimal::kOne;
  for (std::size_t i = fraction.size(); i-- > 0;) {
    fraction[i] = static_cast<char>('0' + static_cast<int>(f % 10));
    f /= 10;
  }
  fraction.erase(fraction.find_last_not_of('0') + 1);
  std::string out = v.negative() ? "-" : "";
  out += whole;
  if (!fraction.empty()) out += "." + fraction;
  return out;
}

namespace {

NumberText fitted(std::optional<Decimal> v, std::string_view s) {
  if (!v) return NumberText(s);  // not a number: NUMPARSE judges it as it stands
  std::string text = format_number(*v);
  return NumberText(std::string_view(text).substr(0, NumberText::width));
}

// A text that is long, has more decimals than its column or is not plain: apart from the
// short way, which then needs no stack frame for it.
[[gnu::noinline, gnu::cold]] void fit_general(std::string_view driver_text, int scale,
                                              TextRef<NumberText::width> field) {
  const std::string_view s = number_span(driver_text);
  field.set(fitted(parse_number_rounded(s, scale), s).view());
}

}  // namespace

NumberText fit_number_text(std::string_view driver_text) {
  std::string_view s = number_span(driver_text);
  if (s.size() <= NumberText::width) return NumberText(s);
  return fitted(parse_number(s), s);
}

NumberText fit_number_text(std::string_view driver_text, int scale) {
  NumberText out;
  fit_number_text(driver_text, scale, TextRef<NumberText::width>(out.data()));
  return out;
}

void fit_number_text(std::string_view driver_text, int scale, TextRef<NumberText::width> field) {
  // What drivers write, found in one pass: [spaces] [sign] digits [. digits], ended by the
  // end, a NUL or a space; short (a count, a measure) and within the column's decimals, it
  // goes as it stands. Anything else takes the general way below.
  const char* t = driver_text.data();
  const std::size_t n = driver_text.size();
  std::size_t i = 0;
  while (i < n && t[i] == ' ') ++i;
  const std::size_t start = i;
  if (i < n && (t[i] == '+' || t[i] == '-')) ++i;
  const std::size_t digits = i;
  while (i < n && is_digit(t[i])) ++i;
  bool any_digit = i > digits;
  std::size_t fraction = 0;
  if (i < n && t[i] == '.') {
    const std::size_t first = ++i;
    while (i < n && is_digit(t[i])) ++i;
    fraction = i - first;
    any_digit = any_digit || fraction > 0;
  }
  const bool ended = i == n || t[i] == ' ' || t[i] == '\0';
  const bool blank = i == start && ended;
  if (ended && (blank || any_digit) && i - start <= NumberText::width &&
      fraction <= static_cast<std::size_t>(scale)) {
    char* f = field.data();
    std::memset(f, ' ', NumberText::width);
    for (std::size_t k = start; k < i; ++k) f[k - start] = t[k];
    return;
  }
  fit_general(driver_text, scale, field);
}

}  // namespace stockloc
