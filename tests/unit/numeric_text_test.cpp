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

}  // namespace
}  // namespace stockloc
