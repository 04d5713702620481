// The ODBC environment and connection the host opens and hands to the entries.
//
// The connection comes from --connect (an ODBC connection string), --dsn (a data source of
// odbc.ini) or, with neither, the embedded SQLite sample database (embedded_database.h).
// With --odbc-trace FILE the driver manager's own trace is switched on for the connection
// (SQL_ATTR_TRACEFILE, SQL_ATTR_TRACE) before it connects, so the file shows every ODBC call
// of the host and of the entries; --trace (trace.h) is the host's own. A connection that fails ends
// the command with exit status 3 and the driver's diagnostics. With --statement-cache on (the
// default) the host declares the connection's statement cache right after preparing it and
// ends it before disconnecting, or when it finds the connection lost.
#pragma once

#include <sql.h>

#include <cstddef>
#include <optional>
#include <string>

#include "db/connection.h"
#include "db/loader.h"

namespace stockloc::host {

struct ConnectionOptions {
  std::optional<std::string> connect = {};          // --connect
  std::optional<std::string> dsn = {};              // --dsn
  std::optional<std::string> odbc_trace_file = {};  // --odbc-trace
  std::optional<int> timeout = {};                  // --timeout SECONDS
  // --statement-cache on|off: the connection's statement cache declared for the entries
  // (include/stockloc_statement_cache.h), and psqlODBC's server-side prepare with it.
  bool statement_cache = true;
};

// The one place where the host prepares a connection for the entries, right after it
// connects: every session setting and connection attribute the entries rely on or the
// options ask for is set here, and nowhere else.
//   - the session settings under which every engine answers alike (db::configure_session),
//     and those that make a large database faster to read (db::tune_session);
//   - --timeout: SQL_ATTR_QUERY_TIMEOUT on the connection, which psqlODBC hands to every
//     statement allocated on it (a statement past it fails with 57014); MariaDB's driver does
//     not, so the session's max_statement_time and lock wait timeouts are set too; on SQLite
//     the driver's busy timeout (the Timeout attribute, set when connecting) bounds the wait
//     for a lock.
void prepare_connection(SQLHDBC dbc, std::optional<db::Engine> engine,
                        const ConnectionOptions& options);

class Connection {
 public:
  // `attempt` > 0 reconnects: where the connection string lists several hosts
  // (Servername/Server=a,b,c), the attempt-th next one is tried first.
  explicit Connection(const ConnectionOptions& options, std::size_t attempt = 0);
  // The statement cache ends before the connection is closed.
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  SQLHDBC dbc() const { return connection_->dbc(); }
  // The handles by address, as the entries take them.
  SQLHENV* env_handle() { return connection_->env_handle(); }
  SQLHDBC* conn_handle() { return connection_->conn_handle(); }
  // The engine the driver names; nothing for one the loader does not know.
  std::optional<db::Engine> engine() const { return engine_; }
  // A node of a MariaDB Galera cluster (wsrep_on).
  bool galera() const { return galera_; }
  // What the connection reaches, for messages (a password shown as "***").
  const std::string& description() const { return description_; }
  // The connection string it connected with (a password in clear: never for messages).
  const std::string& connection_string() const { return connection_string_; }

  // Whether the connection is gone, or as good as gone because its server cannot serve a
  // read: a statement of this thread on it was refused so since the last call under the
  // reconnect rule (node_refusal.h), the driver says it is dead (SQL_ATTR_CONNECTION_DEAD;
  // psqlODBC and MariaDB's driver say so after a call failed with a lost server), or the probe
  // of what a read needs fails. The probe: on a Galera node (wsrep_on) that the node is ready
  // (wsrep_ready) and in the Primary component (wsrep_cluster_status), which a node cut off
  // from the others is not though it still answers "SELECT 1"; a SHOW that, like a read,
  // waits under the session's wsrep_sync_wait and fails where a read times out; elsewhere
  // "SELECT 1". A connection found lost has its statement cache ended: a statement of the
  // lost session is never used again.
  bool lost() const;
  // Whether the entries keep their statements prepared on it (--statement-cache on).
  bool statement_cache() const { return cached_; }
  // How many more connections the server accepts (PostgreSQL, MariaDB), or nothing when it
  // sets no limit or does not say.
  std::optional<std::size_t> free_connections() const;

 private:
  std::optional<db::Connection> connection_;
  bool cannot_serve() const;  // lost() but for the statement cache
  void end_statement_cache() const;

  std::optional<db::Engine> engine_;
  bool galera_ = false;  // a node of a MariaDB Galera cluster (wsrep_on)
  std::string description_;
  std::string connection_string_;
  mutable bool cached_ = false;  // its statement cache begun and not ended
};

}  // namespace stockloc::host
