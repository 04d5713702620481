// stockloc on the embedded sample database, run as a user would: each command, the JSON it
// prints, its exit statuses, bad options, lists of orders, the trace.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "stockloc.h"

#include "db/loader.h"
#include "tests/host/explain_cases.h"
#include "tests/host/host_fixture.h"
#include "tests/host/json_lines.h"

namespace stockloc::testing_host {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

// The text run comes first and must create sample.sqlite in the test's home; the JSON run then
// answers from the same home. The expected codes come from db::sample_orders(), so the loop
// follows that table when sample orders are added or changed. Status 0 goes together with an
// unexpected count of 0 in the summary.
TEST_F(HostTest, SampleRunAnswersEveryOrderWithItsCode) {
  const RunResult text = stockloc({"check-order", "--sample"});
  ASSERT_EQ(text.status, 0) << text.out << text.err;
  EXPECT_TRUE(fs::exists(home() / "sample.sqlite"));

  const RunResult json = stockloc({"check-order", "--sample", "--json"});
  ASSERT_EQ(json.status, 0) << json.err;
  const std::vector<Json> lines = parse_json_lines(json.out);
  const std::vector<db::SampleOrder> orders = db::sample_orders();
  // The JSON output has one line per order in the table's order, then one summary line. The size
  // is asserted because the loop indexes lines by the position of the order.
  ASSERT_EQ(lines.size(), orders.size() + 1);
  for (std::size_t i = 0; i < orders.size(); ++i) {
    EXPECT_EQ(lines[i]["entry"], "RSVCHECK");
    EXPECT_EQ(lines[i]["inputs"]["order_number"], orders[i].order_number);
    EXPECT_EQ(lines[i]["return_code"], orders[i].expected_code) << orders[i].description;
    // as_expected compares the answer with the sample's own expected code, so it is true for an
    // order that is meant to be refused as well.
    EXPECT_TRUE(lines[i]["as_expected"]);
    EXPECT_FALSE(lines[i]["meaning"].get<std::string>().empty());
    // The text run shows the same code on the order's line.
    EXPECT_THAT(text.out, HasSubstr(orders[i].order_number + "  " + orders[i].expected_code));
  }
  EXPECT_EQ(lines.back()["summary"]["orders"], orders.size());
  EXPECT_EQ(lines.back()["summary"]["unexpected"], 0);
}

// One call and what it must answer. The first element of args is the positional argument, an order
// number for check-order or a function code for occupancy; the tests use it in their failure
// messages and the order test also compares it with the reported input.
struct OrderCase {
  std::vector<std::string> args;
  std::string code;
  int status;
  // The default lets the rows of both tables leave the member out; it is set to false just for the
  // two orders that must carry the note.
  bool reservations = true;  // false: the report notes that the order has none
};

// Code 00000 ends with status 0 and the refusals in this table with status 1. Order 14 shows that
// the filters change the answer: it is refused with the filter EXP-01 and for the restricted
// employee MAT-A, but passes with the pattern EXP%. Both ways of giving an option value,
// --name=value and --name value, are used on purpose.
TEST_F(HostTest, CheckOrderGivesTheCodeAndItsExitStatus) {
  const OrderCase cases[] = {
      {{"1"}, "00000", 0},
      {{"2"}, "00490", 1},
      {{"0000000003"}, "01097", 1},
      {{"14", "--access-flag", "S", "--employee-registration", "MAT-A"}, "00490", 1},
      {{"14", "--location-filter=EXP-01"}, "00490", 1},
      {{"14", "--location-filter", "EXP%"}, "00000", 0},
      {{"2", "--unit", "OESTE"}, "00000", 0, false},  // no reservations in 01/OESTE
      {{"99999"}, "00000", 0, false},                 // no such order
  };
  for (const OrderCase& c : cases) {
    std::vector<std::string> args = {"check-order", "--json"};
    // The case's arguments go after --json, so the order number is found even when an option
    // stands before it.
    args.insert(args.end(), c.args.begin(), c.args.end());
    const RunResult r = stockloc(args);
    ASSERT_EQ(r.status, c.status) << c.args.front() << r.err;
    const Json report = parse_json(r.out);
    EXPECT_EQ(report["entry"], "RSVCHECK");
    EXPECT_EQ(report["return_code"], c.code) << c.args.front();
    // An order without reservations passes too: ok is true and the code is 00000, and the note is
    // what tells it apart from an order that was checked item by item.
    EXPECT_EQ(report["ok"], c.code == "00000");
    EXPECT_TRUE(report["result"].is_number_integer());
    // The JSON report keeps the number as typed, "1" or "0000000003", while the text report pads
    // it to ten digits, as in "RSVCHECK order 0000000002".
    EXPECT_EQ(report["inputs"]["order_number"], c.args.front());  // as entered
    EXPECT_EQ(report["inputs"]["db_kind"], "SQLITE");
    EXPECT_TRUE(report["outputs"].empty());
    // The notes key is left out when there is nothing to note, rather than written as an empty
    // list, so its presence is compared with the case.
    EXPECT_EQ(report.contains("notes"), !c.reservations) << c.args.front();
    if (!c.reservations) {
      EXPECT_EQ(report["notes"][0], "the order has no reservations");
    }
  }
  const RunResult text = stockloc({"check-order", "99999"});
  EXPECT_EQ(text.status, 0);
  EXPECT_THAT(text.out, HasSubstr("note: the order has no reservations"));
}

// The explanation is checked in three ways: the shared cases of explain_cases.h, the exact wording
// of chosen orders in text, and the structure of order 9 in JSON. The lambda lets expect_marks run
// its cases through this fixture's stockloc, with the fixture's home and environment.
TEST_F(HostTest, ExplainShowsWhatDecidedTheAnswer) {
  expect_marks([&](std::vector<std::string> args, RunOptions options) {
    return stockloc(std::move(args), std::move(options));
  });
  // The figures that decided, as the entries gave them. Order 2: 20 reserved, 5 available.
  const RunResult text = stockloc({"check-order", "2", "--explain"});
  // The mark "<<<" followed by a code stands on the line of the check that decided the answer;
  // here 20.000 reserved is more than 5.000 available, which gives 00490.
  EXPECT_THAT(text.out, HasSubstr("item PECA-D: reserved 20.000, available 5.000   <<< 00490"));
  // Order 10: R06, stored 30 plus reserved above its maximum.
  EXPECT_THAT(stockloc({"check-order", "10", "--explain"}).out, HasSubstr("<<< 01494 weight"));
  // Order 6: two new lots of one new item at the single-use U01.
  const RunResult single_use = stockloc({"check-order", "6", "--explain"});
  EXPECT_THAT(single_use.out, HasSubstr("<<< 01501 single-use"));
  EXPECT_THAT(single_use.out,
              HasSubstr("new lots: 2 (PECA-A L1, PECA-A L2); STKAVAIL 6 PECA-A: 00340"));
  // Order 7: LOCOCCUP "F" finds stock at the single-use U02.
  const RunResult holds_stock = stockloc({"check-order", "7", "--explain"});
  EXPECT_THAT(holds_stock.out, HasSubstr("new lots: 1 (PECA-A L1); STKAVAIL 6 PECA-A: 00340"));
  EXPECT_THAT(holds_stock.out, HasSubstr("LOCOCCUP F PECA-A quantity 1: 00339"));
  // Order 8: a new item where two are stored and two at most may be.
  const RunResult items = stockloc({"check-order", "8", "--explain"});
  EXPECT_THAT(items.out, HasSubstr("items S max 2, lots S no maximum"));
  EXPECT_THAT(items.out, HasSubstr("LOCOCCUP I quantity 1: 01498"));
  // Order 9: a new lot of PECA-A, which has stock at R05 already (two lots at most).
  const Json lots = parse_json(stockloc({"check-order", "9", "--explain", "--json"}).out);
  // r05 refers into lots, so lots has to stay alive while the checks below read it; a reference
  // into a temporary parse result would dangle.
  const Json& r05 = lots["explain"]["locations"][0];
  EXPECT_EQ(r05["max_lots"], 2);
  // An absent maximum is null in JSON, which a reader cannot mistake for a limit of zero.
  EXPECT_EQ(r05["max_items"], nullptr);
  EXPECT_EQ(r05["new_lots"][0]["item"], "PECA-A");
  EXPECT_EQ(r05["stkavail"][0]["return_code"], "00000");
  // Function E is asked with the one new lot as its quantity. Two lots are the maximum at R05 and
  // occupancy 5 counts two of PECA-A there, so 2 + 1 = 3 exceeds 2 and the answer is 01500.
  EXPECT_EQ(r05["lococcup_checks"][0]["function"], "E");
  EXPECT_EQ(r05["lococcup_checks"][0]["quantity"], 1);
  EXPECT_EQ(r05["lococcup_checks"][0]["return_code"], "01500");
  // The outside programs' refusals, with their answers: AUXPROGA's of an item (its code
  // stands) and of a location ("01493"), AUXPROGB's of an item at a location, AUXPROGC's.
  const std::vector<std::string> shown = {
      "AUXPROGA answers 07001   <<< 07001 AUXPROGA refused the item",
      "AUXPROGA answers 07002   <<< 01493 auxproga",
      "AUXPROGB answers 07003 for PECA-B   <<< 07003 auxprogb",
      "AUXPROGC answers 07004   <<< 07004 auxprogc",
  };
  // text_shown moves on just for the cases that have a refusal, since the others are skipped
  // before the increment. The strings in shown must therefore stand in the order of the refusing
  // cases in explain_cases(), and a new refusing case needs its string at the same place.
  auto text_shown = shown.begin();
  for (const ExplainCase& c : explain_cases()) {
    if (c.refused.empty()) continue;
    std::vector<std::string> args = {"check-order", c.order, "--explain"};
    RunOptions options;
    // args and options are fresh for every case and are handed to refuse_as_told before the run,
    // so one case's refusal does not carry over into the next.
    refuse_as_told(c, args, options);
    EXPECT_THAT(stockloc(args, options).out, HasSubstr(*text_shown++));
  }
  const Json none = parse_json(stockloc({"check-order", "99999", "--explain", "--json"}).out);
  // An order with nothing to explain still has an explain object, with an empty list of items
  // rather than null, so a reader can loop over it without a special case.
  EXPECT_EQ(none["explain"]["items"], Json::array());
  EXPECT_EQ(none["notes"][0], "the order has no reservations");
  EXPECT_THAT(stockloc({"check-order", "99999", "--explain"}).out,
              HasSubstr("RSVCHECK read 0 items and 0 locations, and made 0 calls: the order has "
                        "no reservations"));
  EXPECT_THAT(stockloc({"check-order", "--sample", "--explain"}).err,
              HasSubstr("--explain goes with one order number"));
}

// The exit status is asserted first, with standard error as the message, so a run that failed to
// reach the database is not reported as a mere difference in wording.
TEST_F(HostTest, TextReportShowsCodeMeaningAndResult) {
  const RunResult r = stockloc({"check-order", "2"});
  ASSERT_EQ(r.status, 1) << r.err;
  EXPECT_THAT(r.out, HasSubstr("RSVCHECK order 0000000002"));
  EXPECT_THAT(r.out,
              HasSubstr("00490  an item's reserved quantity exceeds its available quantity"));
  EXPECT_THAT(r.out, HasSubstr("result"));
}

// One call of stock or occupancy and one field of its outputs. The same call stands in the table
// twice when two of its fields matter, as with entry_date and quantity of stock function 2.
struct OutputCase {
  std::vector<std::string> args;
  std::string code;
  std::string output;  // the output field checked
  // An empty value also makes the test skip the text run, as there is no decimal to look for.
  std::string value;   // its JSON text (a number's literal, a string's value, "" for null)
};

// Each call is made with --json to check type and value, then again as text to check how the value
// is written. The two are needed because a JSON number read as a double no longer shows its
// trailing zeros: 8.000 and 8 compare equal, while the text must show "8.000".
TEST_F(HostTest, StockAndOccupancyDecodeTheirOutputs) {
  const OutputCase cases[] = {
      {{"stock", "2", "--item-code", "PECA-A", "--location", "R01", "--lot", "L1"},
       "00000",
       "entry_date",
       "2024-01-15"},
      {{"stock", "2", "--item-code", "PECA-A", "--location", "R01", "--lot", "L1"},
       "00000",
       "quantity",
       "8.000"},
      {{"stock", "2", "--item-code", "PECA-A", "--location", "R01", "--lot", "L9"},
       "00340",
       "entry_date",
       ""},
      {{"stock", "3", "--item-code", "PECA-A", "--location-class", "4"},
       "00000",
       "quantity",
       "1540.000"},
      {{"stock", "3", "--item-code", "PECA-F", "--location-class", "4", "--access-flag", "S",
        "--employee-registration", "MAT-A"},
       "00000",
       "quantity",
       "30.000"},
      {{"stock", "5", "--group-code", "CM-200", "--location-class", "4"},
       "00000",
       "quantity",
       "1005.000"},
      {{"occupancy", "1", "--location", "R06"}, "00000", "weight", "30.000"},
      {{"occupancy", "3", "--location", "R04"}, "00000", "items", "2"},
      {{"occupancy", "5", "--location", "R05", "--item-code", "PECA-A"}, "00000", "lots", "2"},
  };
  for (const OutputCase& c : cases) {
    std::vector<std::string> args = c.args;
    args.push_back("--json");
    const RunResult r = stockloc(args);
    // A code other than 00000 is an answer, not a failure of the run: the lot L9 that is not found
    // gives 00340, status 1 and a report whose entry_date is null.
    ASSERT_EQ(r.status, c.code == "00000" ? 0 : 1) << c.args[0] << " " << c.args[1] << r.err;
    const Json report = parse_json(r.out);
    EXPECT_EQ(report["function"], c.args[1]);
    EXPECT_EQ(report["return_code"], c.code);
    // The branch below is chosen by the type found in the report: a null is expected when the case
    // has no value, strings such as dates are compared as they are, and anything else is read as a
    // number.
    const Json& value = report["outputs"][c.output];
    if (c.value.empty()) {
      EXPECT_TRUE(value.is_null());
    } else if (value.is_string()) {
      EXPECT_EQ(value, c.value) << c.args[0] << " " << c.args[1] << " " << c.output;
    } else {  // a number: exactly the decimal
      // Exact equality of doubles is right here: the report's literal and the case's text name the
      // same decimal, and both are converted to the nearest double without any arithmetic in
      // between.
      EXPECT_EQ(value.get<double>(), std::stod(c.value))
          << c.args[0] << " " << c.args[1] << " " << c.output;
    }
    // The same call in text shows the decimal with its field's decimals.
    args.pop_back();
    if (!c.value.empty()) {
      EXPECT_THAT(stockloc(args).out, HasSubstr(c.value)) << c.args[0] << " " << c.args[1];
    }
  }
}

// These functions judge a planned placement rather than return a figure, so the code and the exit
// status are all that is compared. For function I, location R04 already holds two items, and one
// more against a maximum of two gives 2 + 1 = 3 > 2, hence 01498. Function C passes with the same
// maximum, for PECA-B and with no quantity given.
TEST_F(HostTest, ChecksOfLococcupAnswerWithTheirCodes) {
  const OrderCase cases[] = {
      // 50 x 1.5 placed + 30 stored > 100
      {{"B", "--location", "R06", "--item-code", "PECA-A", "--quantity", "50", "--weight", "100"},
       "01494",
       1},
      // 46.666 x 1.5 + 30 = 99.999: fits; the sign of the quantity does not count
      {{"B", "--location", "R06", "--item-code", "PECA-A", "--quantity", "-46.666", "--weight",
        "100"},
       "00000",
       0},
      {{"G", "--location", "R04", "--item-code", "PECA-B"}, "01497", 1},
      {{"F", "--location", "R04"}, "00339", 1},
      {{"I", "--location", "R04", "--quantity", "1", "--items", "2"}, "01498", 1},
      {{"C", "--location", "R04", "--item-code", "PECA-B", "--items", "2"}, "00000", 0},
  };
  for (const OrderCase& c : cases) {
    std::vector<std::string> args = {"occupancy", "--json"};
    // After the insertion the function code follows "occupancy --json" as the positional argument,
    // with the case's options behind it.
    args.insert(args.end(), c.args.begin(), c.args.end());
    const RunResult r = stockloc(args);
    EXPECT_EQ(r.status, c.status) << c.args.front() << r.err;
    EXPECT_EQ(parse_json(r.out)["return_code"], c.code) << c.args.front();
  }
}

// One command line that must be refused. The message is compared as a substring, so a case can pin
// down just the part that names the option, the value or the limit.
struct BadCase {
  std::vector<std::string> args;
  std::string message;  // a part of the message on standard error
};

// The cases cover the length and form of each kind of field, options that exclude or need one
// another, and function codes with their required options. All must end with status 2, which keeps
// a mistake on the command line apart from a refused order (1) and an unreachable database (3).
TEST_F(HostTest, BadOptionsAreRefusedBeforeAnyCall) {
  const fs::path folder = home() / "a-folder";
  // The folder has to exist before the runs, because one case passes it as --orders and expects to
  // be told that it is a folder, not that it cannot be found.
  fs::create_directories(folder);
  const BadCase cases[] = {
      {{"check-order", "12345678901"},
       "ORDER: \"12345678901\" has 11 digits; order_number is digits 10"},
      {{"check-order", "12a"}, "order_number is digits 10"},
      {{"check-order", "-5"}, "unknown option \"-5\""},
      {{"check-order", "1", "--location-filter", "ABCDEFGHIJK"},
       "--location-filter: \"ABCDEFGHIJK\" is 11 bytes long; location_filter is text 10"},
      {{"check-order", "1", "--access-flag", "s"}, "--access-flag: \"s\" is not a flag"},
      {{"check-order", "1", "--location-submit-flag", "YES"}, "--location-submit-flag"},
      {{"check-order", "1", "--user-context", "123456789"}, "user_context is text 8"},
      {{"check-order", "1", "--employee-registration", "1234567890123456"},
       "employee_registration is text 15"},
      {{"check-order", "1", "--company", "001"}, "company is text 2"},
      {{"check-order", "1", "--unit", "NORTE-LESTE"}, "unit is text 8"},
      {{"check-order", "1", "--db-kind", "SQLSERVER-2019-X"}, "db_kind is text 15"},
      {{"check-order", "1", "2"}, "one order number"},
      {{"check-order"}, "exactly one of"},
      {{"check-order", "--sample", "--access-flag", "S"}, "does not go with it"},
      {{"check-order", "1", "--orders", "-"}, "exactly one of"},
      {{"check-order", "1", "--bogus"}, "unknown option --bogus"},
      {{"check-order", "1", "--access-flag"}, "--access-flag needs a value"},
      {{"check-order", "1", "--json=yes"}, "--json takes no value"},
      {{"check-order", "1", "--unit", "A", "--unit", "B"}, "more than once"},
      {{"check-order", "1", "--connect", "x", "--dsn", "y"}, "exclude each other"},
      {{"check-order", "1", "--json", "--csv"}, "--json and --csv exclude each other"},
      {{"check-order", "1", "--fail-list", "x"}, "--fail-list goes with a list"},
      {{"check-order", "1", "--reconnect-for", "5"}, "--reconnect-for goes with a list"},
      {{"check-order", "--sample", "--reconnect-for", "-1"}, "--reconnect-for"},
      {{"check-order", "1", "--after", "0/1'; DROP"}, "is neither a PostgreSQL LSN"},
      {{"check-order", "--orders", "/nonexistent/list"},
       "--orders: cannot read /nonexistent/list: No such file or directory"},
      {{"check-order", "--orders", folder.string()}, "is a folder, not a list of orders"},
      {{"occupancy", "1"}, "occupancy 1 needs --location"},
      {{"occupancy", "B", "--location", "R01"}, "occupancy B needs --item-code and --quantity"},
      {{"occupancy", "Z", "--location", "R01"}, "not a function of LOCOCCUP"},
      {{"occupancy", "a", "--location", "R01"}, "not a function of LOCOCCUP"},
      {{"occupancy"}, "occupancy takes a function code"},
      {{"occupancy", "B", "--location", "R01", "--quantity", "1.2345"},
       "--quantity: \"1.2345\" has 4 decimals; quantity is signed digits 11.3"},
      {{"occupancy", "B", "--location", "R01", "--quantity", "123456789"}, "has 9 integer digits"},
      {{"occupancy", "B", "--location", "R01", "--quantity", "1,5"}, "is not a number"},
      {{"occupancy", "B", "--location", "R01", "--weight", "-3"}, "weight is digits 11.3"},
      {{"occupancy", "A", "--location", "R01", "--items", "123456"}, "items is digits 5"},
      {{"occupancy", "A", "--location", "R01", "--lots", "x"}, "lots is digits 5"},
      {{"occupancy", "A", "--location", "R01", "--unique-flag", "Y"}, "--unique-flag"},
      {{"occupancy", "A", "--location", "R01", "--mixed-items-flag", "n"}, "--mixed-items-flag"},
      {{"occupancy", "A", "--location", "R01", "--mixed-lots-flag", ""}, "--mixed-lots-flag"},
      {{"occupancy", "A", "--location", "R01", "--item-code", "ABCDEFGHIJKLMNOPQ"},
       "item_code is text 16"},
      {{"occupancy", "A", "--location", "R01", "--lot", "ABCDEFGHIJKLMNOP"}, "lot is text 15"},
      {{"stock", "7"}, "not a function of STKAVAIL"},
      {{"stock", "1"}, "stock 1 needs --item-code and --location"},
      {{"stock", "2", "--item-code", "PECA-A"}, "stock 2 needs --location and --lot"},
      {{"stock", "4"}, "stock 4 needs --group-code"},
      {{"stock", "3", "--item-code", "A", "--location-class", "8"}, "not a location class"},
      {{"stock", "4", "--group-code", "ABCDEFGHIJK"}, "group_code is text 10"},
      {{"stock", "1", "--item-code", "A", "--location", "ABCDEFGHIJK"}, "location is text 10"},
      {{"stock", "3", "--item-code", "A", "--access-flag", "X"}, "--access-flag"},
      {{"stock", "3", "--item-code", "PECA-\xff"}, "--item-code: \"PECA-\xff\" is not valid UTF-8"},
      {{"stock", "3", "--item-code", "\xc0\xaf"}, "is not valid UTF-8"},  // an overlong "/"
      {{"db", "drop"}, "stockloc db init"},
      {{"frobnicate"}, "unknown command"},
  };
  for (const BadCase& c : cases) {
    // Every case uses the same trace path, and the file must still be missing after each run. If
    // one case did open a connection, the file it left would make the later cases fail as well, so
    // the first failure is the one to look at.
    const fs::path trace = home() / "trace.log";
    // The trace option stands before the command word, so these runs also rely on options being
    // accepted there.
    std::vector<std::string> args = {"--trace", trace.string()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const RunResult r = stockloc(args);
    EXPECT_EQ(r.status, 2) << c.args.front() << " " << c.message;
    EXPECT_THAT(r.err, HasSubstr(c.message));
    // The message names the help of the command it came from.
    const std::string help = c.args.front() == "frobnicate"
                                 ? "stockloc --help"
                                 : "stockloc " + c.args.front() + " --help";
    // The word "frobnicate" is not a command and has no help of its own, so its message points to
    // the general help; the other messages name the command that was typed, even when it was typed
    // without arguments.
    EXPECT_THAT(r.err, HasSubstr("(" + help + " shows the usage)")) << c.message;
    // Messages belong on standard error alone, so a program that reads the results from standard
    // output gets nothing to parse from a refused command.
    EXPECT_EQ(r.out, "");
    // No call: no connection was opened, so neither a trace nor the embedded database.
    EXPECT_FALSE(fs::exists(trace)) << c.message;
    EXPECT_FALSE(fs::exists(home() / "sample.sqlite")) << c.message;
  }
}

// Status 3 means that no check could start: the driver or data source is not found, the suite root
// holds no programs, or one program the command needs is missing. In each case the message must
// name what was not found, so the user knows which setting to correct.
TEST_F(HostTest, UnreachableDatabaseOrSuiteEndsWithStatus3) {
  const RunResult driver = stockloc({"check-order", "1", "--connect", "Driver=NoSuchDriver"});
  EXPECT_EQ(driver.status, 3);
  EXPECT_THAT(driver.err, HasSubstr("NoSuchDriver"));

  const RunResult dsn =
      stockloc({"stock", "1", "--item-code", "A", "--location", "B", "--dsn", "stockloc-no-dsn"});
  EXPECT_EQ(dsn.status, 3);
  EXPECT_THAT(dsn.err, HasSubstr("Data source name not found"));

  // The test's home exists but has no PGMS folder, so this tells a wrong suite root apart from a
  // path that does not exist.
  const RunResult no_tree = stockloc({"check-order", "1", "--suite-root", home().string()});
  EXPECT_EQ(no_tree.status, 3);
  EXPECT_THAT(no_tree.err, HasSubstr("no PGMS folder"));

  // A tree without STKAVAIL: RSVCHECK would call it, so the host refuses before the call.
  const fs::path tree = home() / "tree";
  fs::create_directories(tree / "PGMS" / "STK");
  const fs::path built(STOCKLOC_SUITE_ROOT);
  // The links point to the built programs, so the partial tree runs the same binaries as the other
  // tests. Every program but STKAVAIL has to be linked; if another were left out, the refusal
  // could name that one instead.
  for (const char* name : {"SQLNOTE.so", "NUMPARSE.so"})
    fs::create_symlink(built / "PGMS" / name, tree / "PGMS" / name);
  for (const char* name :
       {"RSVCHECK.so", "LOCOCCUP.so", "AUXPROGA.so", "AUXPROGB.so", "AUXPROGC.so"})
    fs::create_symlink(built / "PGMS" / "STK" / name, tree / "PGMS" / "STK" / name);
  const RunResult partial = stockloc({"check-order", "1", "--suite-root", tree.string()});
  EXPECT_EQ(partial.status, 3);
  EXPECT_THAT(partial.err, HasSubstr("cannot load " + (tree / "PGMS/STK/STKAVAIL.so").string()));
  EXPECT_EQ(partial.out, "");
  // LOCOCCUP itself is there.
  EXPECT_EQ(stockloc({"occupancy", "2", "--suite-root", tree.string()}).status, 0);
}

// The same list is run as text and as JSON, then a clean list is read from a file. An invalid line
// outweighs a refused order in the exit status: this list has both and ends with 4, while the
// clean list with one refused order ends with 1.
TEST_F(HostTest, ListOfGoodAndBadOrders) {
  const std::string list = "1\n2\n\n# a comment\nabc\n  13  \n12345678901\n";
  const RunResult text = stockloc({"check-order", "--orders", "-"}, with_input(list));
  EXPECT_EQ(text.status, 4) << text.err;  // lines that are not orders
  EXPECT_THAT(text.out, HasSubstr("0000000001  00000"));
  EXPECT_THAT(text.out, HasSubstr("0000000002  00490"));
  EXPECT_THAT(text.out, HasSubstr("0000000013  00000"));
  EXPECT_THAT(text.out, HasSubstr("not checked: line 5: order: \"abc\" is not made of digits"));
  EXPECT_THAT(text.out, HasSubstr("3 orders checked, 2 invalid lines in "));
  EXPECT_THAT(text.out, HasSubstr("orders/s)"));
  // The line break right after the number shows that order 2 is the sole order listed; a second
  // one would stand before it.
  EXPECT_THAT(text.out, HasSubstr("not 00000: 0000000002\n"));

  const RunResult json = stockloc({"check-order", "--orders", "-", "--json"}, with_input(list));
  EXPECT_EQ(json.status, 4);
  const std::vector<Json> lines = parse_json_lines(json.out);
  // Three orders, two invalid lines and the summary make six; the blank line and the comment
  // produce no output.
  ASSERT_EQ(lines.size(), 6u);
  // A list line has the shape of a single call's report.
  const Json single = parse_json(stockloc({"check-order", "2", "--json"}).out);
  // The whole objects are compared, so a field added to the single report but not to the list's
  // lines, or the other way round, fails here.
  EXPECT_EQ(lines[1], single);
  EXPECT_EQ(lines[0]["return_code"], "00000");
  EXPECT_EQ(lines[2]["line"], 5);
  EXPECT_EQ(lines[2]["input"], "abc");
  EXPECT_EQ(lines[3]["inputs"]["order_number"], "13");
  EXPECT_EQ(lines[4]["input"], "12345678901");
  const Json& summary = lines[5]["summary"];
  EXPECT_EQ(summary["orders"], 3);
  EXPECT_EQ(summary["invalid"], 2);
  EXPECT_EQ(summary["codes"]["00000"], 2);
  EXPECT_EQ(summary["codes"]["00490"], 1);
  // The summary writes the number padded to ten digits, unlike the inputs of the report, which
  // keep it as entered.
  EXPECT_EQ(summary["not_ok"], Json::array({"0000000002"}));
  EXPECT_TRUE(summary["seconds"].is_number());

  // From a file, every order passing: exit status 0; the request options apply to each.
  const fs::path file = home() / "orders.txt";
  // The stream is a temporary that is closed at the end of this statement, so the content is on
  // disk before stockloc reads the file. The same holds for the other files written this way in
  // these tests.
  std::ofstream(file) << "14\n1\n";
  EXPECT_EQ(stockloc({"check-order", "--orders", file.string()}).status, 0);
  const fs::path failed = home() / "failed.txt";
  const RunResult restricted =
      stockloc({"check-order", "--orders", file.string(), "--json", "--access-flag", "S",
                "--employee-registration", "MAT-A", "--fail-list", failed.string()});
  // Restricted to employee MAT-A, order 14 is refused with 00490 while order 1 still passes, so
  // the list that ended with 0 above now ends with 1.
  EXPECT_EQ(restricted.status, 1);
  EXPECT_EQ(parse_json_lines(restricted.out)[0]["return_code"], "00490");
  std::ifstream in(failed);
  // The fail list holds just the refused order, in ten digits and one per line.
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "0000000014\n");
}

// The rows are split with csv_fields rather than at commas, because a quoted field may hold a
// comma itself. The fields are looked up by column name, except for the order number, whose place
// at index 2 is part of what is checked.
TEST_F(HostTest, CsvHasAHeaderAndOneRowPerResult) {
  const std::vector<std::string> single = lines_of(stockloc({"check-order", "2", "--csv"}).out);
  ASSERT_EQ(single.size(), 2u);
  const std::vector<std::string> header = csv_fields(single[0]);
  const std::vector<std::string> row = csv_fields(single[1]);
  ASSERT_EQ(header.size(), row.size());
  EXPECT_EQ(header[2], "order_number");
  EXPECT_EQ(row[2], "2");
  // A name that is not in the header gives header.size(), which equals row.size() after the
  // assertion above; row.at then throws instead of returning some other field.
  const auto column = [&](const std::string& name) {
    return static_cast<std::size_t>(std::find(header.begin(), header.end(), name) - header.begin());
  };
  EXPECT_EQ(row.at(column("return_code")), "00490");
  // The meaning holds a comma and an apostrophe: quoted, read back whole.
  EXPECT_EQ(row.at(column("meaning")),
            "an item's reserved quantity exceeds its available quantity");

  const std::vector<std::string> stock = lines_of(
      stockloc({"stock", "3", "--item-code", "PECA-A", "--location-class", "4", "--csv"}).out);
  ASSERT_EQ(stock.size(), 2u);
  const std::vector<std::string> stock_header = csv_fields(stock[0]);
  const std::vector<std::string> stock_row = csv_fields(stock[1]);
  const auto quantity = std::find(stock_header.begin(), stock_header.end(), "quantity");
  ASSERT_NE(quantity, stock_header.end());
  // CSV keeps the three decimals of the field, as the text report does.
  EXPECT_EQ(stock_row.at(static_cast<std::size_t>(quantity - stock_header.begin())), "1540.000");

  // A list: the same columns on every row, a line that is not an order included; the summary
  // goes to standard error.
  const RunResult list =
      stockloc({"check-order", "--orders", "-", "--csv"}, with_input("1\nx,y\n2\n"));
  const std::vector<std::string> rows = lines_of(list.out);
  // The header and one row for each of the three input lines make four; a summary written to
  // standard output by mistake would be a fifth.
  ASSERT_EQ(rows.size(), 4u);
  for (const std::string& line : rows)
    EXPECT_EQ(csv_fields(line).size(), csv_fields(rows[0]).size()) << line;
  // The invalid line "x,y" stands in the order_number column. It has to be quoted there, or its
  // comma would split it in two and the row would have one field too many.
  EXPECT_EQ(csv_fields(rows[2])[2], "x,y");
  EXPECT_THAT(list.err, HasSubstr("2 orders checked, 1 invalid line"));
}

// Both a single order and a list are run, as the list also has a summary and that must be silent
// too. Orders 1 and 14 both pass without restrictions, so the list ends with status 0.
TEST_F(HostTest, QuietPrintsNothingAndAnswersByStatus) {
  const RunResult failing = stockloc({"check-order", "2", "--quiet"});
  EXPECT_EQ(failing.status, 1);
  EXPECT_EQ(failing.out, "");
  const RunResult list =
      stockloc({"check-order", "--orders", "-", "--quiet"}, with_input("1\n14\n"));
  EXPECT_EQ(list.status, 0);
  EXPECT_EQ(list.out, "");
  EXPECT_EQ(list.err, "");
}

TEST_F(HostTest, JsonIsValidUtf8WhateverTheInput) {
  // Text in UTF-8 goes through as entered.
  const RunResult accented = stockloc({"stock", "3", "--item-code", "PEÇA-Ä", "--json"});
  ASSERT_EQ(accented.status, 0) << accented.err;
  EXPECT_EQ(parse_json(accented.out)["inputs"]["item_code"], "PEÇA-Ä");
  // A list line that is not UTF-8 is not an order; its JSON line is still valid (the bytes
  // replaced by U+FFFD) and the parser, strict about UTF-8, reads it.
  const RunResult list =
      stockloc({"check-order", "--orders", "-", "--json"}, with_input("1\n\xff\xfe\n"));
  const std::vector<Json> lines = parse_json_lines(list.out);
  ASSERT_EQ(lines.size(), 3u);
  // Each of the two bad bytes is replaced by its own U+FFFD, which is the three bytes EF BF BD in
  // UTF-8, so the two-byte line comes back as six bytes.
  EXPECT_EQ(lines[1]["input"], "\xef\xbf\xbd\xef\xbf\xbd");
}

// The second argument of with_input decides whether the run sees a terminal. The bar goes to
// standard error, and the results on standard output must be the same kind of JSON lines in either
// case.
TEST_F(HostTest, ProgressBarOnlyOnATerminal) {
  std::string list;
  // This gives 30 lines: orders 1 to 16, then 1 to 14 again. Order 2 is among them and is refused,
  // which is why the run below ends with status 1.
  for (int i = 0; i < 30; ++i) list += std::to_string(i % 16 + 1) + "\n";
  const fs::path file = home() / "orders.txt";
  std::ofstream(file) << list;
  // A file can be counted before the checks start, so the bar can show the total, "30/30", and the
  // time left.
  const RunResult terminal =
      stockloc({"check-order", "--orders", file.string(), "--json"}, with_input("", true));
  EXPECT_EQ(terminal.status, 1);
  EXPECT_THAT(terminal.err, HasSubstr("30/30"));
  EXPECT_THAT(terminal.err, HasSubstr("/s"));
  EXPECT_THAT(terminal.err, HasSubstr("s left"));
  // Thirty results and the summary.
  EXPECT_EQ(parse_json_lines(terminal.out).size(), 31u);  // the bar never reaches the results

  // Standard input: the length is not known, the bar counts what is done.
  const RunResult streamed =
      stockloc({"check-order", "--orders", "-", "--json"}, with_input(list, true));
  EXPECT_THAT(streamed.err, HasSubstr("checked"));

  const RunResult piped = stockloc({"check-order", "--orders", "-", "--json"}, with_input(list));
  EXPECT_EQ(piped.err, "");
}

std::string file_text(const fs::path& path) {
  // A file that cannot be opened reads as an empty string. A check that some text is absent would
  // then pass, so it needs a check beside it that other text is present.
  std::ifstream in(path);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST_F(HostTest, TraceShowsEachStatementWithItsValuesResultsRowsAndTime) {
  // The connection string given below names the database file directly, so the sample has to be
  // built first; with a file that has no tables the reads would fail, as the end of this test
  // shows.
  ASSERT_EQ(stockloc({"db", "init"}).status, 0);
  const fs::path trace = home() / "calls.log";
  // The trace file exists beforehand with old content and is readable by everyone, so that both
  // the replacement of the content and the tightening of the permissions can be seen.
  std::ofstream(trace) << "old content\n";
  fs::permissions(trace, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                             fs::perms::others_read);
  // A password in the connection string (the SQLite driver ignores it).
  const std::string connect =
      "Driver=SQLite3;Database=" + (home() / "sample.sqlite").string() + ";Pwd=secret-word";
  const RunResult r =
      stockloc({"check-order", "1", "--trace", trace.string(), "--connect", connect});
  ASSERT_EQ(r.status, 0) << r.err;
  // Private to its owner, whatever the file was before.
  EXPECT_EQ(fs::status(trace).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  const std::string text = file_text(trace);
  EXPECT_THAT(text, Not(HasSubstr("old content")));
  EXPECT_THAT(text, HasSubstr("-- connected: Driver=SQLite3;"));
  // The key stays and just its value is masked, so the trace still shows that a password was
  // given.
  EXPECT_THAT(text, HasSubstr("Pwd=***"));
  EXPECT_THAT(text, Not(HasSubstr("secret-word")));
  // Each statement in full, its bound values in place: RSVCHECK's location query is long.
  EXPECT_THAT(text, HasSubstr("FROM VNDAOERE WHERE AOERE_EMPRESA = '01' AND AOERE_UNIDADE = "
                              "'NORTE   ' AND AOERE_NUMERO_OE = '0000000001'"));
  // This is the tail of the long location query; finding both its condition and its end shows that
  // the statement was not cut short.
  EXPECT_THAT(text, HasSubstr("ALOCA_MAX_AREA,ALOCA_STATUS ORDER BY 1,2"));
  // Each call with its result and time, the rows fetched, the statement's time.
  EXPECT_THAT(text, HasSubstr("   SQLExecDirect SQL_SUCCESS "));
  EXPECT_THAT(text, HasSubstr("   SQLFetch SQL_NO_DATA "));
  // Values appear as fetched: the item code is padded with spaces to its 16 characters, so the
  // trace shows what the program really received.
  EXPECT_THAT(text, HasSubstr("   row 2: 'PECA-B          ', '5'"));
  EXPECT_THAT(text,
              testing::ContainsRegex("-- statement [0-9]+ \\(thread 1\\), [0-9.]+ ms, 2 rows"));

  // The entries' statements prepared once and executed again (the statement cache is on).
  EXPECT_THAT(text, HasSubstr("   SQLPrepare SQL_SUCCESS "));
  EXPECT_THAT(text, HasSubstr("   SQLExecute SQL_SUCCESS "));

  // A failed read is marked with the call that failed, on either path.
  for (const auto& [path, failed_call] :
       {std::pair{"on", "SQLPrepare SQL_ERROR"}, std::pair{"off", "SQLExecDirect SQL_ERROR"}}) {
    // Opening empty.sqlite gives a database without tables, so the first read fails. With the
    // statement cache on, the error comes when the statement is prepared; with it off, when it is
    // executed directly.
    const RunResult empty =
        stockloc({"check-order", "2", "--trace", trace.string(), "--statement-cache", path,
                  "--connect", "Driver=SQLite3;Database=" + (home() / "empty.sqlite").string()});
    EXPECT_EQ(empty.status, 4);  // the check could not be made
    EXPECT_THAT(file_text(trace), HasSubstr(failed_call));
    EXPECT_THAT(file_text(trace), HasSubstr(", FAILED\n"));
  }
}

// The statements of a trace, each as its text and rows (no times, no calls).
std::vector<std::string> traced_statements(const std::string& trace) {
  // This keeps what must be the same in two runs of one order and drops what differs from run to
  // run, such as the times, so that two traces can be compared as lists.
  std::vector<std::string> statements;
  std::istringstream in(trace);
  for (std::string line; std::getline(in, line);) {
    // The header line opens a new entry but is not stored, since it holds the statement's number
    // and its time.
    if (line.starts_with("-- statement ")) {
      statements.emplace_back();
    } else if (!statements.empty() && !line.starts_with("-- ") && !line.starts_with("   SQL")) {
      statements.back() += line + "\n";
    }
  }
  return statements;
}

// The plain trace has to be a prefix of the explained one for orders that pass and for orders
// refused by different checks. If the explanation read anything before or during the call, the
// lists would differ from that statement on.
TEST_F(HostTest, ExplainObservesTheCallWithoutChangingIt) {
  ASSERT_EQ(stockloc({"db", "init"}).status, 0);
  const std::string connect = "Driver=SQLite3;Database=" + (home() / "sample.sqlite").string();
  const fs::path plain = home() / "plain.log";
  const fs::path explained = home() / "explained.log";
  // The same statements with the same values and rows, in the same order; the explanation's
  // own reads come after the call.
  for (const char* order : {"1", "2", "6", "10"}) {
    // Both logs are written anew by each run, so they hold the statements of the current order
    // alone. The exit statuses are not looked at, because some of these orders are refused by
    // design.
    stockloc({"check-order", order, "--trace", plain.string(), "--connect", connect});
    stockloc(
        {"check-order", order, "--explain", "--trace", explained.string(), "--connect", connect});
    const std::vector<std::string> alone = traced_statements(file_text(plain));
    std::vector<std::string> observed = traced_statements(file_text(explained));
    ASSERT_GT(alone.size(), 2u) << order;
    // This has to hold before the resize below: a shorter list would be filled up with empty
    // strings and the real difference would be harder to see.
    ASSERT_LE(alone.size(), observed.size()) << order;
    // Cutting the list to the plain run's length removes the explanation's own reads from its end.
    observed.resize(alone.size());
    EXPECT_EQ(observed, alone) << order;
  }
  // A read that fails is named, and marks nothing.
  const Json failed =
      parse_json(stockloc({"check-order", "2", "--explain", "--json", "--connect",
                           "Driver=SQLite3;Database=" + (home() / "empty.sqlite").string()})
                     .out);
  // The failed read comes back as code 09999, and with no check decided there is none to mark, so
  // failed_check_marked is false.
  EXPECT_EQ(failed["return_code"], "09999");
  EXPECT_EQ(failed["explain"]["failed_check_marked"], false);
  // The list is asserted not to be empty because the next check reads its first element.
  ASSERT_FALSE(failed["explain"]["failed_reads"].empty());
  EXPECT_THAT(failed["explain"]["failed_reads"][0].get<std::string>(),
              HasSubstr("FROM VNDAOERE WHERE AOERE_EMPRESA = '01'"));
}

// A trace replaces the file it is given, so following a link would overwrite whatever the link
// points to. The target's text is read back to show that it was left alone, and the empty output
// shows that the order was not checked either.
TEST_F(HostTest, TraceFileThatCannotBeWrittenIsRefused) {
  const fs::path target = home() / "target.txt";
  std::ofstream(target) << "keep me\n";
  const fs::path link = home() / "link.log";
  fs::create_symlink(target, link);
  const RunResult linked = stockloc({"check-order", "1", "--trace", link.string()});
  EXPECT_EQ(linked.status, 2);
  EXPECT_THAT(linked.err,
              HasSubstr("--trace: cannot write " + link.string() + ": it is a symbolic link"));
  EXPECT_EQ(file_text(target), "keep me\n");
  EXPECT_EQ(linked.out, "");

  // Here the reason comes from the system, for a folder that does not exist; it ends with the same
  // status 2 as a wrong option.
  const RunResult missing = stockloc({"check-order", "1", "--trace", "/nonexistent/dir/t.log"});
  EXPECT_EQ(missing.status, 2);
  EXPECT_THAT(missing.err, HasSubstr("--trace: cannot write /nonexistent/dir/t.log: No such file"));
  // The driver manager's trace is held to the same rule, with its own option named in the message.
  const RunResult odbc = stockloc({"check-order", "1", "--odbc-trace", link.string()});
  EXPECT_EQ(odbc.status, 2);
  EXPECT_THAT(odbc.err, HasSubstr("--odbc-trace: cannot write"));
}

// This log comes from the ODBC driver manager and lists function calls, unlike --trace, which
// shows statements with their values and rows. The three function names cover connecting,
// executing and binding, and the table name shows that a suite program's query went through.
TEST_F(HostTest, OdbcTraceIsTheDriverManagersOwn) {
  const fs::path trace = home() / "odbc.log";
  const RunResult r = stockloc({"check-order", "1", "--odbc-trace", trace.string()});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string text = file_text(trace);
  EXPECT_THAT(text, HasSubstr("SQLDriverConnect"));
  // The entries' own statements are in it: they call the same driver manager.
  EXPECT_THAT(text, HasSubstr("SQLExecDirect"));
  EXPECT_THAT(text, HasSubstr("SQLBindParameter"));
  EXPECT_THAT(text, HasSubstr("VNDAOERE"));
}

// An empty variable counts as not set, so the choice can be followed step by step: STOCKLOC_HOME
// first, then stockloc under XDG_DATA_HOME, then .local/share/stockloc under HOME. The last run
// sets HOME to the test's folder, which keeps it from writing into the real home of whoever runs
// the tests.
TEST_F(HostTest, EmbeddedDatabaseLivesWhereDocumented) {
  const fs::path xdg = home() / "xdg";
  const RunResult r =
      stockloc({"check-order", "1"},
               with_environment({{"STOCKLOC_HOME", ""}, {"XDG_DATA_HOME", xdg.string()}}));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(fs::exists(xdg / "stockloc" / "sample.sqlite"));

  const RunResult plain = stockloc(
      {"check-order", "1"},
      with_environment({{"STOCKLOC_HOME", ""}, {"XDG_DATA_HOME", ""}, {"HOME", home().string()}}));
  EXPECT_EQ(plain.status, 0) << plain.err;
  EXPECT_TRUE(fs::exists(home() / ".local" / "share" / "stockloc" / "sample.sqlite"));
}

// Overwrites `length` bytes of `file` at `offset` with `byte`.
void overwrite(const fs::path& file, std::streamoff offset, std::size_t length, char byte) {
  // Both in and out are needed: opening for output alone would empty the file, and the point is to
  // change some bytes and leave the rest and the size as they are.
  std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
  f.seekp(offset);
  const std::string bytes(length, byte);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Each round builds a good database, damages it in one way and expects status 3 with the hint, not
// an answer computed from what could still be read. The rebuilding promised by the hint is tested
// along the way, since every db init after the first starts from a damaged file.
TEST_F(HostTest, DamagedEmbeddedDatabaseIsReportedAndRebuilt) {
  ASSERT_EQ(stockloc({"check-order", "1"}).status, 0);
  const fs::path file = home() / "sample.sqlite";
  const std::string hint = "cannot be read (stockloc db init rebuilds it)";
  // The text in what selects the kind of damage in the loop. Offset and length are read just for
  // the last page; the other two rows leave them at zero and work out their own range.
  struct Damage {
    std::string what;
    std::streamoff offset;  // from the end of the file when negative
    std::size_t length;
  };
  const Damage damages[] = {
      {"the whole file", 0, 0},
      {"a page in the middle", 0, 0},
      {"the last page", -4096, 4096},
  };
  for (const Damage& damage : damages) {
    ASSERT_EQ(stockloc({"db", "init"}).status, 0);
    // The size is taken after each rebuild, because the round before may have left a file of
    // another length.
    const auto size = static_cast<std::streamoff>(fs::file_size(file));
    // The middle page starts at half the size rounded down to a multiple of 4096. With 45056
    // bytes, half is 22528, 22528 / 4096 is 5 and the page starts at 20480. The last page of the
    // same file starts at 45056 - 4096 = 40960. Working in whole pages leaves the file header
    // intact, so the damage is not noticed just by looking at the start of the file.
    if (damage.what == "the whole file")
      std::ofstream(file, std::ios::trunc) << "not a database";
    else if (damage.what == "a page in the middle")
      overwrite(file, size / 2 / 4096 * 4096, 4096, '\x5a');
    else
      overwrite(file, size + damage.offset, damage.length, '\x5a');
    const RunResult r = stockloc({"check-order", "1"});
    EXPECT_EQ(r.status, 3) << damage.what << r.out;
    EXPECT_THAT(r.err, HasSubstr(hint)) << damage.what;
    // Nothing may be printed as a result, not even a part of one, when the database turns out to
    // be damaged.
    EXPECT_EQ(r.out, "") << damage.what;
  }
  // The file is still damaged from the last round here, so this shows that db init works on it and
  // that the full sample run passes afterwards.
  const RunResult init = stockloc({"db", "init", "--json"});
  ASSERT_EQ(init.status, 0) << init.err;
  EXPECT_EQ(parse_json(init.out)["engine"], "sqlite");
  EXPECT_EQ(stockloc({"check-order", "--sample"}).status, 0);
}

TEST_F(HostTest, HelpVersionAndUsage) {
  const RunResult help = stockloc({"--help"});
  EXPECT_EQ(help.status, 0);
  // The help shows the path of the embedded database as it applies to this run, so it changes with
  // the home the fixture sets.
  EXPECT_THAT(help.out, HasSubstr((home() / "sample.sqlite").string()));
  EXPECT_EQ(stockloc({"-h"}).out, help.out);
  // The three parts are joined by the compiler, which requires STOCKLOC_VERSION_STRING to be a
  // string literal.
  const std::string version = "stockloc " STOCKLOC_VERSION_STRING "\n";
  EXPECT_EQ(stockloc({"--version"}).out, version);
  for (const char* command : {"check-order", "occupancy", "stock", "db"}) {
    for (const char* flag : {"--help", "-h"}) {
      const RunResult r = stockloc({command, flag});
      EXPECT_EQ(r.status, 0) << command;
      EXPECT_THAT(r.out, HasSubstr("usage: stockloc " + std::string(command))) << command;
      EXPECT_THAT(r.out, HasSubstr("--json")) << command;
      EXPECT_THAT(r.out, HasSubstr("--quiet")) << command;
    }
    const RunResult v = stockloc({command, "--version"});
    EXPECT_EQ(v.status, 0) << command;
    EXPECT_EQ(v.out, version) << command;
  }
  // The help names each function's required options.
  EXPECT_THAT(stockloc({"stock", "--help"}).out, HasSubstr("(required by 1, 2, 3 and 6)"));
  // Without arguments there is no command to run, which counts as wrong usage, while asking for
  // help ends with 0.
  EXPECT_EQ(stockloc({}).status, 2);
}

// What bash completes for `line` (the words typed so far; the last one is being completed).
std::string complete(const fs::path& script, const std::string& line) {
  // Bash fills COMP_WORDS and COMP_CWORD before it calls a completion function, and this does the
  // same by hand. The line is inserted unquoted so that bash splits it into words, and '' at its
  // end stands for an empty last word: "stockloc stock ''" gives three words and index 2. The
  // candidates are printed on one line, separated by spaces.
  const std::string program = "source " + script.string() + "; COMP_WORDS=(" + line +
                              "); COMP_CWORD=$((${#COMP_WORDS[@]} - 1))"
                              "; _stockloc; echo \"${COMPREPLY[*]}\"";
  return run({"/bin/bash", "-c", program}).out;
}

// The completion script is run in a real bash rather than compared as text, so the test holds when
// the script is written differently but completes the same words. It covers commands, option
// names, the values of an option and function codes.
TEST_F(HostTest, BashCompletionAndManPageNameTheOptions) {
  const fs::path script = home() / "completion.bash";
  const RunResult made = stockloc({"completion", "bash"});
  ASSERT_EQ(made.status, 0) << made.err;
  std::ofstream(script) << made.out;
  EXPECT_EQ(complete(script, "stockloc che"), "check-order\n");
  EXPECT_EQ(complete(script, "stockloc check-order --access-f"), "--access-flag\n");
  // With the empty last word right after an option that takes a value, the candidates are that
  // option's values instead of more option names.
  EXPECT_EQ(complete(script, "stockloc check-order --access-flag ''"), "S N\n");
  EXPECT_EQ(complete(script, "stockloc stock ''"), "1 2 3 4 5 6\n");
  EXPECT_EQ(complete(script, "stockloc occupancy B --qua"), "--quantity\n");
  EXPECT_EQ(complete(script, "stockloc db ''"), "init check\n");

  const RunResult manual = stockloc({"manual"});
  ASSERT_EQ(manual.status, 0) << manual.err;
  EXPECT_THAT(manual.out, HasSubstr(".TH STOCKLOC 1"));
  // In the manual's roff source a hyphen is written as a backslash and a hyphen, and the backslash
  // is doubled again in C++ strings, so the names must be spelled this way to be found.
  for (const char* option : {"location\\-filter", "mixed\\-items\\-flag", "group\\-code", "replace",
                             "fail\\-list", "version"})
    EXPECT_THAT(manual.out, HasSubstr(".B \\-\\-" + std::string(option))) << option;
  EXPECT_THAT(manual.out, HasSubstr(".B stockloc db\ncheck"));
}

}  // namespace
}  // namespace stockloc::testing_host
