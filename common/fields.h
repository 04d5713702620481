// Field kinds of the parameter records and working records.
//
//   Text<N>            N characters, left-aligned, padded with spaces, compared over all N.
//   Digits<N, M>       N ASCII digits, the last M of them decimals; no sign, no point.
//   SignedDigits<N, M> as Digits, the sign carried in the last character: a negative value
//                      has 0x40 added to its last digit ("p" to "y" stand for -0 to -9).
//
// Each kind comes as a value that owns its characters (Text<N>) and as a view over a field
// that the caller owns (TextRef<N>), with the same operations. Digit fields read and write
// Decimal values under the move rule: aligned on the decimal point, decimals beyond the
// field's dropped without rounding, the sign dropped for an unsigned field, and a value too
// large for the field saturating at the largest value it holds (never losing its leading
// digits). A character other than "0" to "9" in a digit field (other than the sign
// character of a signed field) counts as 0.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "common/decimal.h"

namespace stockloc {

namespace field_rules {

inline void fill(char* f, std::size_t n, char c) { std::fill_n(f, n, c); }

// Left-aligns `v` in the field, cut to its width, padded with spaces.
inline void put_text(char* f, std::size_t n, std::string_view v) {
  std::size_t k = std::min(n, v.size());
  std::copy_n(v.data(), k, f);
  std::fill_n(f + k, n - k, ' ');
}

// Full-width comparison with `v` padded with spaces to the field's width.
inline bool text_equals(const char* f, std::size_t n, std::string_view v) {
  if (v.size() > n) return false;
  if (!std::equal(v.begin(), v.end(), f)) return false;
  return std::all_of(f + v.size(), f + n, [](char c) { return c == ' '; });
}

// Reading is inline: NUMPARSE's value is read back for every numeric column of every row,
// and with the field's width known at the call the reading is a few instructions.
namespace detail {

inline constexpr char kNegativeBias = 0x40;  // "0" + 0x40 = "p"

// 10^n for n in 0..38, from a table: these run for every numeric field a call reads or
// writes, and a loop of 128-bit multiplications there showed in the benchmark's profile.
inline constexpr auto kPowersOfTen = [] {
  std::array<int128, 39> p{};
  p[0] = 1;
  for (std::size_t i = 1; i < p.size(); ++i) p[i] = p[i - 1] * 10;
  return p;
}();

inline int128 power_of_ten(int n) { return kPowersOfTen[static_cast<std::size_t>(n)]; }

// Fields of up to 19 digits hold less than 2^64: their digits are worked in 64 bits, which
// avoids a 128-bit division per digit.
inline constexpr std::size_t kDigits64 = 19;

inline unsigned digit_value(char c) {
  const unsigned d = static_cast<unsigned char>(c) - unsigned{'0'};
  return d < 10 ? d : 0;  // a character other than "0" to "9" counts as 0
}

// Eight characters that are all "0" to "9", as one number; false when any is not a digit.
inline bool eight_digits(const char* f, std::uint64_t& out) {
  std::uint64_t x;
  std::memcpy(&x, f, 8);
  // Each byte 0x30 to 0x39: its high half is 3, and adding 6 does not carry out of its low.
  if (((x & 0xF0F0F0F0F0F0F0F0ULL) |
       (((x + 0x0606060606060606ULL) & 0xF0F0F0F0F0F0F0F0ULL) >> 4)) != 0x3333333333333333ULL) {
    return false;
  }
  // Pairs, then quads, then the eight (the first character is the most significant).
  std::uint64_t v = x - 0x3030303030303030ULL;
  v = (v * 10) + (v >> 8);
  v = (((v & 0x000000FF000000FFULL) * (100 + (1000000ULL << 32))) +
       (((v >> 16) & 0x000000FF000000FFULL) * (1 + (10000ULL << 32)))) >>
      32;
  out = v & 0xFFFFFFFFULL;
  return true;
}

// The digits of f[0..n) as a whole number (n <= 19).
inline std::uint64_t whole_number64(const char* f, std::size_t n) {
  std::uint64_t u = 0;
  std::size_t i = 0;
  for (std::uint64_t eight; i + 8 <= n && eight_digits(f + i, eight); i += 8) {
    u = u * 100000000ULL + eight;
  }
  for (; i < n; ++i) u = u * 10 + digit_value(f[i]);
  return u;
}

}  // namespace detail

inline Decimal read_digits(const char* f, std::size_t n, int decimals, bool is_signed) {
  using namespace detail;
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
    const std::uint64_t whole = whole_number64(f, n - 1) * 10 + digit_value(last);
    // A field with all eight decimals (NUMPARSE's value) holds the units as they stand.
    if (decimals == Decimal::kScale) {
      units = int128(whole);
    } else {
      units = int128(whole) * power_of_ten(Decimal::kScale - decimals);
    }
  } else {
    for (std::size_t i = 0; i + 1 < n; ++i) units = units * 10 + digit_value(f[i]);
    units = units * 10 + digit_value(last);
    units *= power_of_ten(Decimal::kScale - decimals);
  }
  return Decimal::from_units(negative ? -units : units);
}

void write_digits(char* f, std::size_t n, int decimals, bool is_signed, Decimal v);

}  // namespace field_rules

