// stockloc on the embedded sample database, run as a user would: each command, the JSON it
// prints, its exit statuses, bad options, lists of orders, the trace.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "db/loader.h"
#include "tests/host/host_fixture.h"
#include "tests/host/json_reader.h"

namespace stockloc::testing_host {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

TEST_F(HostTest, SampleRunAnswersEveryOrderWithItsCode) {
  const RunResult text = stockloc({"check-order", "--sample"});
  ASSERT_EQ(text.status, 0) << text.out << text.err;
  EXPECT_TRUE(fs::exists(home() / "sample.sqlite"));

  const RunResult json = stockloc({"check-order", "--sample", "--json"});
  ASSERT_EQ(json.status, 0) << json.err;
  const std::vector<JsonValue> lines = parse_json_lines(json.out);
  const std::vector<db::SampleOrder> orders = db::sample_orders();
  ASSERT_EQ(lines.size(), orders.size() + 1);
  for (std::size_t i = 0; i < orders.size(); ++i) {
    EXPECT_EQ(lines[i]["order_number"].text, orders[i].order_number);
    EXPECT_EQ(lines[i]["return_code"].text, orders[i].expected_code) << orders[i].description;
    EXPECT_TRUE(lines[i]["as_expected"].boolean);
    EXPECT_FALSE(lines[i]["meaning"].text.empty());
    // The text run shows the same code on the order's line.
    EXPECT_THAT(text.out, HasSubstr(orders[i].order_number + "  " + orders[i].expected_code));
  }
  EXPECT_EQ(lines.back()["summary"]["orders"].text, std::to_string(orders.size()));
  EXPECT_EQ(lines.back()["summary"]["unexpected"].text, "0");
}

struct OrderCase {
  std::vector<std::string> args;
  std::string code;
  int status;
};

TEST_F(HostTest, CheckOrderGivesTheCodeAndItsExitStatus) {
  const OrderCase cases[] = {
      {{"1"}, "00000", 0},
      {{"2"}, "00490", 1},
      {{"0000000003"}, "01097", 1},
      {{"14", "--access-flag", "S", "--employee-registration", "MAT-A"}, "00490", 1},
      {{"14", "--location-filter=EXP-01"}, "00490", 1},
      {{"14", "--location-filter", "EXP%"}, "00000", 0},
      {{"2", "--unit", "OESTE"}, "00000", 0},  // no reservations in 01/OESTE
  };
  for (const OrderCase& c : cases) {
    std::vector<std::string> args = {"check-order", "--json"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const RunResult r = stockloc(args);
    ASSERT_EQ(r.status, c.status) << c.args.front() << r.err;
    const JsonValue report = parse_json(r.out);
    EXPECT_EQ(report["entry"].text, "RSVCHECK");
    EXPECT_EQ(report["return_code"].text, c.code) << c.args.front();
    EXPECT_EQ(report["ok"].boolean, c.code == "00000");
    EXPECT_EQ(report["result"].kind, JsonValue::Kind::number);
    EXPECT_EQ(report["inputs"]["order_number"].text.size(), 10u);
    EXPECT_EQ(report["inputs"]["db_kind"].text, "SQLITE");
  }
}

TEST_F(HostTest, TextReportShowsCodeMeaningAndResult) {
  const RunResult r = stockloc({"check-order", "2"});
  ASSERT_EQ(r.status, 1) << r.err;
  EXPECT_THAT(r.out, HasSubstr("RSVCHECK order 0000000002"));
  EXPECT_THAT(r.out,
              HasSubstr("00490  an item's reserved quantity exceeds its available quantity"));
  EXPECT_THAT(r.out, HasSubstr("result"));
}

struct OutputCase {
  std::vector<std::string> args;
  std::string code;
  std::string output;  // the output field checked
  std::string value;   // its JSON text (a number's literal, a string's value, "" for null)
};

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
    ASSERT_EQ(r.status, c.code == "00000" ? 0 : 1) << c.args[0] << " " << c.args[1] << r.err;
    const JsonValue report = parse_json(r.out);
    EXPECT_EQ(report["function"].text, c.args[1]);
    EXPECT_EQ(report["return_code"].text, c.code);
    const JsonValue& value = report["outputs"][c.output];
    if (c.value.empty())
      EXPECT_EQ(value.kind, JsonValue::Kind::null);
    else
      EXPECT_EQ(value.text, c.value) << c.args[0] << " " << c.args[1] << " " << c.output;
  }
}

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
    args.insert(args.end(), c.args.begin(), c.args.end());
    const RunResult r = stockloc(args);
    EXPECT_EQ(r.status, c.status) << c.args.front() << r.err;
    EXPECT_EQ(parse_json(r.out)["return_code"].text, c.code) << c.args.front();
  }
}

