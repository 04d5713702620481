// A fresh, empty database with the schema, on one engine, for one test; removed afterwards.
#pragma once

#include <sql.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "db/connection.h"
#include "db/loader.h"
#include "tests/support/engines.h"

namespace stockloc::testsupport {

// The tests open their connections as every program of the project does.
using Connection = db::Connection;

// Where the database lives, per engine:
//   sqlite      a new file in $TMPDIR (or /tmp), "Driver=SQLite3;Database=<file>";
//   postgresql  a schema of its own on the server of STOCKLOC_TEST_PG, reached through the
//               search_path that the connection string sets (psqlODBC ConnSettings);
//   mariadb     a database of its own on the server of STOCKLOC_TEST_MARIADB (the account
//               may create and drop databases named stockloc...).
// On a cluster the owner writes to the node of STOCKLOC_TEST_GALERA (a Galera cluster), to
// the primary of STOCKLOC_TEST_PG_POOL_PRIMARY (behind pgpool) or to the MariaDB primary of
// STOCKLOC_TEST_MARIADB_PRIMARY. Names are unique across
// processes, so tests may run in parallel. The session is set up by db::configure_session and
// db::tune_session (as the hosts do) and the tables by db::create_schema. A missing variable
// or an unreachable server throws, which fails the test.
//
// The rows are always written by the owner of the tables (insert, load_sample, execute). The
// entries under test get env()/dbc(), the reader's connection:
//   pg-standby   the same schema on the hot standby of STOCKLOC_TEST_PG_STANDBY; every write
//                returns once the standby has replayed it, so the entries see it at once;
//   pg-readonly  the same schema on the same server, as the role of STOCKLOC_TEST_PG_READONLY
//                (its Uid), which the owner grants USAGE on the schema and SELECT on the
//                tables, nothing else;
//   galera       the same database on another node, STOCKLOC_TEST_GALERA_READER; every write
//                returns once that node has applied it (a read with wsrep_sync_wait);
//   pg-pool      the same schema through pgpool, STOCKLOC_TEST_PG_POOL, which sends the
//                reader's statements to one of the standbys; every write returns once that
//                standby has replayed it;
//   mariadb-replica  the same database on the replica of STOCKLOC_TEST_MARIADB_REPLICA; every
//                write returns once the replica has applied the primary's position after it
//                (MASTER_GTID_WAIT);
//   otherwise    the owner's connection itself.
class TestDatabase {
 public:
  explicit TestDatabase(TestEngine target);
  explicit TestDatabase(db::Engine engine) : TestDatabase(TestEngine{engine, Reader::owner}) {}
  ~TestDatabase();
  TestDatabase(const TestDatabase&) = delete;
  TestDatabase& operator=(const TestDatabase&) = delete;

  db::Engine engine() const { return target_.engine; }
  TestEngine target() const { return target_; }
  // The reader's handles: what the entries under test are given.
  SQLHENV env() const { return env_; }
  SQLHDBC dbc() const { return dbc_; }
  // The same handles by address, as the entries of the components take them.
  SQLHENV* env_handle() { return &env_; }
  SQLHDBC* conn_handle() { return &dbc_; }
  // Opens another reader's connection to this same database (configure_session is then up
  // to the caller).
  const std::string& connection_string() const { return reader_string_; }
  // The owner's connection, and its connection string (for another process).
  SQLHDBC owner_dbc() const { return owner_->dbc(); }
  const std::string& owner_connection_string() const;

  // Writes as the owner; returns once the reader sees the rows.
  void insert(std::string_view table, const db::Rows& rows);
  void insert(std::string_view table, const std::vector<std::string>& columns,
              const db::Rows& rows);
  void load_sample();
  void execute(std::string_view sql);
  // Stores the reservations of order `from` again under order number `to`, as the owner,
  // without waiting for the reader: a replica may not hold them yet.
  void copy_order(std::string_view from, std::string_view to);
  // The position of the owner's writes so far, as --after takes it: the WAL position on
  // PostgreSQL, the binary log's GTIDs on MariaDB; on Galera, whose wait is a causal read
  // whatever the token names, any GTID.
  std::string write_token();
  // Reads as the owner.
  db::Rows query(std::string_view sql);
  // Returns once the reader has every write of the owner (at once but on a standby or another
  // node of a cluster); throws when a standby does not catch up within a minute.
  void wait_for_reader();

 private:
  class Storage;

  TestEngine target_;
  std::unique_ptr<Storage> storage_;  // declared before the connections: removed after them
  std::unique_ptr<Connection> owner_;
  std::string reader_string_;
  std::unique_ptr<Connection> reader_;  // null when the owner reads
  SQLHENV env_ = SQL_NULL_HENV;
  SQLHDBC dbc_ = SQL_NULL_HDBC;
};

}  // namespace stockloc::testsupport
