// The C hosts' helpers of include/stockloc_fields.h, checked against the entries' own reading
// of the fields they write (field_rules::read_digits) and of the texts they give back.
#include "stockloc_fields.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <random>
#include <string>

#include "common/fields.h"
#include "common/numeric_text.h"

namespace stockloc {
namespace {

// The fields carry no terminating NUL, so the width has to be given; reading one as a C string
// would run past its end.
std::string field_text(const char* f, std::size_t width) { return std::string(f, width); }

TEST(StocklocFields, TextIsPaddedAndNeverCut) {
  char field[5];
  ASSERT_EQ(stockloc_put_text(field, sizeof field, "AB"), 1);
  EXPECT_EQ(field_text(field, 5), "AB   ");
  ASSERT_EQ(stockloc_put_text(field, sizeof field, "ABCDE"), 1);
  EXPECT_EQ(field_text(field, 5), "ABCDE");
  // Six characters do not fit in five: the call returns 0 and leaves the previous content in place
  // instead of storing "ABCDE" as a cut text.
  EXPECT_EQ(stockloc_put_text(field, sizeof field, "ABCDEF"), 0);
  EXPECT_EQ(field_text(field, 5), "ABCDE");  // untouched
  ASSERT_EQ(stockloc_put_text(field, sizeof field, ""), 1);
  EXPECT_EQ(field_text(field, 5), "     ");
}

struct PutCase {
  const char* value;
  std::size_t width;
  std::size_t decimals;
  bool is_signed;
  const char* field;  // nullptr: refused
};

std::ostream& operator<<(std::ostream& o, const PutCase& c) {
  return o << '"' << c.value << "\" into " << (c.is_signed ? "signed " : "") << "digits " << c.width
           << "." << c.decimals;
}

class PutDigits : public ::testing::TestWithParam<PutCase> {};

TEST_P(PutDigits, WritesWhatFitsAsTheEntriesReadIt) {
  const PutCase& c = GetParam();
  // The # filler is neither a digit nor a sign character, so a refused value that had still
  // written part of the field would show up in the comparison below.
  std::string field(c.width, '#');
  const int written = c.is_signed
                          ? stockloc_put_signed_digits(field.data(), c.width, c.decimals, c.value)
                          : stockloc_put_digits(field.data(), c.width, c.decimals, c.value);
  if (!c.field) {
    EXPECT_EQ(written, 0);
    EXPECT_EQ(field, std::string(c.width, '#'));  // untouched
    return;
  }
  ASSERT_EQ(written, 1);
  EXPECT_EQ(field, c.field);
  // The entries read the very number that was written.
  EXPECT_EQ(
      field_rules::read_digits(field.data(), c.width, static_cast<int>(c.decimals), c.is_signed),
      *parse_number(c.value));
}

// The point is implied: "1250.5" with three decimals becomes 1250500, padded with zeros on the
// left to eleven digits. Extra zeros at either end are accepted, as in "000000000012.5000", but a
// nonzero digit beyond the width or the decimals is refused, not rounded. In a signed field a
// negative number changes its last digit to a letter: -3 gives 3000, whose final 0 becomes p, and
// a final 9 becomes y. A negative zero is written as plain zero. A width smaller than the decimals
// is refused whatever the value.
INSTANTIATE_TEST_SUITE_P(
    Cases, PutDigits,
    ::testing::Values(
        // digits 11.3, the measures
        PutCase{"1250.5", 11, 3, false, "00001250500"}, PutCase{"0", 11, 3, false, "00000000000"},
        PutCase{"007", 11, 3, false, "00000007000"}, PutCase{".25", 11, 3, false, "00000000250"},
        PutCase{"5.", 11, 3, false, "00000005000"},
        PutCase{"99999999.999", 11, 3, false, "99999999999"},
        PutCase{"000000000012.5000", 11, 3, false, "00000012500"},
        PutCase{"123456789", 11, 3, false, nullptr}, PutCase{"1.2345", 11, 3, false, nullptr},
        PutCase{"-1", 11, 3, false, nullptr}, PutCase{"+1", 11, 3, false, nullptr},
        PutCase{"", 11, 3, false, nullptr}, PutCase{".", 11, 3, false, nullptr},
        PutCase{"1e3", 11, 3, false, nullptr}, PutCase{"1,5", 11, 3, false, nullptr},
        PutCase{" 1", 11, 3, false, nullptr}, PutCase{"1 ", 11, 3, false, nullptr},
        PutCase{"1.2.3", 11, 3, false, nullptr},
        // signed digits 11.3, LOCOCCUP's quantity
        PutCase{"-3", 11, 3, true, "0000000300p"}, PutCase{"+3", 11, 3, true, "00000003000"},
        PutCase{"-1250.509", 11, 3, true, "0000125050y"},
        PutCase{"-0.000", 11, 3, true, "00000000000"},
        PutCase{"-99999999.999", 11, 3, true, "9999999999y"}, PutCase{"--3", 11, 3, true, nullptr},
        PutCase{"-", 11, 3, true, nullptr}, PutCase{"-1.2345", 11, 3, true, nullptr},
        PutCase{"-123456789", 11, 3, true, nullptr},
        // digits 10.0, the order number; digits 5.0, counts; a field of decimals only
        PutCase{"12", 10, 0, false, "0000000012"}, PutCase{"1.0", 10, 0, false, "0000000001"},
        PutCase{"1.5", 10, 0, false, nullptr}, PutCase{"12345678901", 10, 0, false, nullptr},
        PutCase{"99999", 5, 0, false, "99999"}, PutCase{"100000", 5, 0, false, nullptr},
        PutCase{".5", 3, 3, false, "500"}, PutCase{"1", 3, 3, false, nullptr},
        PutCase{"1", 2, 3, false, nullptr}));

struct GetCase {
  const char* field;
  std::size_t decimals;
  bool is_signed;
  const char* text;
};

std::ostream& operator<<(std::ostream& o, const GetCase& c) { return o << '"' << c.field << '"'; }

class GetDigits : public ::testing::TestWithParam<GetCase> {};

TEST_P(GetDigits, GivesEveryDecimalOfTheField) {
  const GetCase& c = GetParam();
  const std::size_t width = std::string(c.field).size();
  // Large enough for the widest case here. The call is told only the size the macro gives for the
  // actual width, so the test also fails if that size is too small for the text.
  char out[STOCKLOC_DECIMAL_TEXT_SIZE(20)];
  const int read = c.is_signed ? stockloc_get_signed_digits(c.field, width, c.decimals, out,
                                                            STOCKLOC_DECIMAL_TEXT_SIZE(width))
                               : stockloc_get_digits(c.field, width, c.decimals, out,
                                                     STOCKLOC_DECIMAL_TEXT_SIZE(width));
  ASSERT_EQ(read, 1);
  EXPECT_STREQ(out, c.text);
}

// The text keeps all the decimals and at least one integer digit, so "500" with three decimals
// reads 0.500. A final p is the digit 0 with a minus sign; an unsigned read takes the digit and
// drops the sign, giving 3.000 where the signed read gives -3.000. A negative zero loses its sign.
// Blanks and stray characters count as zero digits: "0000001x000" reads as 10.000.
INSTANTIATE_TEST_SUITE_P(Cases, GetDigits,
                         ::testing::Values(GetCase{"00001250500", 3, false, "1250.500"},
                                           GetCase{"00000000000", 3, false, "0.000"},
                                           GetCase{"99999999999", 3, false, "99999999.999"},
                                           GetCase{"0000000300p", 3, true, "-3.000"},
                                           GetCase{"0000000300p", 3, false, "3.000"},
                                           GetCase{"0000000000p", 3, true, "0.000"},
                                           GetCase{"0000001x000", 3, false, "10.000"},
                                           GetCase{"     ", 0, false, "0"},
                                           GetCase{"00042", 0, false, "42"},
                                           GetCase{"500", 3, false, "0.500"},
                                           GetCase{"50p", 3, true, "-0.500"}));

TEST(StocklocFields, RefusesAnOutBufferTooSmall) {
  char out[9] = "xxxxxxxx";
  // "1250.500" needs nine characters with its NUL.
  EXPECT_EQ(stockloc_get_digits("00001250500", 11, 3, out, 8), 0);
  // A refused call leaves the buffer as it was, without even a shortened text or a NUL at its
  // start.
  EXPECT_STREQ(out, "xxxxxxxx");
  EXPECT_EQ(stockloc_get_digits("00001250500", 11, 3, out, 9), 1);
  EXPECT_STREQ(out, "1250.500");
  // "-3.000" has six characters, so the minus sign counts towards the space needed and seven is
  // the smallest size accepted.
  EXPECT_EQ(stockloc_get_signed_digits("0000000300p", 11, 3, out, 6), 0);
  EXPECT_EQ(stockloc_get_signed_digits("0000000300p", 11, 3, out, 7), 1);
  EXPECT_STREQ(out, "-3.000");
}

// Any field, stray characters and signs included, reads back as the number the entries read
// from it, and writing that text gives the entries' own reading of the field again.
TEST(StocklocFields, ReadsEveryFieldAsTheEntriesDo) {
  // The fixed seed makes a failing round repeatable: the generator's sequence is set by the
  // standard, and the plain remainders below avoid distributions, whose results differ between
  // libraries.
  std::mt19937 random(14);
  // Zero is repeated so that leading zeros and small values come up often; the rest mixes in
  // blanks, a stray x, a minus sign and letters that can stand as signed last digits.
  const std::string alphabet = "0123456789000000 x-pqy";
  for (int round = 0; round < 5000; ++round) {
    const std::size_t width = 1 + random() % 18;
    // As the entries' fields: at most 10 integer digits and 8 decimals (NUMPARSE's 18.8).
    const std::size_t fewest = width > 10 ? width - 10 : 0;
    // Picks from fewest up to the smaller of width and 8. Width 12 allows 2 to 8 decimals, width 3
    // allows 0 to 3, and width 18 leaves only 8. As width is at most 18, fewest never exceeds 8,
    // so the subtraction cannot wrap and the divisor is at least 1.
    const std::size_t decimals = fewest + random() % (std::min<std::size_t>(width, 8) - fewest + 1);
    const bool is_signed = random() % 2 == 0;
    std::string field(width, '0');
    for (char& c : field) c = alphabet[random() % alphabet.size()];
    char out[STOCKLOC_DECIMAL_TEXT_SIZE(18)];
    const int read =
        is_signed ? stockloc_get_signed_digits(field.data(), width, decimals, out, sizeof out)
                  : stockloc_get_digits(field.data(), width, decimals, out, sizeof out);
    ASSERT_EQ(read, 1) << field;
    // The call was given the whole buffer, sized for width 18, so this checks separately that the
    // macro's size for the actual width would have held the text and its NUL.
    ASSERT_LT(std::string(out).size(), static_cast<std::size_t>(STOCKLOC_DECIMAL_TEXT_SIZE(width)));
    const Decimal value =
        field_rules::read_digits(field.data(), width, static_cast<int>(decimals), is_signed);
    ASSERT_EQ(*parse_number(out), value) << field << " read as " << out;
    std::string again(width, '#');
    ASSERT_EQ(is_signed ? stockloc_put_signed_digits(again.data(), width, decimals, out)
                        : stockloc_put_digits(again.data(), width, decimals, out),
              1)
        << out;
    // The numbers are compared, not the characters, because writing normalises the field: a blank
    // or an x that was read as zero comes back as 0, and a negative zero comes back unsigned.
    EXPECT_EQ(field_rules::read_digits(again.data(), width, static_cast<int>(decimals), is_signed),
              value)
        << field;
  }
}

}  // namespace
}  // namespace stockloc