struct BadCase {
  std::vector<std::string> args;
  std::string message;  // a part of the message on standard error
};

TEST_F(HostTest, BadOptionsAreRefusedBeforeAnyCall) {
  const BadCase cases[] = {
      {{"check-order", "12345678901"},
       "ORDER: \"12345678901\" has 11 digits; order_number is digits 10"},
      {{"check-order", "12a"}, "order_number is digits 10"},
      {{"check-order", "-5"}, "unknown option \"-5\""},
      {{"check-order", "1", "--location-filter", "ABCDEFGHIJK"},
       "--location-filter: \"ABCDEFGHIJK\" is 11 characters long; location_filter is text 10"},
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
      {{"check-order", "--orders", "/nonexistent/list"}, "cannot read /nonexistent/list"},
      {{"occupancy", "1"}, "needs --location"},
      {{"occupancy", "Z", "--location", "R01"}, "not a function of LOCOCCUP"},
      {{"occupancy", "a", "--location", "R01"}, "not a function of LOCOCCUP"},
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
      {{"stock", "3", "--location-class", "8"}, "not a location class"},
      {{"stock", "4", "--group-code", "ABCDEFGHIJK"}, "group_code is text 10"},
      {{"stock", "1", "--location", "ABCDEFGHIJK"}, "location is text 10"},
      {{"stock", "3", "--access-flag", "X"}, "--access-flag"},
      {{"db", "drop"}, "stockloc db init"},
      {{"frobnicate"}, "unknown command"},
  };
  for (const BadCase& c : cases) {
    const fs::path trace = home() / "trace.log";
    std::vector<std::string> args = {"--trace", trace.string()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const RunResult r = stockloc(args);
    EXPECT_EQ(r.status, 2) << c.args.front() << " " << c.message;
    EXPECT_THAT(r.err, HasSubstr(c.message));
    EXPECT_EQ(r.out, "");
    // No call: no connection was opened, so neither a trace nor the embedded database.
    EXPECT_FALSE(fs::exists(trace)) << c.message;
    EXPECT_FALSE(fs::exists(home() / "sample.sqlite")) << c.message;
  }
}

TEST_F(HostTest, UnreachableDatabaseOrSuiteEndsWithStatus3) {
  const RunResult driver = stockloc({"check-order", "1", "--connect", "Driver=NoSuchDriver"});
  EXPECT_EQ(driver.status, 3);
  EXPECT_THAT(driver.err, HasSubstr("NoSuchDriver"));

  const RunResult dsn = stockloc({"stock", "1", "--dsn", "stockloc-no-such-dsn"});
  EXPECT_EQ(dsn.status, 3);
  EXPECT_THAT(dsn.err, HasSubstr("Data source name not found"));

  const RunResult no_tree = stockloc({"check-order", "1", "--suite-root", home().string()});
  EXPECT_EQ(no_tree.status, 3);
  EXPECT_THAT(no_tree.err, HasSubstr("no PGMS folder"));

  // A tree without STKAVAIL: RSVCHECK would call it, so the host refuses before the call.
  const fs::path tree = home() / "tree";
  fs::create_directories(tree / "PGMS" / "STK");
  const fs::path built(STOCKLOC_SUITE_ROOT);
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
  EXPECT_EQ(stockloc({"occupancy", "2", "--location", "R01", "--suite-root", tree.string()}).status,
            0);
}

TEST_F(HostTest, ListOfGoodAndBadOrders) {
  const std::string list = "1\n2\n\n# a comment\nabc\n  13  \n12345678901\n";
  const RunResult text = stockloc({"check-order", "--orders", "-"}, with_input(list));
  EXPECT_EQ(text.status, 1) << text.err;
  EXPECT_THAT(text.out, HasSubstr("0000000001  00000"));
  EXPECT_THAT(text.out, HasSubstr("0000000002  00490"));
  EXPECT_THAT(text.out, HasSubstr("0000000013  00000"));
  EXPECT_THAT(text.out, HasSubstr("not checked: line 5: order: \"abc\" is not made of digits"));
  EXPECT_THAT(text.out, HasSubstr("3 orders checked, 2 invalid lines"));

  const RunResult json = stockloc({"check-order", "--orders", "-", "--json"}, with_input(list));
  EXPECT_EQ(json.status, 1);
  const std::vector<JsonValue> lines = parse_json_lines(json.out);
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0]["return_code"].text, "00000");
  EXPECT_EQ(lines[1]["return_code"].text, "00490");
  EXPECT_EQ(lines[2]["line"].text, "5");
  EXPECT_EQ(lines[2]["input"].text, "abc");
  EXPECT_EQ(lines[3]["order_number"].text, "0000000013");
  EXPECT_EQ(lines[4]["input"].text, "12345678901");
  const JsonValue& summary = lines[5]["summary"];
  EXPECT_EQ(summary["orders"].text, "3");
  EXPECT_EQ(summary["invalid"].text, "2");
  EXPECT_EQ(summary["codes"]["00000"].text, "2");
  EXPECT_EQ(summary["codes"]["00490"].text, "1");

  // From a file, every order passing: exit status 0; the request options apply to each.
  const fs::path file = home() / "orders.txt";
  std::ofstream(file) << "14\n1\n";
  EXPECT_EQ(stockloc({"check-order", "--orders", file.string()}).status, 0);
  const RunResult restricted = stockloc({"check-order", "--orders", file.string(), "--json",
                                         "--access-flag", "S", "--employee-registration", "MAT-A"});
  EXPECT_EQ(restricted.status, 1);
  EXPECT_EQ(parse_json_lines(restricted.out)[0]["return_code"].text, "00490");
}

