// Exact fixed-point numbers for quantities, measures, counts and their sums and products.
//
// A Decimal holds a signed number with eight decimals in a 128-bit integer: enough for
// the product of two measures (up to 16 integer digits, 6 decimals) and every sum the
// checks make. No floating point is involved anywhere.
#pragma once

#include <compare>
#include <cstdint>

namespace stockloc {

__extension__ typedef __int128 int128;

class Decimal {
 public:
  static constexpr int kScale = 8;           // decimals held
  static constexpr int128 kOne = 100000000;  // 10^kScale

  constexpr Decimal() = default;

  // The number units / 10^kScale.
  static constexpr Decimal from_units(int128 units) { return Decimal(units); }
  static constexpr Decimal whole(std::int64_t n) { return Decimal(int128(n) * kOne); }

  constexpr int128 units() const { return units_; }
  constexpr bool is_zero() const { return units_ == 0; }
  constexpr bool negative() const { return units_ < 0; }
  constexpr Decimal abs() const { return Decimal(units_ < 0 ? -units_ : units_); }

  // The whole-number part, toward zero.
  constexpr int128 whole_part() const { return units_ / kOne; }

  // Drops decimals beyond `decimals`, toward zero, without rounding.
  constexpr Decimal truncated(int decimals) const {
    int128 step = 1;
    for (int i = decimals; i < kScale; ++i) step *= 10;
    return Decimal(units_ / step * step);
  }

  // What an unsigned field of `decimals` decimals keeps under the move rule, without the
  // field's integer limit: the sums and totals that a call compares are kept so, exact.
  constexpr Decimal moved_unsigned(int decimals) const { return abs().truncated(decimals); }

  friend constexpr Decimal operator+(Decimal a, Decimal b) { return Decimal(a.units_ + b.units_); }
  friend constexpr Decimal operator-(Decimal a, Decimal b) { return Decimal(a.units_ - b.units_); }
  // Exact for factors of up to four decimals each (measures have three).
  friend constexpr Decimal operator*(Decimal a, Decimal b) {
    return Decimal(a.units_ * b.units_ / kOne);
  }
  friend constexpr auto operator<=>(Decimal a, Decimal b) = default;

 private:
  constexpr explicit Decimal(int128 units) : units_(units) {}
  int128 units_ = 0;
};

}  // namespace stockloc
