// stockloc on every engine of the run (STOCKLOC_TEST_ENGINES): each command on the sample data
// set through --connect, and db init on an empty database.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include <unistd.h>

#include "db/connection_string.h"
#include "db/loader.h"
#include "tests/host/empty_database.h"
#include "tests/host/explain_cases.h"
#include "tests/host/host_fixture.h"
#include "tests/host/json_lines.h"
#include "tests/rsvcheck/order_fixture.h"
#include "tests/support/engines.h"
#include "tests/support/test_database.h"

namespace stockloc::testing_host {
namespace {

using ::testing::HasSubstr;

// Capitals for the comparison with the report's db_kind. The cast to unsigned char is needed
// because std::toupper is undefined for a negative char.
std::string upper(std::string_view name) {
  std::string text(name);
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

class HostEngineTest : public HostTest, public ::testing::WithParamInterface<db::Engine> {
 protected:
  void SetUp() override {
    // Stands before the base set-up, so that an engine left out of the run prepares nothing.
    STOCKLOC_SKIP_UNLESS_SELECTED(GetParam());
    HostTest::SetUp();
  }
};

TEST_P(HostEngineTest, EveryCommandOnTheSampleData) {
  testsupport::TestDatabase database(GetParam());
  database.load_sample();
  const std::string connect = database.connection_string();

  const RunResult sample = stockloc({"check-order", "--sample", "--connect", connect});
  EXPECT_EQ(sample.status, 0) << sample.out << sample.err;

  const RunResult order = stockloc({"check-order", "2", "--json", "--connect", connect});
  // Status 1 means that the order was checked and refused; the report is still complete on
  // standard output.
  EXPECT_EQ(order.status, 1) << order.err;
  const Json report = parse_json(order.out);
  EXPECT_EQ(report["return_code"], "00490");
  EXPECT_EQ(report["inputs"]["db_kind"], upper(db::engine_name(GetParam())));

  const RunResult stock = stockloc({"stock", "3", "--item-code", "PECA-A", "--location-class", "4",
                                    "--json", "--connect", connect});
  ASSERT_EQ(stock.status, 0) << stock.err;
  EXPECT_EQ(parse_json(stock.out)["outputs"]["quantity"], 1540.0);

  const RunResult lot = stockloc({"stock", "2", "--item-code", "PECA-A", "--location", "R01",
                                  "--lot", "L1", "--json", "--connect", connect});
  ASSERT_EQ(lot.status, 0) << lot.err;
  // One expected text for all engines: however an engine prints its dates, the report gives year,
  // month and day.
  EXPECT_EQ(parse_json(lot.out)["outputs"]["entry_date"], "2024-01-15");

  const RunResult occupancy =
      stockloc({"occupancy", "1", "--location", "R06", "--json", "--connect", connect});
  ASSERT_EQ(occupancy.status, 0) << occupancy.err;
  const Json totals = parse_json(occupancy.out)["outputs"];
  EXPECT_EQ(totals["weight"], 30.0);
  // Compared exactly, without a tolerance: the printed total must parse to the same double as 0.4,
  // so a rounding remainder in the output would fail here.
  EXPECT_EQ(totals["volume"], 0.4);
  EXPECT_EQ(totals["area"], 1.0);

  // "-" takes the orders from standard input. Three input lines give three answers in input order
  // and then the summary, so lines[2] is order 3 and lines[3] the summary. The bad line "x" does
  // not stop the run: order 3 after it is still answered, and only the final status tells of it.
  const RunResult list = stockloc({"check-order", "--orders", "-", "--json", "--connect", connect},
                                  with_input("1\nx\n3\n"));
  EXPECT_EQ(list.status, 4);  // a line that is not an order
  const std::vector<Json> lines = parse_json_lines(list.out);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[2]["return_code"], "01097");
  EXPECT_EQ(lines[3]["summary"]["invalid"], 1);

  // An order number without rows is not an error: it gives status 0, and the note is what tells it
  // from an order that was checked and fits.
  const RunResult missing = stockloc({"check-order", "99999", "--json", "--connect", connect});
  EXPECT_EQ(missing.status, 0) << missing.err;
  EXPECT_EQ(parse_json(missing.out)["notes"][0], "the order has no reservations");
}

TEST_P(HostEngineTest, ExplainMarksEveryFailedCheck) {
  testsupport::TestDatabase database(GetParam());
  database.load_sample();
  const std::string connect = database.connection_string();
  // The shared cases know nothing of the engine; this runner adds the connection to each of their
  // commands. It takes both arguments by value because it extends the one and moves both on.
  expect_marks([&](std::vector<std::string> args, RunOptions options) {
    args.insert(args.end(), {"--connect", connect});
    return stockloc(std::move(args), std::move(options));
  });
}

// The explanation shows RSVCHECK's own figures, as it read and compared them, on every engine.
class ExplainFigures : public HostEngineTest {
 protected:
  void SetUp() override {
    HostEngineTest::SetUp();
    // A skip in the base set-up returns from that function only. Without this line the set-up
    // would go on and create a database for an engine that is not selected.
    if (IsSkipped()) return;
    database_.emplace(GetParam());
    testing::OrderFixture f(*database_);
    // Two items of 0.99999 kg at RA (at most 1.998 kg), one of 1 kg at RB (at most 0.5 kg).
    f.item("A", "", "0.99999", "");
    f.item("B", "", "0.99999", "");
    f.item("C", "", "1", "");
    f.item("D", "", "", "");
    f.item("E", "", "0", "");
    // The maximum is chosen to tell the ways of rounding apart. Each row of 0.99999 cut to three
    // decimals is 0.999, and two make 1.998, which just fits. Adding first gives 1.99998, or 1.999
    // once cut, and either would be over.
    f.location("RA", {.max_weight = "1.998"});
    f.location("RB", {.max_lots = "3", .max_weight = "0.5"});
    f.location("RC");
    f.location("EXP-02", {.kind = "E"});
    // Plenty of stock for the items of orders 1 and 2, so that the weight at the location decides
    // their answers and not the stock.
    for (const char* item : {"A", "B", "C"}) f.available(item, "100");
    f.available("D", "3");
    f.available("E", "10");
    f.stock("E", "EXP-02", "L1", "4");
    f.stock("E", "RA", "L1", "7");
    // 1: RA holds 0.999 + 0.999 = 1.998 as RSVCHECK cuts each row, RB is over; 2: RA alone.
    f.reserve("0000000001", "A", "L1", "RA", "1");
    f.reserve("0000000001", "B", "L1", "RA", "1");
    f.reserve("0000000001", "C", "L1", "RB", "1");
    f.reserve("0000000002", "A", "L1", "RA", "1");
    f.reserve("0000000002", "B", "L1", "RA", "1");
    // 3: a reservation of -5, which RSVCHECK compares as 5 (a measure has no sign).
    f.reserve("0000000003", "D", "L1", "RC", "-5");
    // 4: E's stock at EXP-02 and RA is left out of what is available at EXP-01.
    f.reserve("0000000004", "E", "L1", "RC", "5");
  }

