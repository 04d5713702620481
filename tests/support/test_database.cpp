/*
 * Gives a test a database of its own: a SQLite file, a PostgreSQL schema or a MariaDB database,
 * created by Storage and dropped with it. An owner connection makes the tables and writes the
 * rows; depending on the target, a second connection to a replica, another node, a pool or a
 * restricted role does the reading. Construction runs in a fixed order: storage, owner session,
 * tables, reader string, reader session, then the optional statement cache. The insert,
 * load_sample and execute calls end in wait_for_reader, so a lagging reader cannot make a test see
 * old rows.
 */
#include "tests/support/test_database.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <random>
#include <stdexcept>
#include <thread>

#include "db/connection_string.h"
#include "stockloc_statement_cache.h"

namespace stockloc::testsupport {

namespace {

// "stockloc_t_<pid>_<n>_<random>": unique across the processes of a parallel test run.
std::string unique_name() {
  // The pid separates processes, the counter separates calls within one, and the salt, drawn once
  // per process, separates runs that happen to get the same pid. The second call in process 4321
  // with salt 0x1a2b gives "stockloc_t_4321_1_00001a2b". The longest possible result is about 51
  // characters, so the buffer never truncates it, and its letters, digits and underscores need no
  // quoting in SQL.
  static std::atomic<unsigned> counter{0};
  static const unsigned salt = std::random_device{}();
  char name[64];
  std::snprintf(name, sizeof name, "stockloc_t_%ld_%u_%08x", static_cast<long>(getpid()), counter++,
                salt);
  return name;
}

std::string required_variable(const char* name, db::Engine engine) {
  const char* value = std::getenv(name);
  // An empty variable counts as missing, so the test fails here with the variable's name instead
  // of later with a driver error.
  if (!value || !*value)
    throw std::runtime_error(std::string(name) +
                             " is not set: it must hold the ODBC connection "
                             "string of the " +
                             std::string(db::engine_name(engine)) + " server for the tests");
  return value;
}

// The server the owner of a target's tables writes to.
const char* owner_variable(TestEngine target) {
  switch (target.reader) {
    case Reader::galera_node:
      return "STOCKLOC_TEST_GALERA";
    case Reader::pool:
      return "STOCKLOC_TEST_PG_POOL_PRIMARY";
    case Reader::patroni:
      return "STOCKLOC_TEST_PATRONI_PRIMARY";
    case Reader::replica:
      return "STOCKLOC_TEST_MARIADB_PRIMARY";
    case Reader::owner:
    case Reader::standby:
    case Reader::read_only:
      break;
  }
  // The standby and read-only readers look at the plain PostgreSQL server's own data, so their
  // owner writes to the same server as a target without a separate reader.
  return target.engine == db::Engine::postgresql ? "STOCKLOC_TEST_PG" : "STOCKLOC_TEST_MARIADB";
}

// A connection string of a server that reaches the schema (PostgreSQL) or database (MariaDB)
// `name` on it.
// The connection string of the run, and with the statement cache as our hosts open it then:
// psqlODBC preparing on the server.
std::string for_path(const std::string& connection, TestEngine target) {
  // The string counts as psqlODBC's when with_driver_defaults would change it or when it already
  // names UseServerSidePrepare. Other strings, and targets without the cache, pass through
  // untouched.
  const bool psqlodbc = db::with_driver_defaults(connection, true) != connection ||
                        !db::attribute(connection, "UseServerSidePrepare").empty();
  if (!target.cached || !psqlodbc) return connection;
  return db::with_attribute(connection, "UseServerSidePrepare", "1");
}

// Points a server's string at one test's storage. On PostgreSQL the driver runs the SET on
// connecting, so unqualified table names resolve to the schema. On MariaDB any DB attribute is
// dropped first, since it is another spelling of Database and would compete with the new value.
std::string reaching(const std::string& server, db::Engine engine, const std::string& name) {
  if (engine == db::Engine::postgresql)
    return db::with_attribute(server, "ConnSettings", "SET search_path TO " + name);
  return db::with_attribute(db::without_attribute(server, "DB"), "Database", name);
}

// Runs a read on a node of a Galera cluster once the node has applied every write that the
// cluster committed before it (wsrep_sync_wait); the session reads as before afterwards.
void read_in_causal_order(SQLHDBC node, std::string_view read) {
  db::execute(node, "SET SESSION wsrep_sync_wait = 1");
  // The rows are discarded; only the wait that the server makes before answering matters.
  db::query(node, read);
  db::execute(node, "SET SESSION wsrep_sync_wait = 0");
}

// Waits until a MariaDB replica has applied every write its primary had made, at most a
// minute.
void apply_on_replica(SQLHDBC primary, SQLHDBC replica) {
  const db::Rows position = db::query(primary, "SELECT @@GLOBAL.gtid_binlog_pos");
  if (position.size() != 1 || position[0].size() != 1 || !position[0][0])
    throw std::runtime_error("the primary gave no GTID position");
  const db::Rows waited = db::query(replica, "SELECT MASTER_GTID_WAIT(?, 60)", {*position[0][0]});
  // MASTER_GTID_WAIT answers 0 once the position is applied and -1 on timeout; a null answer also
  // differs from "0" and throws.
  if (waited.empty() || waited[0].empty() || waited[0][0] != "0")
    throw std::runtime_error("the replica did not apply " + *position[0][0] + " within a minute");
}

}  // namespace

// The file, schema or database that holds one test's tables; removed on destruction.
class TestDatabase::Storage {
 public:
  explicit Storage(TestEngine target) : engine_(target.engine) {
    const db::Engine engine = target.engine;
    switch (engine) {
      case db::Engine::sqlite: {
        const char* directory = std::getenv("TMPDIR");
        std::string path = std::string(directory && *directory ? directory : "/tmp") +
                           "/stockloc-test-XXXXXX.sqlite";
        // The 7 is the length of ".sqlite", which mkstemps keeps while it replaces the X's in path
        // itself. The file is left empty, which SQLite accepts as a new database.
        const int fd = mkstemps(path.data(), 7);
        if (fd < 0) throw std::runtime_error("cannot create a file like " + path);
        close(fd);
        name_ = path;
        connection_string_ = "Driver=SQLite3;Database=" + path + ";Timeout=10000";
        break;
      }
      case db::Engine::postgresql:
      case db::Engine::mariadb:
        // admin_ has to be set before administer runs, because that connects with it.
        admin_ = required_variable(owner_variable(target), engine);
        name_ = unique_name();
        administer((engine == db::Engine::postgresql ? "CREATE SCHEMA " : "CREATE DATABASE ") +
                   name_);
        connection_string_ = reaching(admin_, engine, name_);
        break;
    }
  }

