// Reads that really fail on a PostgreSQL server, with the sample data set: SELECT revoked on
// the location register, a table locked by another session while the entries' session has a
// statement_timeout, and the entries' connection ended by the server. Every call that reads
// what is broken answers "09999" ("a database read failed"), never a business code such as
// "no stock record" ("00340") or "no total" ("00532"); every other call answers as it does
// with nothing broken.
//
// The revoked SELECT needs a role that is not the tables' owner: it runs on pg-readonly. The
// lock and the ended connection run on postgresql and pg-readonly.
#include <gtest/gtest.h>
#include <sqlext.h>

#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "db/connection_string.h"
#include "stockloc.h"
#include "tests/lococcup/occupancy_call.h"
#include "tests/rsvcheck/order_check.h"
#include "tests/stkavail/stkavail_call.h"
#include "tests/support/engine_test.h"

namespace stockloc::faults_test {
namespace {

using testsupport::Connection;
using testsupport::Reader;
using testsupport::TestEngine;

struct FaultCall {
  std::string name;
  bool reads_stock;      // ADMAESTQ
  bool reads_locations;  // GRLALOCA
  std::function<std::string(SQLHENV, SQLHDBC)> code;
};

FaultCall stkavail(const std::string& function, const std::string& group, const std::string& item,
                   const std::string& location, const std::string& lot) {
  return {"STKAVAIL " + function + " " + group + item + " " + location + " " + lot, true,
          function == "3" || function == "4" || function == "5", [=](SQLHENV env, SQLHDBC dbc) {
            auto c = stkavail_test::StkavailCall::of(function, group, item, location, lot);
            c.run(STKAVAIL, &env, &dbc);
            return c.code();
          }};
}

FaultCall lococcup(const std::string& function, const std::string& item,
                   const std::string& location) {
  return {"LOCOCCUP " + function + " " + item + " " + location, true, false,
          [=](SQLHENV env, SQLHDBC dbc) {
            testing_lococcup::OccupancyCall c;
            c.function_code.set(function);
            c.item_code.set(item);
            c.location.set(location);
            c.quantity.set(testing_lococcup::number("2"));
            c.items.set(Decimal::whole(2));
            c.lots.set(Decimal::whole(2));
            c.weight.set(testing_lococcup::number("100"));
            c.env = env;
            c.dbc = dbc;
            c.run(LOCOCCUP);
            return std::string(c.code());
          }};
}

FaultCall rsvcheck(const db::SampleOrder& o) {
  // Order 13 has no reservations: it never reaches the stock table.
  return {"RSVCHECK " + o.order_number + " " + o.location_filter + " " + o.access_flag,
          o.order_number != "0000000013", true,
          [=](SQLHENV env, SQLHDBC dbc) { return testing::OrderCheck(o).run(RSVCHECK, env, dbc); }};
}

// Calls whose answers, with nothing broken, cover "no stock", "no total", the codes of
// every check, and plain answers.
std::vector<FaultCall> calls() {
  std::vector<FaultCall> v = {
      stkavail("1", "", "PECA-A", "R03", ""),         // 00339
      stkavail("1", "", "PECA-A", "R02", ""),         // 00000
      stkavail("2", "", "PECA-A", "EXP-01", "NONE"),  // 00340
      stkavail("3", "", "PECA-A", "", ""),
      stkavail("3", "", "PECA-Q", "", ""),  // nothing qualifies: a zero total
      stkavail("4", "FAM-A", "", "", ""),
      stkavail("5", "CM-100", "", "", ""),
      stkavail("6", "", "PECA-Z", "R01", ""),  // 00340
      stkavail("6", "", "PECA-B", "U02", ""),  // 00000
      lococcup("1", "PECA-A", "R06"),
      lococcup("3", "PECA-A", "R04"),
      lococcup("5", "PECA-A", "R05"),
      lococcup("6", "PECA-A", "R05"),
      lococcup("B", "PECA-C", "R06"),
      lococcup("F", "PECA-A", "U02"),  // 00339
      lococcup("G", "PECA-A", "U02"),
      lococcup("I", "PECA-A", "R04"),
      lococcup("E", "PECA-A", "R05"),
  };
  for (const db::SampleOrder& o : db::sample_orders()) v.push_back(rsvcheck(o));
  return v;
}

std::string one_value(SQLHDBC dbc, const std::string& sql) {
  const db::Rows rows = db::query(dbc, sql);
  if (rows.size() != 1 || !rows[0][0]) throw std::runtime_error(sql + " gave no value");
  return *rows[0][0];
}

class FailedReads : public testsupport::EngineTest {
 protected:
  void SetUp() override {
    const TestEngine target = GetParam();
    // The faults are made on the server the entries' session is on: not through a standby
    // or a pool, which may hand the session to another server.
    if (target.engine != db::Engine::postgresql ||
        (target.reader != Reader::owner && target.reader != Reader::read_only))
      GTEST_SKIP() << "a PostgreSQL server read as its owner or as a read-only role";
    EngineTest::SetUp();
    if (IsSkipped()) return;
    database().load_sample();
    entries_ = std::make_unique<Connection>(database().connection_string());
    db::configure_session(entries_->dbc(), db::Engine::postgresql);
    for (const FaultCall& c : calls_) normal_.push_back(c.code(entries_->env(), entries_->dbc()));
  }
  void TearDown() override {
    entries_.reset();
    EngineTest::TearDown();
  }

