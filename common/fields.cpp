#include "common/fields.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace stockloc::field_rules {

using namespace detail;

namespace {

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
