// Field kinds and the move rule.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "common/fields.h"
#include "common/numeric_text.h"

namespace stockloc {
namespace {

// The result is dereferenced unchecked, so pass only text that parse_number accepts. The empty
// text is among it and reads as zero.
Decimal number(const char* text) { return *parse_number(text); }

// A shorter literal compares as if padded with blanks: "AB" equals the field, while "AB  X"
// differs only in the fifth position. TextRef looks at the caller's characters without copying
// them, which is why the change to raw[0] shows through flag.
TEST(Text, PadsCutsAndComparesOverTheFullWidth) {
  Text<5> t("AB");
  EXPECT_EQ(t.view(), "AB   ");
  EXPECT_TRUE(t == "AB");
  EXPECT_TRUE(t == "AB   ");
  EXPECT_FALSE(t == "AB  X");
  EXPECT_FALSE(t == "ABC");
  t.set("ABCDEFG");
  EXPECT_EQ(t.view(), "ABCDE");
  t.reset();
  EXPECT_TRUE(t.blank());
  char raw[3] = {'S', 'x', 'y'};
  TextRef<1> flag(raw);
  EXPECT_TRUE(is_yes(flag));
  EXPECT_FALSE(is_no(flag));
  raw[0] = 's';
  EXPECT_FALSE(is_yes(flag));  // capitals only
  EXPECT_FALSE(is_no(flag));
}

struct ReadCase {
  const char* chars;
  const char* value;  // as parse_number reads it
};

// GoogleTest prints the parameter through this operator when a case fails.
std::ostream& operator<<(std::ostream& o, const ReadCase& c) { return o << '"' << c.chars << '"'; }

class SignedRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(SignedRead, CarriesTheSignInTheLastCharacter) {
  // A copy, because the field works on a writable buffer and the case holds a constant literal.
  std::string chars = GetParam().chars;
  SignedDigitsRef<11, 3> f(chars.data());
  EXPECT_EQ(f.value(), number(GetParam().value)) << GetParam().chars;
}

// The last three digits are decimals, and a final p or y stands for a negative 0 or 9:
// "0000001250y" is 12509 thousandths below zero, so -12.509. In the last case the blanks turn the
// text into 00102003000, which is 102003.
INSTANTIATE_TEST_SUITE_P(
    Cases, SignedRead,
    ::testing::Values(ReadCase{"00000012500", "12.5"}, ReadCase{"0000001250p", "-12.5"},
                      ReadCase{"0000001250y", "-12.509"}, ReadCase{"0000000000p", "0"},
                      ReadCase{"00000000001", "0.001"},
                      ReadCase{"  1 2  3   ", "102003"}));  // non-digits count as 0

// "0000001000p" is -10.000. Its absolute value fills the unsigned field with a plain 0 at the end,
// while the signed field writes the p again.
TEST(SignedDigits, NegativeZeroDigitReadsNegativeAndLosesItsSignWhenMadePositive) {
  std::string chars = "0000001000p";
  SignedDigitsRef<11, 3> signed_field(chars.data());
  EXPECT_TRUE(signed_field.value().negative());
  Measure unsigned_field(signed_field.value().abs());
  EXPECT_EQ(unsigned_field.view(), "00000010000");
  SignedDigits<11, 3> back(signed_field.value());
  EXPECT_EQ(back.view(), "0000001000p");
}

struct MoveCase {
  const char* value;
  const char* measure;   // digits 11.3
  const char* count;     // digits 5.0
  const char* numparse;  // signed digits 18.8
};

std::ostream& operator<<(std::ostream& o, const MoveCase& c) { return o << '"' << c.value << '"'; }

class MoveRule : public ::testing::TestWithParam<MoveCase> {};

// Each field cuts the decimals it has no room for, so 0.999 gives a count of 00000. A value with
// too many integer digits fills the field with nines: 100000 fits the eight of the measure but not
// the five of the count. The unsigned fields drop the sign of -7.5, and the signed one ends in p.
TEST_P(MoveRule, AlignsOnThePointTruncatesAndSaturates) {
  Decimal v = number(GetParam().value);
  EXPECT_EQ(Measure(v).view(), GetParam().measure);
  EXPECT_EQ(Count(v).view(), GetParam().count);
  EXPECT_EQ(NumberValue(v).view(), GetParam().numparse);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MoveRule,
    ::testing::Values(
        // five integer digits: three leading zeros, the digits, the first three decimals
        MoveCase{"12345.67891234", "00012345678", "12345", "000001234567891234"},
        MoveCase{"0.12345", "00000000123", "00000", "000000000012345000"},
        MoveCase{"-7.5", "00000007500", "00007", "00000000075000000p"},
        MoveCase{"0.999", "00000000999", "00000", "000000000099900000"},
        // too large: saturates instead of losing its leading digits
        MoveCase{"123456789.5", "99999999999", "99999", "012345678950000000"},
        MoveCase{"100000", "00100000000", "99999", "000010000000000000"},
        MoveCase{"99999999999", "99999999999", "99999", "999999999999999999"},
        MoveCase{"", "00000000000", "00000", "000000000000000000"}));

// The square of 99999999.999 is 10^16 - 200000 + 0.000001. It takes 22 digits, more than a double
// can hold, so the comparison fails if the arithmetic ever passes through floating point.
TEST(Decimal, ProductsAndSumsOfMeasuresAreExact) {
  Decimal q = number("99999999.999");
  Decimal w = number("99999999.999");
  Decimal product = q * w;  // 16 integer digits, 6 decimals
  EXPECT_EQ(format_number(product), "9999999999800000.000001");
  EXPECT_EQ(format_number(number("60.000") + number("40.001")), "100.001");
  EXPECT_GT(number("100.001"), number("100.000"));
  EXPECT_EQ(number("0.001") * number("0.001"), number("0.000001"));
  // count additions beyond five digits still compare correctly
  EXPECT_LT(Count(Decimal::whole(99999)).value(), Decimal::whole(99999) + Decimal::whole(1));
}

}  // namespace
}  // namespace stockloc