TEST_F(HostTest, ProgressBarOnlyOnATerminal) {
  std::string list;
  for (int i = 0; i < 30; ++i) list += std::to_string(i % 16 + 1) + "\n";
  const RunResult terminal =
      stockloc({"check-order", "--orders", "-", "--json"}, with_input(list, true));
  EXPECT_EQ(terminal.status, 1);
  EXPECT_THAT(terminal.err, HasSubstr("30/30"));
  EXPECT_EQ(parse_json_lines(terminal.out).size(), 31u);  // the bar never reaches the results

  const RunResult piped = stockloc({"check-order", "--orders", "-", "--json"}, with_input(list));
  EXPECT_EQ(piped.err, "");
}

TEST_F(HostTest, TraceIsTheDriverManagersOwn) {
  const fs::path trace = home() / "calls.log";
  const RunResult r = stockloc({"check-order", "1", "--trace", trace.string()});
  ASSERT_EQ(r.status, 0) << r.err;
  std::ifstream in(trace);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_THAT(text, HasSubstr("SQLDriverConnect"));
  // The entries' own statements are in it: they call the same driver manager.
  EXPECT_THAT(text, HasSubstr("SQLExecDirect"));
  EXPECT_THAT(text, HasSubstr("SQLBindParameter"));
  EXPECT_THAT(text, HasSubstr("VNDAOERE"));
}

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

TEST_F(HostTest, DbInitRebuildsTheEmbeddedDatabase) {
  ASSERT_EQ(stockloc({"check-order", "1"}).status, 0);
  // A broken file in its place is replaced by a fresh one.
  std::ofstream(home() / "sample.sqlite", std::ios::trunc) << "not a database";
  EXPECT_EQ(stockloc({"check-order", "1"}).status, 3);
  const RunResult init = stockloc({"db", "init", "--json"});
  ASSERT_EQ(init.status, 0) << init.err;
  EXPECT_EQ(parse_json(init.out)["engine"].text, "sqlite");
  EXPECT_EQ(stockloc({"check-order", "--sample"}).status, 0);
}

TEST_F(HostTest, HelpAndUsage) {
  const RunResult help = stockloc({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_THAT(help.out, HasSubstr((home() / "sample.sqlite").string()));
  for (const char* command : {"check-order", "occupancy", "stock", "db"}) {
    const RunResult r = stockloc({command, "--help"});
    EXPECT_EQ(r.status, 0) << command;
    EXPECT_THAT(r.out, HasSubstr("--json")) << command;
  }
  EXPECT_EQ(stockloc({}).status, 2);
}

}  // namespace
}  // namespace stockloc::testing_host
