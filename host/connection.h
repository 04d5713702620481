// The ODBC environment and connection the host opens and hands to the entries.
//
// The connection comes from --connect (an ODBC connection string), --dsn (a data source of
// odbc.ini) or, with neither, the embedded SQLite sample database (embedded_database.h).
// With --trace FILE the driver manager's own trace is switched on for the connection
// (SQL_ATTR_TRACEFILE, SQL_ATTR_TRACE) before it connects, so the file shows every ODBC call
// of the host and of the entries. A connection that fails ends the command with exit status
// 3 and the driver's diagnostics.
#pragma once

#include <sql.h>

#include <optional>
#include <string>

#include "db/connection.h"
#include "db/loader.h"

namespace stockloc::host {

// The one place where the host prepares a connection for the entries, right after it
// connects: every session setting and connection attribute the entries rely on is set here
// (db::configure_session, and db::tune_session for a large database), and nowhere else.
void prepare_connection(SQLHDBC dbc, std::optional<db::Engine> engine);

struct ConnectionOptions {
  std::optional<std::string> connect;     // --connect
  std::optional<std::string> dsn;         // --dsn
  std::optional<std::string> trace_file;  // --trace
};

class Connection {
 public:
  explicit Connection(const ConnectionOptions& options);

  SQLHDBC dbc() const { return connection_->dbc(); }
  // The handles by address, as the entries take them.
  SQLHENV* env_handle() { return connection_->env_handle(); }
  SQLHDBC* conn_handle() { return connection_->conn_handle(); }
  // The engine the driver names; nothing for one the loader does not know.
  std::optional<db::Engine> engine() const { return engine_; }
  // What the connection reaches, for messages (a password shown as "***").
  const std::string& description() const { return description_; }

 private:
  std::optional<db::Connection> connection_;
  std::optional<db::Engine> engine_;
  std::string description_;
};

}  // namespace stockloc::host
