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
#include "tests/support/engines.h"
#include "tests/support/test_database.h"

namespace stockloc::testing_host {
namespace {

using ::testing::HasSubstr;

std::string upper(std::string_view name) {
  std::string text(name);
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

class HostEngineTest : public HostTest, public ::testing::WithParamInterface<db::Engine> {
 protected:
  void SetUp() override {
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
  EXPECT_EQ(parse_json(lot.out)["outputs"]["entry_date"], "2024-01-15");

  const RunResult occupancy =
      stockloc({"occupancy", "1", "--location", "R06", "--json", "--connect", connect});
  ASSERT_EQ(occupancy.status, 0) << occupancy.err;
  const Json totals = parse_json(occupancy.out)["outputs"];
  EXPECT_EQ(totals["weight"], 30.0);
  EXPECT_EQ(totals["volume"], 0.4);
  EXPECT_EQ(totals["area"], 1.0);

  const RunResult list = stockloc({"check-order", "--orders", "-", "--json", "--connect", connect},
                                  with_input("1\nx\n3\n"));
  EXPECT_EQ(list.status, 1);
  const std::vector<Json> lines = parse_json_lines(list.out);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[2]["return_code"], "01097");
  EXPECT_EQ(lines[3]["summary"]["invalid"], 1);

  const RunResult missing = stockloc({"check-order", "99999", "--json", "--connect", connect});
  EXPECT_EQ(missing.status, 0) << missing.err;
  EXPECT_EQ(parse_json(missing.out)["notes"][0], "the order has no reservations");
}

TEST_P(HostEngineTest, ExplainMarksEveryFailedCheck) {
  testsupport::TestDatabase database(GetParam());
  database.load_sample();
  const std::string connect = database.connection_string();
  expect_marks([&](std::vector<std::string> args, RunOptions options) {
    args.insert(args.end(), {"--connect", connect});
    return stockloc(std::move(args), std::move(options));
  });
}

TEST_P(HostEngineTest, DbInitCreatesSchemaAndSample) {
  EmptyDatabase database(GetParam(), home());
  const std::string connect = database.connection_string();

  // Without tables every read fails: the entries answer "09999", never "00000".
  const RunResult before = stockloc({"check-order", "1", "--json", "--connect", connect});
  EXPECT_EQ(before.status, 1);
  EXPECT_EQ(parse_json(before.out)["return_code"], "09999");

  const RunResult init = stockloc({"db", "init", "--sample", "--json", "--connect", connect});
  ASSERT_EQ(init.status, 0) << init.err;
  const Json done = parse_json(init.out);
  EXPECT_EQ(done["engine"], db::engine_name(GetParam()));
  EXPECT_TRUE(done["sample"]);
  EXPECT_EQ(stockloc({"check-order", "--sample", "--connect", connect}).status, 0);

  // Once the tables exist a second schema is refused: status 1, one line naming the table.
  const RunResult again = stockloc({"db", "init", "--connect", connect});
  EXPECT_EQ(again.status, 1);
  EXPECT_THAT(again.err, HasSubstr("the table VNDAOERE exists already"));
  EXPECT_THAT(again.err, HasSubstr("--replace"));
  EXPECT_EQ(std::count(again.err.begin(), again.err.end(), '\n'), 1) << again.err;

  // --replace drops the tables (rows and all) and creates them anew.
  const RunResult replaced = stockloc({"db", "init", "--replace", "--json", "--connect", connect});
  ASSERT_EQ(replaced.status, 0) << replaced.err;
  EXPECT_TRUE(parse_json(replaced.out)["replaced"]);
  const RunResult emptied = stockloc({"check-order", "2", "--json", "--connect", connect});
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
  EXPECT_EQ(stock.status, 0) << stock.err;
  EXPECT_EQ(parse_json(stock.out)["outputs"]["quantity"], 0);
}

STOCKLOC_INSTANTIATE_FOR_ENGINES(HostEngineTest);

}  // namespace
}  // namespace stockloc::testing_host
