// The text of numbers as drivers return them, and its reduction to NUMPARSE's 18 characters.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "common/numeric_text.h"

namespace stockloc {
namespace {

struct ParseCase {
  std::string text;
  const char* formatted;  // nullptr: not a number
};

std::ostream& operator<<(std::ostream& o, const ParseCase& c) {
  return o << '"' << c.text.c_str() << '"';
}

class ParseNumber : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseNumber, ReadsTheFormsDriversProduce) {
  auto v = parse_number(GetParam().text);
  if (!GetParam().formatted) {
    EXPECT_FALSE(v) << GetParam().text;
    return;
  }
  ASSERT_TRUE(v) << GetParam().text;
  EXPECT_EQ(format_number(*v), GetParam().formatted) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ParseNumber,
    ::testing::Values(ParseCase{"100.001", "100.001"}, ParseCase{"180.00225000", "180.00225"},
                      ParseCase{"60", "60"}, ParseCase{"-5.5", "-5.5"}, ParseCase{"+3", "3"},
                      ParseCase{".5", "0.5"}, ParseCase{"5.", "5"}, ParseCase{"-0.000", "0"},
                      ParseCase{"1.5E+3", "1500"}, ParseCase{"2e-05", "0.00002"},
                      ParseCase{"1.23456789e2", "123.456789"},
                      ParseCase{"0.123456789", "0.12345678"},  // beyond 8 decimals: cut
                      ParseCase{"12345678901",
                                "9999999999.99999999"},  // beyond 10 digits: saturated
                      ParseCase{"-1e20", "-9999999999.99999999"}, ParseCase{"000012.5", "12.5"},
                      ParseCase{"", "0"}, ParseCase{std::string(18, ' '), "0"},
                      ParseCase{std::string("42\0xyz", 6), "42"},  // ends at the NUL
                      ParseCase{"  7 junk", "7"},                  // ends at the space
                      ParseCase{std::string("\0", 1) + "99", "0"}, ParseCase{"abc", nullptr},
                      ParseCase{"-", nullptr}, ParseCase{".", nullptr}, ParseCase{"1.2.3", nullptr},
                      ParseCase{"1e", nullptr}, ParseCase{"1e+", nullptr},
                      ParseCase{"12a", nullptr}, ParseCase{"--1", nullptr}));

TEST(FitNumberText, KeepsTextThatFitsAndCutsTheFractionOfLongerText) {
  EXPECT_EQ(fit_number_text("180.00225000").view(), "180.00225000      ");
  EXPECT_EQ(fit_number_text("").view(), std::string(18, ' '));
  // A product total of 10,000 or more with eight decimals: longer than 13, fits in 18.
  EXPECT_EQ(fit_number_text("12345.00225000").view(), "12345.00225000    ");
  EXPECT_EQ(fit_number_text("12345678.123456789012").view(), "12345678.12345678 ");
  EXPECT_EQ(fit_number_text("-1234567890.12345678").view(), "-1234567890.123456");
  EXPECT_EQ(*parse_number(fit_number_text("1.00000000000000000000001e3").view()),
            *parse_number("1000"));
}

// A column of `scale` decimals: a text with more decimals (binary floating point from an
// engine that keeps DECIMAL as REAL) is rounded there; a text within the scale, as exact
// engines give, is taken as it stands.
TEST(FitNumberText, RoundsAtTheColumnsScaleOnlyBeyondIt) {
  struct Case {
    const char* text;
    int scale;
    const char* fitted;
  };
  const Case cases[] = {
      {"99.9999999999986", 3, "100"},        // SUM of 1,000 rows of 0.100 on SQLite
      {"0.000999999999999446", 8, "0.001"},  // 10.001 * 1 + -10 * 1 on SQLite
      {"180.002249999999", 8, "180.00225"},  // a product just below its exact value
      {"-12.3456", 3, "-12.346"},            // half away from zero
      {"1.2345", 3, "1.235"},
      {"1.2344999", 3, "1.234"},
      {"9.99999999999e-04", 3, "0.001"},  // exponent form
      {"1e-9", 8, "0"},
      {"9999999999.999999999", 8, "9999999999.9999999"},  // saturated, not wrapped
      {"100.001", 3, "100.001"},                          // within the scale: as it stands
      {"180.00225000", 8, "180.00225000"},
      {"12.5", 3, "12.5"},
      {"", 3, ""},
      {"NaN", 3, "NaN"},  // not a number: as it stands
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fit_number_text(c.text, c.scale).trimmed(), c.fitted) << c.text << " at " << c.scale;
  }
}

}  // namespace
}  // namespace stockloc