  ~Storage() {
    try {
      switch (engine_) {
        case db::Engine::sqlite:
          // The empty suffix is the database file itself, the others are SQLite's side files.
          // Those that do not exist make remove fail, which is ignored.
          for (const char* suffix : {"", "-journal", "-wal", "-shm"})
            std::remove((name_ + suffix).c_str());
          break;
        case db::Engine::postgresql:
          administer("DROP SCHEMA " + name_ + " CASCADE");
          break;
        case db::Engine::mariadb:
          administer("DROP DATABASE " + name_);
          break;
      }
    } catch (const std::exception& e) {
      // An exception leaving a destructor would end the whole test program, so a failed removal is
      // only reported.
      std::cerr << "cannot remove test database " << name_ << ": " << e.what() << '\n';
    }
  }

  const std::string& connection_string() const { return connection_string_; }
  const std::string& name() const { return name_; }

 private:
  void administer(const std::string& sql) const {
    // Connects afresh for each statement, with the server's original string, so a drop never runs
    // from a session that sits inside the database being dropped.
    Connection admin(admin_);
    db::execute(admin.dbc(), sql);
  }

  db::Engine engine_;
  std::string admin_;  // connection string of the server's own database
  std::string name_;   // file, schema or database
  std::string connection_string_;
};

// If a later step throws, the members already built are still destroyed, so the storage is removed
// even though the destructor body does not run.
TestDatabase::TestDatabase(TestEngine target)
    : target_(target),
      storage_(std::make_unique<Storage>(target)),
      owner_(std::make_unique<Connection>(for_path(storage_->connection_string(), target))),
      reader_string_(for_path(storage_->connection_string(), target)) {
  // Compares the engine that really answers with the requested one before any table is created, so
  // a variable pointing at the wrong server fails clearly.
  const db::Engine reached = db::detect_engine(owner_->dbc());
  if (reached != target.engine)
    throw std::runtime_error("the connection for " + std::string(db::engine_name(target.engine)) +
                             " reaches " + std::string(db::engine_name(reached)));
  db::configure_session(owner_->dbc(), target.engine);
  db::tune_session(owner_->dbc(), target.engine);
  db::create_schema(owner_->dbc(), target.engine);

  const std::string& name = storage_->name();
  switch (target.reader) {
    case Reader::owner:
      break;
    case Reader::standby:
      reader_string_ = reaching(required_variable("STOCKLOC_TEST_PG_STANDBY", target.engine),
                                target.engine, name);
      break;
    case Reader::galera_node: {
      const std::string node = required_variable("STOCKLOC_TEST_GALERA_READER", target.engine);
      // The other node creates the database a moment after the owner's node did.
      Connection waiting(node);
      // Connects with the node's own string, as the new database may not exist there yet. Once
      // this read returns, the node has applied the CREATE DATABASE and a connection naming it can
      // open.
      read_in_causal_order(waiting.dbc(), "SELECT COUNT(*) FROM information_schema.SCHEMATA");
      reader_string_ = reaching(node, target.engine, name);
      break;
    }
    case Reader::pool:
      reader_string_ = for_path(
          reaching(required_variable("STOCKLOC_TEST_PG_POOL", target.engine), target.engine, name),
          target);
      break;
    case Reader::patroni:
      reader_string_ =
          reaching(required_variable("STOCKLOC_TEST_PATRONI", target.engine), target.engine, name);
      break;
    case Reader::replica: {
      const std::string replica = required_variable("STOCKLOC_TEST_MARIADB_REPLICA", target.engine);
      // The replica creates the database a moment after the primary did.
      Connection waiting(replica);
      apply_on_replica(owner_->dbc(), waiting.dbc());
      reader_string_ = reaching(replica, target.engine, name);
      break;
    }
    case Reader::read_only: {
      const std::string base = required_variable("STOCKLOC_TEST_PG_READONLY", target.engine);
      const std::string role = db::attribute(base, "Uid");
      // The role goes between double quotes in the GRANT statements, so a name containing one
      // would end the identifier early.
      if (role.empty() || role.find('"') != std::string::npos)
        throw std::runtime_error("STOCKLOC_TEST_PG_READONLY names no usable role (Uid)");
      db::execute(owner_->dbc(), "GRANT USAGE ON SCHEMA " + name + " TO \"" + role + "\"");
      // ALL TABLES covers only tables that exist at this moment, so the grant has to follow
      // create_schema.
      db::execute(owner_->dbc(),
                  "GRANT SELECT ON ALL TABLES IN SCHEMA " + name + " TO \"" + role + "\"");
      reader_string_ = reaching(base, target.engine, name);
      break;
    }
  }
  if (target.reader != Reader::owner) {
    reader_ = std::make_unique<Connection>(reader_string_);
    if (db::detect_engine(reader_->dbc()) != target.engine)
      throw std::runtime_error("the reader's connection of " + test_engine_name(target) +
                               " reaches another engine");
    db::configure_session(reader_->dbc(), target.engine);
    db::tune_session(reader_->dbc(), target.engine);
    // The tables themselves must have reached the reader before a test uses it.
    wait_for_reader();
  }
  const Connection& reader = reader_ ? *reader_ : *owner_;
  // These are borrowed copies; the Connection objects keep ownership of the handles.
  env_ = reader.env();
  dbc_ = reader.dbc();
  if (target.cached && stockloc_statement_cache_begin(dbc_) != 0)
    throw std::runtime_error("the statement cache of the reader's connection did not begin");
}

// The string as Storage built it, without the server-side prepare setting that for_path may have
// added for owner_.
const std::string& TestDatabase::owner_connection_string() const {
  return storage_->connection_string();
}

TestDatabase::~TestDatabase() {
  // Runs before the members are destroyed, while the connection behind dbc_ is still open.
  if (target_.cached) stockloc_statement_cache_end(dbc_);
}

void TestDatabase::wait_for_reader() {
  switch (target_.reader) {
    case Reader::owner:
    case Reader::read_only:
      return;
    case Reader::galera_node:
      // Which table is counted does not matter, but it must exist, so this relies on create_schema
      // having run.
      read_in_causal_order(reader_->dbc(), "SELECT COUNT(*) FROM VNDADFIT");
      return;
    case Reader::replica:
      apply_on_replica(owner_->dbc(), reader_->dbc());
      return;
    case Reader::standby:
    case Reader::pool:     // asks the standby that pgpool balances the reader's session to
    case Reader::patroni:  // and the replica HAProxy sends it to
      break;
  }
  // Takes the flushed position because a standby is sent only WAL that the primary has flushed.
  const db::Rows flushed = db::query(owner_->dbc(), "SELECT pg_current_wal_flush_lsn()");
  if (flushed.size() != 1 || flushed[0].size() != 1 || !flushed[0][0])
    throw std::runtime_error("the primary gave no WAL position");
  // The cast compares positions as numbers: 0/9000000 lies before 0/10000000, though as text it
  // would sort after it. A server that has replayed nothing returns NULL, which falls to ELSE 0
  // and keeps the loop waiting.
  const std::string replayed = "SELECT CASE WHEN pg_last_wal_replay_lsn() >= CAST('" +
                               *flushed[0][0] + "' AS pg_lsn) THEN 1 ELSE 0 END";
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (true) {
    const db::Rows answer = db::query(reader_->dbc(), replayed);
    if (!answer.empty() && answer[0][0] == "1") return;
    // Checked after the query, so the standby is asked at least once; the steady clock keeps the
    // limit unaffected by changes to the system time.
    if (std::chrono::steady_clock::now() > deadline)
      throw std::runtime_error("the standby did not replay up to " + *flushed[0][0] +
                               " within a minute");
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

void TestDatabase::insert(std::string_view table, const db::Rows& rows) {
  db::insert_rows(owner_->dbc(), table, rows);
  wait_for_reader();
}

void TestDatabase::insert(std::string_view table, const std::vector<std::string>& columns,
                          const db::Rows& rows) {
  db::insert_rows(owner_->dbc(), table, columns, rows);
  wait_for_reader();
}

void TestDatabase::load_sample() {
  db::load_sample(owner_->dbc());
  wait_for_reader();
}

void TestDatabase::execute(std::string_view sql) {
  db::execute(owner_->dbc(), sql);
  wait_for_reader();
}

db::Rows TestDatabase::query(std::string_view sql) { return db::query(owner_->dbc(), sql); }

void TestDatabase::copy_order(std::string_view from, std::string_view to) {
  // One list serves both the INSERT and the SELECT, so the columns cannot fall out of step; only
  // the order number is replaced.
  const std::string columns = "AOERE_COD_ITEM, AOERE_LOTE, AOERE_LOCALIZACAO, AOERE_QTD_RESERVA";
  db::execute(owner_->dbc(),
              "INSERT INTO VNDAOERE (AOERE_EMPRESA, AOERE_UNIDADE, AOERE_NUMERO_OE, " + columns +
                  ") SELECT AOERE_EMPRESA, AOERE_UNIDADE, '" + std::string(to) + "', " + columns +
                  " FROM VNDAOERE WHERE AOERE_NUMERO_OE = '" + std::string(from) + "'");
}

std::string TestDatabase::write_token() {
  // A fixed value in MariaDB's domain-server-sequence form.
  if (target_.reader == Reader::galera_node) return "0-1-1";
  const db::Rows position =
      query(engine() == db::Engine::mariadb ? "SELECT @@GLOBAL.gtid_binlog_pos"
                                            : "SELECT pg_current_wal_lsn()");
  return *position.at(0).at(0);
}

}  // namespace stockloc::testsupport
