#include "host/session/connection.h"

#include <sqlext.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <vector>

#include "db/connection_string.h"
#include "host/calls/failure.h"
#include "host/session/embedded_database.h"
#include "host/session/node_refusal.h"
#include "host/session/trace.h"
#include "stockloc_statement_cache.h"

namespace stockloc::host {

namespace {

std::string connection_string_of(const ConnectionOptions& options, bool& embedded) {
  embedded = !options.connect && !options.dsn;
  if (options.connect && options.dsn) usage_error("--connect and --dsn exclude each other");
  if (options.connect) {
    if (options.connect->empty()) usage_error("--connect: the connection string is empty");
    return db::with_driver_defaults(*options.connect, options.statement_cache);
  }
  if (options.dsn) {
    if (options.dsn->empty()) usage_error("--dsn: the data source name is empty");
    return "DSN=" + db::attribute_value(*options.dsn);
  }
  const std::filesystem::path path = embedded_database_path();
  ensure_embedded_database(path);
  return embedded_connection_string(path);
}

std::vector<std::string> split(const std::string& list) {
  std::vector<std::string> parts;
  std::size_t begin = 0;
  for (;;) {
    const std::size_t comma = list.find(',', begin);
    parts.push_back(list.substr(begin, comma - begin));
    if (comma == std::string::npos) return parts;
    begin = comma + 1;
  }
}

std::string joined(const std::vector<std::string>& parts) {
  std::string list;
  for (const std::string& part : parts) list += (list.empty() ? "" : ",") + part;
  return list;
}

// The connection string with its list of hosts (and of ports, when it has one per host)
// turned so that the host `attempt` places further on comes first.
std::string rotated(std::string connection, std::size_t attempt) {
  for (const char* key : {"Servername", "Server"}) {
    std::vector<std::string> hosts = split(db::attribute(connection, key));
    if (hosts.size() < 2) continue;
    const std::size_t shift = attempt % hosts.size();
    std::rotate(hosts.begin(), hosts.begin() + static_cast<std::ptrdiff_t>(shift), hosts.end());
    connection = db::with_attribute(connection, key, joined(hosts));
    std::vector<std::string> ports = split(db::attribute(connection, "Port"));
    if (ports.size() == hosts.size()) {
      std::rotate(ports.begin(), ports.begin() + static_cast<std::ptrdiff_t>(shift), ports.end());
      connection = db::with_attribute(connection, "Port", joined(ports));
    }
  }
  return connection;
}

// Whether the server is a node of a Galera cluster: wsrep_on, which a server built without
// it does not know.
bool wsrep_on(SQLHDBC dbc) {
  try {
    const db::Rows rows = db::query(dbc, "SELECT @@GLOBAL.wsrep_on");
    return !rows.empty() && !rows[0].empty() && rows[0][0] == "1";
  } catch (const db::Error&) {
    return false;
  }
}

// What to mend when the driver manager could not even reach a driver: the Debian package of
// the driver a Driver attribute names, or the form of a connection string; empty otherwise.
std::string connection_hint(const std::string& connection, const db::Error& error) {
  const std::string message = error.what();
  if (message.find("Can't open lib") != std::string::npos) {
    std::string driver = db::attribute(connection, "Driver");
    std::transform(driver.begin(), driver.end(), driver.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const char* package =
        driver.find("postgres") != std::string::npos ? "odbc-postgresql"
        : driver.find("mariadb") != std::string::npos || driver.find("mysql") != std::string::npos
            ? "odbc-mariadb"
        : driver.find("sqlite") != std::string::npos ? "libsqliteodbc"
                                                     : nullptr;
    std::string hint =
        "\nthe ODBC driver \"" + db::attribute(connection, "Driver") + "\" is not installed";
    if (package) hint += std::string(" (Debian: apt-get install ") + package + ")";
    return hint + "; odbcinst -q -d lists the installed drivers by name";
  }
  if (error.sqlstate() == "IM002" && connection.find('=') == std::string::npos)
    return "\n--connect takes a connection string, Key=value;Key=value (Driver=... or "
           "DSN=...); a data source of odbc.ini is --dsn NAME";
  return {};
}

}  // namespace

void prepare_connection(SQLHDBC dbc, std::optional<db::Engine> engine,
                        const ConnectionOptions& options) {
  if (engine) {
    db::configure_session(dbc, *engine);
    try {
      db::tune_session(dbc, *engine);
    } catch (const db::Error&) {
      // Only speed: a database that refuses it now (an SQLite file locked by another
      // session, whose schema PRAGMA cache_size must read) is read without it.
    }
  }
  if (options.timeout) {
    const auto seconds = static_cast<SQLULEN>(*options.timeout);
    const SQLRETURN rc =
        SQLSetConnectAttr(dbc, SQL_ATTR_QUERY_TIMEOUT, reinterpret_cast<SQLPOINTER>(seconds), 0);
    (void)rc;  // a driver that takes no timeout on the connection gets it below, if at all
    if (engine == db::Engine::mariadb) {
      const std::string value = std::to_string(*options.timeout);
      db::execute(dbc, "SET SESSION max_statement_time = " + value + ", lock_wait_timeout = " +
                           value + ", innodb_lock_wait_timeout = " + value);
    }
  }
}

Connection::Connection(const ConnectionOptions& options, std::size_t attempt) {
  bool embedded = false;
  std::string connection_string = rotated(connection_string_of(options, embedded), attempt);
  if (options.timeout)
    // SQLite's driver bounds the wait for a lock by its Timeout attribute (milliseconds), read
    // when it connects (so from the very first statement); the other drivers ignore it.
    connection_string =
        db::with_attribute(connection_string, "Timeout", std::to_string(*options.timeout * 1000));
  description_ = db::redacted(connection_string);
  connection_string_ = connection_string;
  const auto started = std::chrono::steady_clock::now();
  try {
    const db::ConnectionSettings settings{options.odbc_trace_file};
    connection_.emplace(connection_string, settings);
    try {
      engine_ = db::detect_engine(connection_->dbc());
    } catch (const db::Error&) {
      engine_.reset();  // an engine the loader does not know: no session settings
    }
    if (engine_ == db::Engine::mariadb) galera_ = wsrep_on(connection_->dbc());
    if (StatementTrace* trace = active_trace()) trace->note("connected: " + description_);
    // The embedded file is ours: one that is damaged anywhere is said so here, not taken for
    // a failed read of every check; first, so that a lock held by another process is waited
    // for once (the driver's Timeout), not by every setting that reads the file.
    if (embedded) {
      const long long wait_ms = options.timeout.value_or(kEmbeddedTimeoutSeconds) * 1000LL;
      const long long waited_ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                                      std::chrono::steady_clock::now() - started)
                                      .count();
      check_embedded_database(connection_->dbc(), embedded_database_path(), wait_ms - waited_ms,
                              wait_ms);
    }
    prepare_connection(connection_->dbc(), engine_, options);
    if (options.statement_cache) cached_ = stockloc_statement_cache_begin(connection_->dbc()) == 0;
  } catch (const db::Error& e) {
    connection_.reset();
    if (embedded && locked(e))
      unreachable("the embedded database " + embedded_database_path().string() +
                  " is locked by another process (waited " +
                  std::to_string(options.timeout.value_or(kEmbeddedTimeoutSeconds)) +
                  " s; --timeout sets the wait): " + e.what());
    if (embedded)
      unreachable("the embedded database " + description_ +
                  " cannot be read (stockloc db init rebuilds it): " + e.what());
    unreachable(e.what() + connection_hint(description_, e));
  }
}

Connection::~Connection() { end_statement_cache(); }

void Connection::end_statement_cache() const {
  if (!cached_) return;
  stockloc_statement_cache_end(connection_->dbc());
  cached_ = false;
}

bool Connection::lost() const {
  const bool gone = cannot_serve();
  if (gone) end_statement_cache();
  return gone;
}

bool Connection::cannot_serve() const {
  if (take_node_refusal()) return true;
  SQLUINTEGER dead = SQL_CD_FALSE;
  if (SQLGetConnectAttr(connection_->dbc(), SQL_ATTR_CONNECTION_DEAD, &dead, 0, nullptr) ==
          SQL_SUCCESS &&
      dead == SQL_CD_TRUE)
    return true;
  try {
    if (!galera_) {
      db::query(connection_->dbc(), "SELECT 1");
      return false;
    }
    bool ready = false, primary = false;
    for (const auto& row : db::query(connection_->dbc(),
                                     "SHOW GLOBAL STATUS WHERE Variable_name IN "
                                     "('wsrep_ready', 'wsrep_cluster_status')")) {
      if (row.size() < 2 || !row[0] || !row[1]) continue;
      if (*row[0] == "wsrep_ready") ready = *row[1] == "ON";
      if (*row[0] == "wsrep_cluster_status") primary = *row[1] == "Primary";
    }
    return !(ready && primary);
  } catch (const db::Error&) {
    return true;
  }
}

std::optional<std::size_t> Connection::free_connections() const {
  const char* sql = nullptr;
  if (engine_ == db::Engine::postgresql)
    sql =
        "SELECT current_setting('max_connections')::int - "
        "current_setting('superuser_reserved_connections')::int - COUNT(*) "
        "FROM pg_stat_activity WHERE backend_type = 'client backend'";
  else if (engine_ == db::Engine::mariadb)
    sql = "SELECT @@max_connections - COUNT(*) FROM information_schema.PROCESSLIST";
  if (!sql) return std::nullopt;
  try {
    const db::Rows rows = db::query(connection_->dbc(), sql);
    if (rows.empty() || rows[0].empty() || !rows[0][0]) return std::nullopt;
    const long long free = std::stoll(*rows[0][0]);
    return free > 0 ? static_cast<std::size_t>(free) : 0;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace stockloc::host