// Operations shared by the owning and the viewing form of a text field.
template <class Self, std::size_t N>
class TextOps {
 public:
  static constexpr std::size_t width = N;

  void reset() { field_rules::fill(data(), N, ' '); }
  void set(std::string_view v) { field_rules::put_text(data(), N, v); }
  template <class Other>
  requires requires(const Other& o) { o.view(); }
  void set(const Other& o) { set(o.view()); }

  std::string_view view() const { return {data(), N}; }
  bool blank() const { return field_rules::text_equals(data(), N, {}); }
  bool operator==(std::string_view v) const { return field_rules::text_equals(data(), N, v); }
  // Two text fields of the same width: equal when all their characters are.
  friend bool operator==(const Self& a, const Self& b) { return a.view() == b.view(); }

  // The value without its trailing spaces.
  std::string_view trimmed() const {
    std::string_view v = view();
    return v.substr(0, v.find_last_not_of(' ') + 1);
  }

  char* data() { return static_cast<Self*>(this)->chars(); }
  const char* data() const { return static_cast<const Self*>(this)->chars(); }
};

template <std::size_t N>
class Text : public TextOps<Text<N>, N> {
 public:
  Text() { this->reset(); }
  explicit Text(std::string_view v) { this->set(v); }
  char* chars() { return c_.data(); }
  const char* chars() const { return c_.data(); }

 private:
  std::array<char, N> c_;
};

template <std::size_t N>
class TextRef : public TextOps<TextRef<N>, N> {
 public:
  explicit TextRef(char* p) : p_(p) {}
  char* chars() { return p_; }
  const char* chars() const { return p_; }

 private:
  char* p_;
};

// A flag is "S" (yes) or "N" (no), capitals only; any other character is neither.
template <class F>
bool is_yes(const F& flag) {
  return flag == "S";
}
template <class F>
bool is_no(const F& flag) {
  return flag == "N";
}

template <class Self, std::size_t N, int M, bool Signed>
class DigitsOps {
  static_assert(M >= 0 && static_cast<std::size_t>(M) < N + 1);

 public:
  static constexpr std::size_t width = N;
  static constexpr int decimals = M;

  void reset() { field_rules::fill(data(), N, '0'); }
  Decimal value() const { return field_rules::read_digits(data(), N, M, Signed); }
  void set(Decimal v) { field_rules::write_digits(data(), N, M, Signed, v); }
  bool is_zero() const { return value().is_zero(); }
  std::string_view view() const { return {data(), N}; }

  char* data() { return static_cast<Self*>(this)->chars(); }
  const char* data() const { return static_cast<const Self*>(this)->chars(); }
};

template <std::size_t N, int M = 0, bool Signed = false>
class BasicDigits : public DigitsOps<BasicDigits<N, M, Signed>, N, M, Signed> {
 public:
  BasicDigits() { this->reset(); }
  explicit BasicDigits(Decimal v) { this->set(v); }
  char* chars() { return c_.data(); }
  const char* chars() const { return c_.data(); }

 private:
  std::array<char, N> c_;
};

template <std::size_t N, int M = 0, bool Signed = false>
class BasicDigitsRef : public DigitsOps<BasicDigitsRef<N, M, Signed>, N, M, Signed> {
 public:
  explicit BasicDigitsRef(char* p) : p_(p) {}
  char* chars() { return p_; }
  const char* chars() const { return p_; }

 private:
  char* p_;
};

template <std::size_t N, int M = 0>
using Digits = BasicDigits<N, M, false>;
template <std::size_t N, int M = 0>
using DigitsRef = BasicDigitsRef<N, M, false>;
template <std::size_t N, int M = 0>
using SignedDigits = BasicDigits<N, M, true>;
template <std::size_t N, int M = 0>
using SignedDigitsRef = BasicDigitsRef<N, M, true>;

// The kinds that recur across the components.
using Measure = Digits<11, 3>;  // quantities, weights, volumes, areas
using MeasureRef = DigitsRef<11, 3>;
using Count = Digits<5>;  // numbers of items and lots
using CountRef = DigitsRef<5>;
using NumberText = Text<18>;  // the text of a number, as NUMPARSE reads it
using NumberValue = SignedDigits<18, 8>;

}  // namespace stockloc
