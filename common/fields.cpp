#include "common/fields.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace stockloc::field_rules {

namespace {

constexpr char kNegativeBias = 0x40;  // "0" + 0x40 = "p"

// 10^n for n in 0..38, from a table: these run for every numeric field a call reads or
// writes, and a loop of 128-bit multiplications there showed in the benchmark's profile.
constexpr auto kPowersOfTen = [] {
  std::array<int128, 39> p{};
  p[0] = 1;
  for (std::size_t i = 1; i < p.size(); ++i) p[i] = p[i - 1] * 10;
  return p;
}();

int128 power_of_ten(int n) { return kPowersOfTen[static_cast<std::size_t>(n)]; }

// Fields of up to 19 digits hold less than 2^64: their digits are worked in 64 bits, which
// avoids a 128-bit division per digit.
constexpr std::size_t kDigits64 = 19;

}  // namespace

namespace {

unsigned digit_value(char c) {
  const unsigned d = static_cast<unsigned char>(c) - unsigned{'0'};
  return d < 10 ? d : 0;  // a character other than "0" to "9" counts as 0
}

// Eight characters that are all "0" to "9", as one number; false when any is not a digit.
bool eight_digits(const char* f, std::uint64_t& out) {
  std::uint64_t x;
  std::memcpy(&x, f, 8);
  const std::uint64_t lows = x - 0x3030303030303030ULL;
  if (((x & 0xF0F0F0F0F0F0F0F0ULL) != 0x3030303030303030ULL) ||
      (((x + 0x0606060606060606ULL) & 0xF0F0F0F0F0F0F0F0ULL) != 0x3030303030303030ULL)) {
    return false;
  }
  // Pairs, then quads, then the eight (the first character is the most significant).
  std::uint64_t v = lows;
  v = (v * 10) + (v >> 8);
  v = (((v & 0x000000FF000000FFULL) * (100 + (1000000ULL << 32))) +
       (((v >> 16) & 0x000000FF000000FFULL) * (1 + (10000ULL << 32)))) >>
      32;
  out = v & 0xFFFFFFFFULL;
  return true;
}

// The digits of f[0..n) as a whole number (n <= 19).
std::uint64_t whole_number64(const char* f, std::size_t n) {
  std::uint64_t u = 0;
  std::size_t i = 0;
  for (std::uint64_t eight; i + 8 <= n && eight_digits(f + i, eight); i += 8) {
    u = u * 100000000ULL + eight;
  }
  for (; i < n; ++i) u = u * 10 + digit_value(f[i]);
  return u;
}

// "00" to "99", for writing two digits at a time.
constexpr auto kDigitPairs = [] {
  std::array<char, 200> t{};
  for (std::size_t i = 0; i < 100; ++i) {
    t[2 * i] = static_cast<char>('0' + i / 10);
    t[2 * i + 1] = static_cast<char>('0' + i % 10);
  }
  return t;
}();

}  // namespace

Decimal read_digits(const char* f, std::size_t n, int decimals, bool is_signed) {
  // The sign character, when the field carries one, is the last.
  char last = n > 0 ? f[n - 1] : '0';
  bool negative = false;
  if (is_signed && last >= '0' + kNegativeBias && last <= '9' + kNegativeBias) {
    negative = true;
    last = static_cast<char>(last - kNegativeBias);
  }
  int128 units = 0;
  if (n == 0) {
    units = 0;
  } else if (n <= kDigits64) {
    units = int128(whole_number64(f, n - 1) * 10 + digit_value(last));
  } else {
    for (std::size_t i = 0; i + 1 < n; ++i) units = units * 10 + digit_value(f[i]);
    units = units * 10 + digit_value(last);
  }
  units *= power_of_ten(Decimal::kScale - decimals);
  return Decimal::from_units(negative ? -units : units);
}

void write_digits(char* f, std::size_t n, int decimals, bool is_signed, Decimal v) {
  const bool negative = is_signed && v.negative();
  int128 scaled = v.abs().units();
  if (const int drop = Decimal::kScale - decimals; drop > 0) {
    // Most values fit 64 bits, whose division is a fraction of a 128-bit one.
    if (scaled <= int128(UINT64_MAX)) {
      scaled = static_cast<std::uint64_t>(scaled) / static_cast<std::uint64_t>(power_of_ten(drop));
    } else {
      scaled /= power_of_ten(drop);
    }
  }
  const int128 limit = power_of_ten(static_cast<int>(n));  // first value that does not fit
  if (scaled >= limit) scaled = limit - 1;
  if (n <= kDigits64) {
    std::uint64_t rest = static_cast<std::uint64_t>(scaled);
    std::size_t i = n;
    for (; i >= 2 && rest != 0; i -= 2) {
      std::memcpy(f + i - 2, &kDigitPairs[2 * (rest % 100)], 2);
      rest /= 100;
    }
    // The leading zeros at once: most values are short for their fields.
    if (rest == 0)
      std::memset(f, '0', i);
    else
      f[0] = static_cast<char>('0' + rest % 10);
  } else {
    for (std::size_t i = n; i-- > 0;) {
      f[i] = static_cast<char>('0' + static_cast<int>(scaled % 10));
      scaled /= 10;
    }
  }
  if (negative) f[n - 1] = static_cast<char>(f[n - 1] + kNegativeBias);
}

}  // namespace stockloc::field_rules
