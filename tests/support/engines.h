// The database engines a test run covers, and instantiating a test suite once per engine.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "db/loader.h"

namespace stockloc::testsupport {

// Which connection a test's entries read through. The fixture rows are always written by the
// owner of the test's tables on the server itself (for a cluster: the node that takes writes).
enum class Reader {
  owner,        // the owner's own connection
  standby,      // a connection to a hot standby of the PostgreSQL server (STOCKLOC_TEST_PG_STANDBY)
  read_only,    // a connection of a role granted only USAGE and SELECT (STOCKLOC_TEST_PG_READONLY)
  galera_node,  // another node of a Galera cluster (STOCKLOC_TEST_GALERA_READER) than the one
                // the owner writes to (STOCKLOC_TEST_GALERA)
  pool,     // pgpool-II (STOCKLOC_TEST_PG_POOL), balancing reads over the streaming standbys of a
            // primary, which the owner writes to (STOCKLOC_TEST_PG_POOL_PRIMARY)
  patroni,  // HAProxy's replica port of a Patroni cluster (STOCKLOC_TEST_PATRONI); the owner
            // writes through its primary port (STOCKLOC_TEST_PATRONI_PRIMARY)
  replica,  // a MariaDB replica (STOCKLOC_TEST_MARIADB_REPLICA) of a primary by GTID
            // replication, which the owner writes to (STOCKLOC_TEST_MARIADB_PRIMARY)
};

// What a test runs on: an engine and the connection its entries read through. Named in
// STOCKLOC_TEST_ENGINES as "sqlite", "postgresql", "mariadb", "pg-standby", "pg-readonly",
// "galera", "pg-pool", "patroni", "mariadb-replica".
struct TestEngine {
  db::Engine engine = db::Engine::sqlite;
  Reader reader = Reader::owner;
  // The reader's connection declares its statement cache (include/stockloc_statement_cache.h)
  // as our hosts do, so the entries run their statements prepared and kept: the same engine
  // and name in STOCKLOC_TEST_ENGINES, "_cached" after its test name.
  bool cached = false;

  friend bool operator==(const TestEngine&, const TestEngine&) = default;
  friend bool operator==(const TestEngine& target, db::Engine engine) {
    return target.engine == engine;
  }
};

// "sqlite", ..., "pg-standby", "pg-readonly", "galera", "pg-pool".
std::string test_engine_name(TestEngine target);

// The engines of a comma-separated list such as "sqlite,postgresql" (spaces allowed; an
// empty list means "sqlite"). Throws std::invalid_argument for an unknown or repeated name.
std::vector<TestEngine> parse_engine_list(std::string_view list);

// The engines named by STOCKLOC_TEST_ENGINES, "sqlite" when it is not set. An engine listed
// must be reachable: a test on it fails, it is never skipped.
std::vector<TestEngine> engines();

// Every engine the tests know. Suites are instantiated over all of them, so that the list of
// tests does not depend on the environment of the build; a test of an engine that
// STOCKLOC_TEST_ENGINES does not name is skipped (EngineTest does this in SetUp). A suite
// whose parameter is db::Engine runs on the three engines themselves; one whose parameter is
// TestEngine also on the standby, through the read-only role, on the Galera cluster and through
// pgpool, and on the three engines and pgpool with the statement cache declared.
template <class Param>
std::vector<Param> all_engines();
template <>
std::vector<db::Engine> all_engines<db::Engine>();
template <>
std::vector<TestEngine> all_engines<TestEngine>();

// Whether STOCKLOC_TEST_ENGINES names the engine; throws std::invalid_argument for a bad list.
bool selected(TestEngine target);
bool selected(db::Engine engine);

// "sqlite", "postgresql", ..., "pg_standby", "pg_readonly", "galera", "pg_pool", and
// "sqlite_cached", ...: the suffix of a test's name.
std::string engine_param_name(const ::testing::TestParamInfo<db::Engine>& info);
std::string engine_param_name(const ::testing::TestParamInfo<TestEngine>& info);

// Shows a target by its name in test messages.
inline void PrintTo(const TestEngine& target, std::ostream* out) {
  *out << test_engine_name(target) << (target.cached ? " (statement cache)" : "");
}

}  // namespace stockloc::testsupport

namespace stockloc::db {
// Shows an engine by its name in test messages.
inline void PrintTo(Engine engine, std::ostream* out) { *out << engine_name(engine); }
}  // namespace stockloc::db

// Instantiates every TEST_P of a suite whose parameter is db::Engine or TestEngine on each
// engine, as Engines/<suite>.<test>/<engine>. The suite's SetUp skips the engines not
// selected: derive the fixture from EngineTest, or begin SetUp with
// STOCKLOC_SKIP_UNLESS_SELECTED(GetParam()).
#define STOCKLOC_INSTANTIATE_FOR_ENGINES(suite)                                      \
  INSTANTIATE_TEST_SUITE_P(                                                          \
      Engines, suite,                                                                \
      ::testing::ValuesIn(::stockloc::testsupport::all_engines<suite::ParamType>()), \
      [](const ::testing::TestParamInfo<suite::ParamType>& param_info) {             \
        return ::stockloc::testsupport::engine_param_name(param_info);               \
      })

#define STOCKLOC_SKIP_UNLESS_SELECTED(engine)                                                     \
  do {                                                                                            \
    if (!::stockloc::testsupport::selected(engine))                                               \
      GTEST_SKIP() << "STOCKLOC_TEST_ENGINES does not name " << ::testing::PrintToString(engine); \
  } while (false)
