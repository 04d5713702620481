#include "common/fields.h"

#include <array>
#include <cstdint>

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

Decimal read_digits(const char* f, std::size_t n, int decimals, bool is_signed) {
  int128 units = 0;
  std::uint64_t units64 = 0;
  bool negative = false;
  for (std::size_t i = 0; i < n; ++i) {
    char c = f[i];
    if (is_signed && i + 1 == n && c >= '0' + kNegativeBias && c <= '9' + kNegativeBias) {
      negative = true;
      c = static_cast<char>(c - kNegativeBias);
    }
    const unsigned digit = (c >= '0' && c <= '9') ? static_cast<unsigned>(c - '0') : 0;
    if (n <= kDigits64) {
      units64 = units64 * 10 + digit;
    } else {
      units = units * 10 + digit;
    }
  }
  if (n <= kDigits64) units = units64;
  units *= power_of_ten(Decimal::kScale - decimals);
  return Decimal::from_units(negative ? -units : units);
}

void write_digits(char* f, std::size_t n, int decimals, bool is_signed, Decimal v) {
  const bool negative = is_signed && v.negative();
  int128 scaled = v.abs().units() / power_of_ten(Decimal::kScale - decimals);
  const int128 limit = power_of_ten(static_cast<int>(n));  // first value that does not fit
  if (scaled >= limit) scaled = limit - 1;
  if (n <= kDigits64) {
    std::uint64_t rest = static_cast<std::uint64_t>(scaled);
    for (std::size_t i = n; i-- > 0;) {
      f[i] = static_cast<char>('0' + rest % 10);
      rest /= 10;
    }
  } else {
    for (std::size_t i = n; i-- > 0;) {
      f[i] = static_cast<char>('0' + static_cast<int>(scaled % 10));
      scaled /= 10;
    }
  }
  if (negative) f[n - 1] = static_cast<char>(f[n - 1] + kNegativeBias);
}

}  // namespace stockloc::field_rules