  // Runs one order with --explain and returns its parsed report. The status is left to the
  // caller's view of the return code, since these orders both pass and fail, but nothing may be
  // written to standard error.
  Json explained(const std::string& order, std::vector<std::string> more = {}) {
    std::vector<std::string> args = {"check-order", order,       "--explain",
                                     "--json",      "--connect", database_->connection_string()};
    args.insert(args.end(), more.begin(), more.end());
    const RunResult r = stockloc(args);
    EXPECT_EQ(r.err, "");
    return parse_json(r.out);
  }
  // The same explanation as text. It comes from a run of its own, so the figures are read from the
  // database again.
  std::string explained_text(const std::string& order) {
    return stockloc(
               {"check-order", order, "--explain", "--connect", database_->connection_string()})
        .out;
  }

  // Optional, so that the database is made in SetUp after the skip is decided and not when the
  // test object is built.
  std::optional<testsupport::TestDatabase> database_;
};

TEST_P(ExplainFigures, ShowsEachRowCutAsRsvcheckComparesIt) {
  const Json over = explained("1");
  EXPECT_EQ(over["return_code"], "01494");
  const Json& ra = over["explain"]["locations"][0];
  EXPECT_EQ(ra["location"], "RA");
  EXPECT_EQ(ra["weight"]["reserved"], 1.998);
  EXPECT_EQ(ra["weight"]["maximum"], 1.998);
  // Reserved equals maximum here, and that is no failure: only a total above the maximum fails.
  // The order's 01494 therefore comes from RB alone, where 1.0 stands against 0.5.
  EXPECT_EQ(ra["failed"], nullptr);
  const Json& rb = over["explain"]["locations"][1];
  EXPECT_EQ(rb["location"], "RB");
  EXPECT_EQ(rb["failed"], "weight");
  EXPECT_EQ(rb["weight"]["total"], 1.0);

  const Json alone = explained("2");
  EXPECT_EQ(alone["return_code"], "00000");
  // With the answer 00000 there is no failed check to look for, so the report leaves the key out
  // instead of giving it as false.
  EXPECT_FALSE(alone["explain"].contains("failed_check_marked"));
  EXPECT_EQ(alone["explain"]["locations"][0]["weight"]["total"], 1.998);
  EXPECT_EQ(alone["explain"]["locations"][0]["failed"], nullptr);
  EXPECT_THAT(explained_text("2"),
              HasSubstr("weight: stored 0.000 + reserved 1.998 = 1.998, maximum 1.998"));
}

TEST_P(ExplainFigures, ShowsANegativeReservationAsTheQuantityCompared) {
  const Json report = explained("3");
  EXPECT_EQ(report["return_code"], "00490");
  const Json& d = report["explain"]["items"][0];
  EXPECT_EQ(d["reserved"], 5.0);
  EXPECT_EQ(d["available"], 3.0);
  EXPECT_EQ(d["failed"], "stock");
  // The text keeps the stored value beside the compared one, so that a reader can find the row
  // with -5 in the table.
  EXPECT_THAT(explained_text("3"), HasSubstr("item D: reserved 5.000 (read from -5"));
}

TEST_P(ExplainFigures, ShowsAZeroMaximumAsNoMaximum) {
  const Json report = explained("1");
  const Json& rb = report["explain"]["locations"][1];
  // Null and not 0, which would read as a limit that nothing fits under. The lots of the same
  // location have a real maximum of 3, so both forms are seen side by side.
  EXPECT_EQ(rb["max_items"], nullptr);
  EXPECT_EQ(rb["max_lots"], 3);
  EXPECT_EQ(rb["volume"]["maximum"], nullptr);
  const std::string text = explained_text("1");
  EXPECT_THAT(text, HasSubstr("location RB: kind S, status A, single-use N, items S no maximum, "
                              "lots S max 3"));
  EXPECT_THAT(text, HasSubstr("volume: stored 0.000 + reserved 0.000 = 0.000, no maximum"));
}

TEST_P(ExplainFigures, ShowsTheLocationsTheAvailableQuantityLeftOut) {
  const Json report = explained("4", {"--location-filter", "EXP-01"});
  EXPECT_EQ(report["return_code"], "00000");
  const Json& e = report["explain"]["items"][0];
  // Item E has 10 + 4 + 7 = 21 in stock, but only the 10 at EXP-01 count against the 5 reserved.
  EXPECT_EQ(e["available"], 10.0);
  // A location left out has null as its counted quantity, which keeps it apart from one that
  // counted as zero. The list is compared as a whole, so the order of the locations matters too.
  const Json expected = Json::parse(R"([
      {"location": "EXP-01", "stock": 10, "counted": 10},
      {"location": "EXP-02", "stock": 4, "counted": null},
      {"location": "RA", "stock": 7, "counted": null}])");
  EXPECT_EQ(e["stock"], expected);
  EXPECT_THAT(stockloc({"check-order", "4", "--explain", "--location-filter", "EXP-01", "--connect",
                        database_->connection_string()})
                  .out,
              HasSubstr("stock counted: EXP-01 10.000; left out: EXP-02 4.000, RA 7.000"));
}

TEST_P(ExplainFigures, MarksWithOneTypeOnItemsAndLocations) {
  // Order 1 marks a location and order 3 an item, so each of the two lists is met with a text as
  // well as with null.
  for (const char* order : {"1", "2", "3", "4"}) {
    const Json explain = explained(order)["explain"];
    for (const char* list : {"items", "locations"})
      for (const Json& entry : explain[list])
        EXPECT_TRUE(entry["failed"].is_null() || entry["failed"].is_string()) << order << list;
  }
}

TEST_P(HostEngineTest, DbInitCreatesSchemaAndSample) {
  // Starts without tables, and the steps below build on each other: each run finds the tables and
  // rows that the one before it left, so their order must stay.
  EmptyDatabase database(GetParam(), home());
  const std::string connect = database.connection_string();

  // Without tables every read fails: the entries answer "09999", never "00000".
  const RunResult before = stockloc({"check-order", "1", "--json", "--connect", connect});
  EXPECT_EQ(before.status, 4);
  EXPECT_EQ(parse_json(before.out)["return_code"], "09999");

  const RunResult init = stockloc({"db", "init", "--sample", "--json", "--connect", connect});
  ASSERT_EQ(init.status, 0) << init.err;
  const Json done = parse_json(init.out);
  EXPECT_EQ(done["engine"], db::engine_name(GetParam()));
  EXPECT_TRUE(done["sample"]);
  // The sample check passes only if the rows were loaded too and each order gives its expected
  // answer, so it covers more than the schema.
  EXPECT_EQ(stockloc({"check-order", "--sample", "--connect", connect}).status, 0);

  // Once the tables exist a second schema is refused: status 1, one line naming the table.
  const RunResult again = stockloc({"db", "init", "--connect", connect});
  EXPECT_EQ(again.status, 1);
  EXPECT_THAT(again.err, HasSubstr("the table VNDAOERE exists already"));
  EXPECT_THAT(again.err, HasSubstr("--replace"));
  // Exactly one line break: the refusal is a single message, with no usage text or driver
  // diagnostics after it.
  EXPECT_EQ(std::count(again.err.begin(), again.err.end(), '\n'), 1) << again.err;

  // --replace drops the tables (rows and all) and creates them anew.
  const RunResult replaced = stockloc({"db", "init", "--replace", "--json", "--connect", connect});
  ASSERT_EQ(replaced.status, 0) << replaced.err;
  EXPECT_TRUE(parse_json(replaced.out)["replaced"]);
  const RunResult emptied = stockloc({"check-order", "2", "--json", "--connect", connect});
  // Order 2 has rows in the sample and answers 00490 with them, so this note shows that the old
  // rows are gone and were not loaded again.
  EXPECT_EQ(parse_json(emptied.out)["notes"][0], "the order has no reservations");
  ASSERT_EQ(stockloc({"db", "init", "--replace", "--sample", "--connect", connect}).status, 0);
  EXPECT_EQ(stockloc({"check-order", "--sample", "--connect", connect}).status, 0);
}

TEST_P(HostEngineTest, DbInitWithoutSampleLeavesTablesEmpty) {
  EmptyDatabase database(GetParam(), home());
  const std::string connect = database.connection_string();
  ASSERT_EQ(stockloc({"db", "init", "--connect", connect}).status, 0);
  const RunResult stock =
      stockloc({"stock", "3", "--item-code", "PECA-A", "--json", "--connect", connect});
  // Empty tables are a valid state: the read succeeds and the quantity is 0, unlike the missing
  // tables of the test above, where the reads fail.
  EXPECT_EQ(stock.status, 0) << stock.err;
  EXPECT_EQ(parse_json(stock.out)["outputs"]["quantity"], 0);
}

STOCKLOC_INSTANTIATE_FOR_ENGINES(HostEngineTest);
// Needed beside the line above: parameters belong to a suite by name, and a derived fixture does
// not inherit those of its base.
STOCKLOC_INSTANTIATE_FOR_ENGINES(ExplainFigures);

}  // namespace
}  // namespace stockloc::testing_host