  // Every call again: "09999" where `broken` says it reads what is broken, else as before.
  void expect_failed_reads(const std::function<bool(const FaultCall&)>& broken) {
    for (std::size_t i = 0; i < calls_.size(); ++i) {
      const FaultCall& c = calls_[i];
      EXPECT_EQ(c.code(entries_->env(), entries_->dbc()), broken(c) ? "09999" : normal_[i])
          << c.name << " (with nothing broken: " << normal_[i] << ")";
    }
  }

  const std::vector<FaultCall> calls_ = calls();
  std::vector<std::string> normal_;
  std::unique_ptr<Connection> entries_;
};

TEST_P(FailedReads, SelectRevokedOnTheLocationRegister) {
  if (GetParam().reader != Reader::read_only) GTEST_SKIP() << "the owner keeps its privileges";
  const std::string role = db::attribute(database().connection_string(), "Uid");
  database().execute("REVOKE SELECT ON GRLALOCA FROM \"" + role + "\"");
  ::testing::internal::CaptureStderr();
  expect_failed_reads([](const FaultCall& c) { return c.reads_locations; });
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("permission denied"), std::string::npos) << err;
}

TEST_P(FailedReads, AStatementTimeoutWhileAnotherSessionLocksTheStockTable) {
  db::execute(entries_->dbc(), "SET statement_timeout = 200");
  SQLHDBC owner = database().owner_dbc();
  ASSERT_EQ(SQLSetConnectAttr(owner, SQL_ATTR_AUTOCOMMIT,
                              reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0),
            SQL_SUCCESS);
  db::execute(owner, "LOCK TABLE ADMAESTQ IN ACCESS EXCLUSIVE MODE");
  ::testing::internal::CaptureStderr();
  expect_failed_reads([](const FaultCall& c) { return c.reads_stock; });
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("statement timeout"), std::string::npos) << err;
  SQLEndTran(SQL_HANDLE_DBC, owner, SQL_ROLLBACK);
  SQLSetConnectAttr(owner, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0);
}

TEST_P(FailedReads, TheServerEndsTheEntriesConnection) {
  const std::string session = one_value(entries_->dbc(), "SELECT pg_backend_pid()");
  SQLHDBC owner = database().owner_dbc();
  db::query(owner, "SELECT pg_terminate_backend(" + session + ")");
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (one_value(owner, "SELECT COUNT(*) FROM pg_stat_activity WHERE pid = " + session) != "0") {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the server did not end the session";
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ::testing::internal::CaptureStderr();
  expect_failed_reads([](const FaultCall&) { return true; });
  ::testing::internal::GetCapturedStderr();
}

STOCKLOC_INSTANTIATE_FOR_ENGINES(FailedReads);

}  // namespace
}  // namespace stockloc::faults_test
