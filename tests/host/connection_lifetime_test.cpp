// The statement cache over a connection's life, as our hosts declare it (host/session/
// connection.h): a connection the server ends is found lost and its cache ended; the next
// connection, opened where the last one was (the driver manager often hands out the same
// handle address again), prepares its statements anew and answers right. Twice in a row on
// the engines whose server can end a session, and for a connection closed and opened again on
// every engine. And no read lock kept between calls.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "db/connection_string.h"
#include "host/session/connection.h"
#include "stockloc.h"
#include "stockloc_statement_cache.h"
#include "tests/rsvcheck/order_check.h"
#include "tests/support/engine_test.h"
#include "tests/support/suite_root.h"

namespace stockloc::host_test {
namespace {

using db::Engine;

stockloc_rsvcheck_fn rsvcheck() {
  static const stockloc_rsvcheck_fn entry = testsupport::load_entry<stockloc_rsvcheck_fn>(
      STOCKLOC_SUITE_ROOT, "PGMS/STK/RSVCHECK.so", "RSVCHECK");
  return entry;
}

std::string check(const char* order, host::Connection& connection) {
  testing::OrderCheck c(order);
  return c.run_with(rsvcheck(), connection.env_handle(), connection.conn_handle());
}

void end_session(Engine engine, testsupport::TestDatabase& database, SQLHDBC victim) {
  const char* own =
      engine == Engine::postgresql ? "SELECT pg_backend_pid()" : "SELECT CONNECTION_ID()";
  const db::Rows rows = db::query(victim, own);
  ASSERT_EQ(rows.size(), 1u);
  const std::string session = *rows[0][0];
  if (engine == Engine::postgresql)
    database.query("SELECT pg_terminate_backend(" + session + ")");
  else
    database.execute("KILL CONNECTION " + session);
}

class ConnectionLifetime : public testsupport::EngineTestOf<Engine> {};

TEST_P(ConnectionLifetime, EndedSessionsAndReopenedConnectionsAnswerRight) {
  const Engine engine = GetParam();
  database().load_sample();
  host::ConnectionOptions options;
  options.connect = database().connection_string();
  ASSERT_TRUE(options.statement_cache);

  auto connection = std::make_unique<host::Connection>(options);
  ASSERT_TRUE(connection->statement_cache());
  EXPECT_EQ(check("0000000001", *connection), "00000");
  EXPECT_EQ(check("0000000010", *connection), "01494");
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    if (engine != Engine::sqlite) {
      end_session(engine, database(), connection->dbc());
      EXPECT_EQ(check("0000000001", *connection), "09999");
      EXPECT_TRUE(connection->lost());
      // Found lost: the cache is ended, so the host may declare the handle again.
      EXPECT_FALSE(connection->statement_cache());
    }
    const SQLHDBC before = connection->dbc();
    connection.reset();
    // Nothing of the closed connection is kept under its handle.
    EXPECT_EQ(stockloc_statement_cache_end(before), 1);
    connection = std::make_unique<host::Connection>(options);
    ASSERT_TRUE(connection->statement_cache());
    for (int again = 0; again < 2; ++again) {
      EXPECT_EQ(check("0000000001", *connection), "00000");
      EXPECT_EQ(check("0000000010", *connection), "01494");
      EXPECT_EQ(check("0000000002", *connection), "00490");
    }
  }
}

STOCKLOC_INSTANTIATE_FOR_ENGINES(ConnectionLifetime);

// Between two calls no statement kept by the cache holds a cursor, so no read lock stays on
// the SQLite file: another process takes the exclusive lock at once (no busy wait), and the
// next call answers.
TEST(StatementCacheLocks, AnotherProcessTakesTheExclusiveLockBetweenTwoCalls) {
  testsupport::TestDatabase database(Engine::sqlite);
  database.load_sample();
  const std::string file = db::attribute(database.connection_string(), "Database");
  ASSERT_FALSE(file.empty());
  host::ConnectionOptions options;
  options.connect = database.connection_string();
  host::Connection connection(options);
  ASSERT_TRUE(connection.statement_cache());
  const std::string exclusive = "sqlite3 -cmd '.timeout 0' '" + file +
                                "' 'BEGIN EXCLUSIVE; COMMIT;' </dev/null >/dev/null 2>&1";
  for (const char* order : {"0000000001", "0000000010", "0000000002", "0000000001"}) {
    SCOPED_TRACE(order);
    const std::string answer = check(order, connection);
    EXPECT_NE(answer, "09999");
    EXPECT_EQ(std::system(exclusive.c_str()), 0) << "the file is still locked after a call";
  }
  EXPECT_EQ(check("0000000010", connection), "01494");
}

}  // namespace
}  // namespace stockloc::host_test
