// The server ends the entry's connection while RSVCHECK's location loop has rows pending:
// a test double of AUXPROGB, called for every row of that loop, has the server end the
// connection from a second connection on its first call. The check answers "09999" (a read
// failed), leaves no statement open and does not crash; the next call, on a new connection,
// answers as if nothing had happened.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

#include "interposer/call_counter.h"
#include "stockloc.h"
#include "tests/rsvcheck/order_check.h"
#include "tests/support/engine_test.h"
#include "tests/support/suite_root.h"

namespace stockloc::faults_test {
namespace {

using db::Engine;
using testing::OrderCheck;
using testsupport::Connection;
using testsupport::TestDatabase;

// What the AUXPROGB double does on each call; it accepts when nothing is set.
std::function<void()> g_on_auxprogb;
int g_auxprogb_calls = 0;

}  // namespace
}  // namespace stockloc::faults_test

int stockloc_spy_call(const char* program, void**) {
  using namespace stockloc::faults_test;
  if (std::string(program) == "AUXPROGB") {
    ++g_auxprogb_calls;
    if (g_on_auxprogb) g_on_auxprogb();
  }
  return 0;
}

namespace stockloc::faults_test {
namespace {

stockloc_rsvcheck_fn rsvcheck() {
  static const stockloc_rsvcheck_fn entry = testsupport::load_entry<stockloc_rsvcheck_fn>(
      STOCKLOC_FAULT_ROOT, "PGMS/STK/RSVCHECK.so", "RSVCHECK");
  return entry;
}

std::string one_value(SQLHDBC dbc, const std::string& sql) {
  const db::Rows rows = db::query(dbc, sql);
  if (rows.size() != 1 || !rows[0][0]) throw std::runtime_error(sql + " gave no value");
  return *rows[0][0];
}

// The server's own number of a connection, and ending it from another connection: returns
// once the server no longer lists it.
std::string session_of(Engine engine, SQLHDBC dbc) {
  return one_value(
      dbc, engine == Engine::postgresql ? "SELECT pg_backend_pid()" : "SELECT CONNECTION_ID()");
}

void end_session(Engine engine, SQLHDBC other, const std::string& session) {
  if (engine == Engine::postgresql)
    db::query(other, "SELECT pg_terminate_backend(" + session + ")");
  else
    db::execute(other, "KILL CONNECTION " + session);
  const std::string listed =
      engine == Engine::postgresql
          ? "SELECT COUNT(*) FROM pg_stat_activity WHERE pid = " + session
          : "SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE ID = " + session;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (one_value(other, listed) != "0") {
    if (std::chrono::steady_clock::now() > deadline)
      throw std::runtime_error("the server did not end session " + session);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

class ConnectionKilled : public ::testing::TestWithParam<Engine> {
 protected:
  void SetUp() override {
    STOCKLOC_SKIP_UNLESS_SELECTED(GetParam());
    database_ = std::make_unique<TestDatabase>(GetParam());
    database_->load_sample();
    g_on_auxprogb = nullptr;
    g_auxprogb_calls = 0;
  }
  void TearDown() override { g_on_auxprogb = nullptr; }

  // RSVCHECK on the handles given; the return code.
  static std::string check(const std::string& order, SQLHENV env, SQLHDBC dbc) {
    OrderCheck c(order);
    SQLHENV e = env;
    SQLHDBC d = dbc;
    rsvcheck()(c.order_number.data(), c.location_filter.data(), c.access_flag.data(),
               c.location_submit_flag.data(), c.user_context.data(), c.employee_registration.data(),
               c.return_code.data(), c.company.data(), c.unit.data(), c.db_kind.data(), &e, &d);
    return std::string(c.return_code.view());
  }

  std::unique_ptr<TestDatabase> database_;
};

TEST_P(ConnectionKilled, InTheRowLoopAReadFailsAndTheNextConnectionAnswers) {
  // Order 10 passes its item and location phases and fails on weight in the capacity phase,
  // after the location loop: 01494 when nothing goes wrong.
  const Engine engine = GetParam();
  struct Case {
    const char* order;
    const char* code;
  };
  for (const Case& c : {Case{"0000000010", "01494"}, Case{"0000000001", "00000"}}) {
    SCOPED_TRACE(c.order);
    auto victim = std::make_unique<Connection>(database_->connection_string());
    db::configure_session(victim->dbc(), engine);
    const std::string session = session_of(engine, victim->dbc());
    Connection killer(database_->connection_string());
    g_auxprogb_calls = 0;
    g_on_auxprogb = [&] {
      if (g_auxprogb_calls == 1) end_session(engine, killer.dbc(), session);
    };

    // The statements of the calls, counted by the interposer.
    interposer::CallCounter statements(interposer::driver_manager());
    std::optional<interposer::ScopedLayer> counted(std::in_place, statements);
    EXPECT_EQ(check(c.order, victim->env(), victim->dbc()), "09999");
    EXPECT_GE(g_auxprogb_calls, 1) << "the location loop was not reached";
    EXPECT_GT(statements.statements_allocated(), 0u);
    EXPECT_EQ(statements.open_statements(), 0) << "a statement was left allocated";
    counted.reset();
    victim.reset();  // disconnecting a connection the server ended

    g_on_auxprogb = nullptr;
    Connection fresh(database_->connection_string());
    db::configure_session(fresh.dbc(), engine);
    statements.reset();
    counted.emplace(statements);
    EXPECT_EQ(check(c.order, fresh.env(), fresh.dbc()), c.code);
    EXPECT_GT(statements.statements_allocated(), 0u);
    EXPECT_EQ(statements.open_statements(), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Engines, ConnectionKilled,
                         ::testing::Values(Engine::postgresql, Engine::mariadb),
                         [](const ::testing::TestParamInfo<Engine>& param_info) {
                           return testsupport::engine_param_name(param_info);
                         });

}  // namespace
}  // namespace stockloc::faults_test
