#include "common/fields.h"

namespace stockloc::field_rules {

namespace {

constexpr char kNegativeBias = 0x40;  // "0" + 0x40 = "p"

int128 power_of_ten(int n) {
  int128 p = 1;
  while (n-- > 0) p *= 10;
  return p;
}

}  // namespace

Decimal read_digits(const char* f, std::size_t n, int decimals, bool is_signed) {
  int128 units = 0;
  bool negative = false;
  for (std::size_t i = 0; i < n; ++i) {
    char c = f[i];
    if (is_signed && i + 1 == n && c >= '0' + kNegativeBias && c <= '9' + kNegativeBias) {
      negative = true;
      c = static_cast<char>(c - kNegativeBias);
    }
    units = units * 10 + ((c >= '0' && c <= '9') ? c - '0' : 0);
  }
  units *= power_of_ten(Decimal::kScale - decimals);
  return Decimal::from_units(negative ? -units : units);
}

void write_digits(char* f, std::size_t n, int decimals, bool is_signed, Decimal v) {
  const bool negative = is_signed && v.negative();
  int128 scaled = v.abs().units() / power_of_ten(Decimal::kScale - decimals);
  const int128 limit = power_of_ten(static_cast<int>(n));  // first value that does not fit
  if (scaled >= limit) scaled = limit - 1;
  for (std::size_t i = n; i-- > 0;) {
    f[i] = static_cast<char>('0' + static_cast<int>(scaled % 10));
    scaled /= 10;
  }
  if (negative) f[n - 1] = static_cast<char>(f[n - 1] + kNegativeBias);
}

}  // namespace stockloc::field_rules
