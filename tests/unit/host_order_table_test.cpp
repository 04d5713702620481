// The results of a list of orders: one line per order in the form asked for, the lines that
// are not order numbers shown as not checked, and the summary by code with the orders that
// did not answer "00000".
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/cli/order_table.h"
#include "host/orders/order_check.h"
#include "stockloc.h"
#include "tests/host/json_lines.h"

namespace stockloc::host {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using testing_host::csv_fields;
using testing_host::lines_of;

// Builds by hand the report of one call, so the table can be tested without a database. The
// location filter is the same in each report; only the number and the code vary. The tests also
// pass order("", "") to the table's constructor, and that report is not counted among the checked
// orders.
CallReport order(const std::string& number, const char* code) {
  CallReport report;
  report.entry = "RSVCHECK";
  report.inputs = {{"order_number", number}, {"location_filter", "R%"}};
  report.return_code = code;
  return report;
}

// The same list in every form: two orders that answer, one of them not "00000", one line that
// is not an order number, a sample order that answered another code than expected, and an
// order without reservations.
void fill(OrderTable& table) {
  // The totals the tests expect follow from these five lines: four orders and one invalid line;
  // 00000 twice (orders 1 and 16), 00490 once, 01494 once.
  table.add(order("0000000001", STOCKLOC_RC_OK));
  table.add(order("0000000002", STOCKLOC_RC_NOT_ENOUGH_STOCK));
  table.add_invalid(3, "12a", "ORDER: \"12a\" is not made of digits");
  // Answers 01494 where 01495 is expected, so this one order counts both as not 00000 and as
  // unexpected.
  table.add(order("0000000010", STOCKLOC_RC_WEIGHT), "too heavy", STOCKLOC_RC_VOLUME);
  CallReport empty = order("0000000016", STOCKLOC_RC_OK);
  // The note doesn't change the code: order 16 still counts under 00000 and stays off the lists of
  // orders that are not 00000.
  empty.notes.push_back(kNoReservations);
  table.add(empty);
}

TEST(OrderTable, TextShowsEachOrderThenTheSummaryByCode) {
  std::ostringstream out;
  // The total of 5 matches what fill adds, the invalid line included.
  OrderTable table(out, {.format = OutputFormat::text, .total = 5}, order("", ""));
  fill(table);
  table.finish();
  EXPECT_EQ(table.checked(), 4u);
  // Two orders also answered a code other than 00000, yet the invalid line decides the status.
  EXPECT_EQ(table.status(), kExitNotChecked);  // a line that is not an order
  const std::vector<std::string> text = lines_of(out.str());
  // The heading and five rows are indexed below, so a shorter output has to end the test here.
  ASSERT_GE(text.size(), 6u);
  EXPECT_THAT(text[0], HasSubstr("order"));
  EXPECT_THAT(text[1], HasSubstr("0000000001  00000  no check failed"));
  EXPECT_THAT(text[2], HasSubstr("0000000002  00490  an item's reserved quantity exceeds"));
  EXPECT_THAT(text[3], HasSubstr("12a"));
  EXPECT_THAT(text[3], HasSubstr("not checked: line 3: ORDER: \"12a\" is not made of digits"));
  EXPECT_THAT(text[4], HasSubstr("01494"));
  EXPECT_THAT(text[4], HasSubstr("-- too heavy"));
  EXPECT_THAT(text[4], HasSubstr("<< expected 01495"));
  EXPECT_THAT(text[5], HasSubstr("(the order has no reservations)"));
  // The summary starts at the first blank line. Without one, find gives npos and substr throws,
  // which fails the test.
  const std::string summary = out.str().substr(out.str().find("\n\n"));
  EXPECT_THAT(summary, HasSubstr("4 orders checked, 1 invalid line in"));
  EXPECT_THAT(summary, HasSubstr("00000  2"));
  EXPECT_THAT(summary, HasSubstr("00490  1"));
  EXPECT_THAT(summary, HasSubstr("01494  1"));
  EXPECT_THAT(summary, HasSubstr("1 order without reservations"));
  EXPECT_THAT(summary, HasSubstr("1 answered another code than expected"));
  // The newline closes the list after the second number, so neither order 16 nor the invalid line
  // can follow.
  EXPECT_THAT(summary, HasSubstr("not 00000: 0000000002 0000000010\n"));
}

TEST(OrderTable, JsonIsOneObjectALineWithTheSummaryLast) {
  std::ostringstream out;
  OrderTable table(out, {.format = OutputFormat::json}, order("", ""));
  fill(table);
  table.finish();
  const std::vector<std::string> text = lines_of(out.str());
  ASSERT_EQ(text.size(), 6u);
  std::vector<nlohmann::json> objects;
  // parse throws on a line that isn't a complete JSON value, so an object spread over several
  // lines would fail here.
  for (const std::string& line : text) objects.push_back(nlohmann::json::parse(line));
  EXPECT_EQ(objects[0]["entry"], "RSVCHECK");
  EXPECT_EQ(objects[0]["return_code"], "00000");
  EXPECT_EQ(objects[0]["ok"], true);
  EXPECT_EQ(objects[1]["ok"], false);
  EXPECT_FALSE(objects[0].contains("expected"));
  // Compares the whole object: an invalid line has no entry or return code. The outer parentheses
  // keep the macro from splitting its arguments at the commas inside the braces.
  EXPECT_EQ(objects[2],
            (nlohmann::json{
                {"line", 3}, {"input", "12a"}, {"error", "ORDER: \"12a\" is not made of digits"}}));
  EXPECT_EQ(objects[3]["expected"], "01495");
  EXPECT_EQ(objects[3]["as_expected"], false);
  EXPECT_EQ(objects[3]["note"], "too heavy");
  const nlohmann::json& summary = objects[5]["summary"];
  EXPECT_EQ(summary["orders"], 4);
  EXPECT_EQ(summary["invalid"], 1);
  EXPECT_EQ(summary["codes"], (nlohmann::json{{"00000", 2}, {"00490", 1}, {"01494", 1}}));
  EXPECT_EQ(summary["unexpected"], 1);
  EXPECT_EQ(summary["without_reservations"], 1);
  // Two plain strings in braces make a JSON array, here in the order the reports were added.
  EXPECT_EQ(summary["not_ok"], (nlohmann::json{"0000000002", "0000000010"}));
}

TEST(OrderTable, CsvHasAHeaderAndOneRowOfItsColumnsPerLine) {
  std::ostringstream out;
  OrderTable table(out, {.format = OutputFormat::csv}, order("", ""));
  // Capturing starts before fill, so anything written to standard error up to the end of finish is
  // included.
  testing::internal::CaptureStderr();
  fill(table);
  table.finish();
  const std::string err = testing::internal::GetCapturedStderr();
  const std::vector<std::string> text = lines_of(out.str());
  ASSERT_EQ(text.size(), 6u);  // the header and five rows; the summary goes to standard error
  const std::vector<std::string> header = csv_fields(text[0]);
  EXPECT_THAT(header, ElementsAre("entry", "function", "order_number", "location_filter",
                                  "return_code", "meaning", "result", "notes", "expected", "note"));
  // Rows without an expected code or a note must still have those columns, left empty; otherwise
  // the fixed indexes below would point at the wrong field.
  for (std::size_t i = 1; i < text.size(); ++i)
    EXPECT_EQ(csv_fields(text[i]).size(), header.size()) << text[i];
  EXPECT_EQ(csv_fields(text[2])[4], "00490");
  EXPECT_EQ(csv_fields(text[3])[2], "12a");  // the line as it was, in the order's column
  // Column 5 is the meaning; for an invalid line it holds the reason for the refusal.
  EXPECT_THAT(csv_fields(text[3])[5], HasSubstr("not checked: line 3"));
  EXPECT_EQ(csv_fields(text[4])[8], "01495");
  EXPECT_EQ(csv_fields(text[4])[9], "too heavy");
  EXPECT_THAT(err, HasSubstr("4 orders checked"));
  EXPECT_THAT(out.str(), Not(HasSubstr("orders checked")));
}

TEST(OrderTable, AFailListTakesTheOrdersNotOkAndQuietPrintsNothing) {
  const std::filesystem::path file =
      std::filesystem::path(testing::TempDir()) / "order_table_fail_list.txt";
  for (const bool quiet : {false, true}) {
    // Both passes use the same path; without this, the list left by the first could satisfy the
    // quiet one.
    std::filesystem::remove(file);
    std::ostringstream out;
    OrderTable table(out,
                     {.format = OutputFormat::text, .quiet = quiet, .fail_list = file.string()},
                     order("", ""));
    fill(table);
    table.finish();
    // The table is still in scope here, so the list has to be readable once finish returns, not
    // only after destruction.
    std::ifstream in(file);
    std::stringstream listed;
    listed << in.rdbuf();
    EXPECT_EQ(listed.str(), "0000000002\n0000000010\n");
    if (quiet) {
      EXPECT_EQ(out.str(), "");
    } else {
      // With a fail list, the summary gives the count and the path in place of the order numbers.
      EXPECT_THAT(out.str(), HasSubstr("not 00000: 2 orders, listed in " + file.string()));
      EXPECT_THAT(out.str(), Not(HasSubstr("not 00000: 0000000002")));
    }
  }
}

}  // namespace
}  // namespace stockloc::host
