// check-order --after TOKEN on a replica (a PostgreSQL hot standby, a Galera node, a MariaDB
// replica): an order written on the primary and checked on the replica at once, again and
// again, is answered from its own rows each time.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "db/loader.h"
#include "tests/host/host_fixture.h"
#include "tests/host/json_lines.h"
#include "tests/support/engines.h"
#include "tests/support/test_database.h"

namespace stockloc::testing_host {
namespace {

using testsupport::Reader;
using testsupport::TestEngine;

class ReadAfterTest : public HostTest, public ::testing::WithParamInterface<TestEngine> {
 protected:
  void SetUp() override {
    STOCKLOC_SKIP_UNLESS_SELECTED(GetParam());
    HostTest::SetUp();
  }
};

// A token of a write the replica never receives.
std::string unreached_token(TestEngine target) {
  return target.engine == db::Engine::postgresql ? "FFFFFFFF/0" : "0-1-99999999999";
}

TEST_P(ReadAfterTest, AnOrderWrittenOnThePrimaryIsCheckedOnTheReplicaAtOnce) {
  testsupport::TestDatabase database(GetParam());
  database.load_sample();
  const std::string replica = database.connection_string();
  // Each new order holds the reservations of sample order 2, and answers as it does.
  const RunResult two = stockloc({"check-order", "2", "--json", "--connect", replica});
  const Json model = parse_json(two.out);
  ASSERT_EQ(model["return_code"], "00490") << two.err;

  for (int i = 0; i < 25; ++i) {
    char order[11];
    std::snprintf(order, sizeof order, "%010d", 9000 + i);
    database.copy_order("0000000002", order);
    const RunResult checked = stockloc({"check-order", order, "--after", database.write_token(),
                                        "--timeout", "20", "--json", "--connect", replica});
    const Json report = parse_json(checked.out);
    EXPECT_EQ(report["return_code"], "00490") << "order " << order << ": " << checked.out;
    EXPECT_FALSE(report.contains("notes")) << "order " << order << ": " << checked.out;
  }
  if (GetParam().reader == Reader::galera_node) return;
  // A write the replica has not applied within --timeout: the check cannot be made.
  const std::string token = unreached_token(GetParam());
  const RunResult ahead = stockloc(
      {"check-order", "2", "--after", token, "--timeout", "1", "--json", "--connect", replica});
  const Json report = parse_json(ahead.out);
  EXPECT_EQ(report["return_code"], "09999") << ahead.out;
  EXPECT_THAT(report["notes"].dump(),
              ::testing::HasSubstr("did not hold the write of --after " + token));
}

// A replica whose applier waits for a table that a reader of the replica has locked: the
// write is not there, and a check after its token cannot be made until the lock is gone; the
// primary answers after the token at once.
TEST_P(ReadAfterTest, AReplicaThatHasNotAppliedTheWriteAnswersOnlyOnceItHas) {
  if (GetParam().reader != Reader::replica) GTEST_SKIP() << "a MariaDB replica";
  testsupport::TestDatabase database(GetParam());
  database.load_sample();
  const std::string replica = database.connection_string();
  for (int round = 0; round < 3; ++round) {
    char order[11];
    std::snprintf(order, sizeof order, "%010d", 9100 + round);
    db::Connection holder(replica);
    db::execute(holder.dbc(), "LOCK TABLES VNDAOERE READ");
    database.copy_order("0000000002", order);
    const std::string token = database.write_token();

    const Json stale =
        parse_json(stockloc({"check-order", order, "--json", "--connect", replica}).out);
    EXPECT_EQ(stale["return_code"], "00000") << "round " << round << ": " << stale.dump();
    EXPECT_THAT(stale["notes"].dump(), ::testing::HasSubstr("no reservations"));
    const RunResult waited = stockloc(
        {"check-order", order, "--after", token, "--timeout", "1", "--json", "--connect", replica});
    const Json refused = parse_json(waited.out);
    EXPECT_EQ(refused["return_code"], "09999") << "round " << round << ": " << waited.out;
    EXPECT_THAT(refused["notes"].dump(),
                ::testing::HasSubstr("did not hold the write of --after " + token));
    // The primary holds its own write at once (its replication never applied it).
    const Json primary =
        parse_json(stockloc({"check-order", order, "--after", token, "--timeout", "1", "--json",
                             "--connect", database.owner_connection_string()})
                       .out);
    EXPECT_EQ(primary["return_code"], "00490") << "round " << round << ": " << primary.dump();

    db::execute(holder.dbc(), "UNLOCK TABLES");
    const RunResult checked = stockloc({"check-order", order, "--after", token, "--timeout", "20",
                                        "--json", "--connect", replica});
    const Json report = parse_json(checked.out);
    EXPECT_EQ(report["return_code"], "00490") << "round " << round << ": " << checked.out;
    EXPECT_FALSE(report.contains("notes")) << "round " << round << ": " << checked.out;
  }
}

INSTANTIATE_TEST_SUITE_P(Replicas, ReadAfterTest,
                         ::testing::Values(TestEngine{db::Engine::postgresql, Reader::standby},
                                           TestEngine{db::Engine::mariadb, Reader::galera_node},
                                           TestEngine{db::Engine::mariadb, Reader::replica}),
                         [](const ::testing::TestParamInfo<TestEngine>& param_info) {
                           return testsupport::engine_param_name(param_info);
                         });

}  // namespace
}  // namespace stockloc::testing_host
