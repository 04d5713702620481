// The host's check of a value against its field: what fits is written as the entry takes it,
// what does not is refused (exit status 2) with a message that names the option and the
// field's width; nothing is cut.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "common/numeric_text.h"
#include "host/calls/entries.h"
#include "host/calls/failure.h"
#include "host/calls/field_input.h"
#include "host/calls/fields.h"

namespace stockloc::host {
namespace {

using ::testing::HasSubstr;

// The message of the usage error `check` throws; empty when it accepts.
template <class Check>
std::string refusal(Check check) {
  try {
    check();
  } catch (const Failure& e) {
    EXPECT_EQ(e.status(), kExitUsage);
    return e.what();
  }
  return {};
}

constexpr FieldName kName{"--location", "location"};

TEST(FieldInput, TextFitsByBytesAsValidUtf8WithoutControlCharacters) {
  const struct {
    std::string value;
    std::size_t width;
    std::string refused;  // part of the message; empty: accepted
  } cases[] = {
      {"R01", 10, ""},
      {"ABCDEFGHIJ", 10, ""},
      {"ABCDEFGHIJK", 10, "11 bytes long"},
      {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", 10, ""},     // five "é": ten bytes
      {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9x", 10, "10"},  // eleven bytes
      {"R\xC3", 10, "UTF-8"},
      {"R\xFF"
       "1",
       10, "UTF-8"},
      {"R\t1", 10, "\"R\\x091\" holds a control character"},
      {std::string("R\0"
                   "1",
                   3),
       10, "\"R\\x001\" holds a control character"},
      {"", 10, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    const std::string message = refusal([&] { field_input::check_text(kName, c.value, c.width); });
    if (c.refused.empty()) {
      EXPECT_EQ(message, "");
    } else {
      EXPECT_THAT(message, HasSubstr("--location"));
      EXPECT_THAT(message, HasSubstr(c.refused));
    }
  }
}

TEST(FieldInput, WholeNumbersAreOneToWidthDigits) {
  for (const char* good : {"1", "0000000001", "9999999999"})
    EXPECT_EQ(refusal([&] {
                field_input::check_whole({"ORDER", "order_number"}, good, 10);
              }),
              "")
        << good;
  for (const char* bad : {"", "12345678901", "-1", "+1", "1.0", "1 ", " 1", "1e3", "x"}) {
    const std::string message = refusal([&] {
      field_input::check_whole({"ORDER", "order_number"}, bad, 10);
    });
    EXPECT_THAT(message, HasSubstr("ORDER")) << bad;
    EXPECT_THAT(message, HasSubstr("10")) << bad;
  }
}

TEST(FieldInput, DecimalsHoldTheIntegerDigitsAndDecimalsOfTheirField) {
  // digits 11.3: at most 8 integer digits and 3 decimals.
  const struct {
    const char* value;
    bool is_signed;
    const char* accepted;  // the value as the field holds it; nullptr: refused
  } cases[] = {
      {"1250.5", false, "1250.5"},
      {"0", false, "0"},
      {"99999999.999", false, "99999999.999"},
      {"0000000099999999.999", false, "99999999.999"},  // leading zeros take no room
      {"1.2340000", false, "1.234"},                    // nor trailing zeros of the fraction
      {"123456789", false, nullptr},
      {"1.2345", false, nullptr},
      {"-1", false, nullptr},
      {"-1", true, "-1"},
      {"+2.5", true, "2.5"},
      {"", false, nullptr},
      {"-", true, nullptr},
      {"1,5", false, nullptr},
      {"1e3", false, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    Decimal value;
    const std::string message = refusal([&] {
      value = field_input::parse_decimal({"--weight", "weight"}, c.value, 11, 3, c.is_signed);
    });
    if (c.accepted) {
      EXPECT_EQ(message, "");
      EXPECT_EQ(value, parse_number(c.accepted).value());
    } else {
      EXPECT_THAT(message, HasSubstr("--weight"));
    }
  }
}

TEST(FieldInput, ChoicesAreOneCharacterOfTheirSet) {
  EXPECT_EQ(refusal([] { field_input::check_choice(kName, "3", "0123456", "a class"); }), "");
  for (const char* bad : {"7", "", "33", "a"})
    EXPECT_THAT(refusal([&] { field_input::check_choice(kName, bad, "0123456", "a class"); }),
                HasSubstr("a class"))
        << bad;
}

// Through a record of an entry's table: the value is written at the field's width (text
// padded, digits right-aligned), and a refusal leaves the field as it was.
TEST(FieldInput, ARecordHoldsEachValueAtItsFieldsWidth) {
  FieldRecord record(kStkavailEntry.fields);
  record.set("location", "R01", "--location");
  record.set("item_code", "PECA-A", "--item-code");
  EXPECT_EQ(record.value("location"), "R01       ");
  EXPECT_EQ(record.value("item_code"), "PECA-A          ");
  EXPECT_TRUE(record.given("location"));
  EXPECT_FALSE(record.given("lot"));
  EXPECT_THAT(refusal([&] { record.set("location", "ABCDEFGHIJK", "--location"); }),
              HasSubstr("--location"));
  EXPECT_EQ(record.value("location"), "R01       ");

  FieldRecord order(kRsvcheckEntry.fields);
  order.set("order_number", "42", "ORDER");
  EXPECT_EQ(order.value("order_number"), "0000000042");
}

}  // namespace
}  // namespace stockloc::host
