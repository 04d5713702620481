// An ODBC 3 environment and one connection, disconnected and freed on destruction: how every
// program of the project opens a database.
#pragma once

#include <sql.h>

#include <optional>
#include <string>

namespace stockloc::db {

struct ConnectionSettings {
  // Switches the driver manager's trace of every ODBC call on, into this file, before the
  // connection is made (SQL_ATTR_TRACEFILE, SQL_ATTR_TRACE).
  std::optional<std::string> trace_file;
};

class Connection {
 public:
  // Connects with the connection string; throws Error with the driver's diagnostics, the
  // string shown as redacted() gives it.
  explicit Connection(const std::string& connection_string,
                      const ConnectionSettings& settings = {});
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  SQLHENV env() const { return env_; }
  SQLHDBC dbc() const { return dbc_; }
  // The handles by address, as the entries take them.
  SQLHENV* env_handle() { return &env_; }
  SQLHDBC* conn_handle() { return &dbc_; }

 private:
  void release();

  SQLHENV env_ = SQL_NULL_HENV;
  SQLHDBC dbc_ = SQL_NULL_HDBC;
  bool connected_ = false;
};

}  // namespace stockloc::db
