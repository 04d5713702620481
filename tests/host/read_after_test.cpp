// check-order --after TOKEN on a replica: an order written on the primary and checked on the
// replica at once, again and again, is answered from its own rows each time.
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

// The token of the writes so far, taken on the primary (a Galera node's reads wait without
// one: any token of the form will do).
std::string write_token(testsupport::TestDatabase& database) {
  if (database.engine() != db::Engine::postgresql) return "0-1-1";
  return *database.query("SELECT pg_current_wal_lsn()").at(0).at(0);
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
    // Written without waiting for the replica (TestDatabase::execute would wait).
    db::execute(database.owner_dbc(),
                "INSERT INTO VNDAOERE (AOERE_EMPRESA, AOERE_UNIDADE, AOERE_NUMERO_OE, "
                "AOERE_COD_ITEM, AOERE_LOTE, AOERE_LOCALIZACAO, AOERE_QTD_RESERVA) "
                "SELECT AOERE_EMPRESA, AOERE_UNIDADE, '" +
                    std::string(order) +
                    "', AOERE_COD_ITEM, AOERE_LOTE, AOERE_LOCALIZACAO, AOERE_QTD_RESERVA "
                    "FROM VNDAOERE WHERE AOERE_NUMERO_OE = '0000000002'");
    const RunResult checked = stockloc({"check-order", order, "--after", write_token(database),
                                        "--timeout", "20", "--json", "--connect", replica});
    const Json report = parse_json(checked.out);
    EXPECT_EQ(report["return_code"], "00490") << "order " << order << ": " << checked.out;
    EXPECT_FALSE(report.contains("notes")) << "order " << order << ": " << checked.out;
  }
  if (database.engine() != db::Engine::postgresql) return;
  // A write the standby has not replayed within --timeout: the check cannot be made.
  const RunResult ahead = stockloc({"check-order", "2", "--after", "FFFFFFFF/0", "--timeout", "1",
                                    "--json", "--connect", replica});
  const Json report = parse_json(ahead.out);
  EXPECT_EQ(report["return_code"], "09999") << ahead.out;
  EXPECT_THAT(report["notes"].dump(),
              ::testing::HasSubstr("did not hold the write of --after FFFFFFFF/0"));
}

INSTANTIATE_TEST_SUITE_P(Replicas, ReadAfterTest,
                         ::testing::Values(TestEngine{db::Engine::postgresql, Reader::standby},
                                           TestEngine{db::Engine::mariadb, Reader::galera_node}),
                         [](const ::testing::TestParamInfo<TestEngine>& param_info) {
                           return testsupport::engine_param_name(param_info);
                         });

}  // namespace
}  // namespace stockloc::testing_host
