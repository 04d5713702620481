// An ODBC 3 environment and one connection to a database, disconnected and freed on
// destruction; the session set up as the tests set it (db::configure_session).
#pragma once

#include <sql.h>

#include <string>

#include "db/loader.h"

namespace stockloc::bench {

class Connection {
 public:
  // Throws db::Error with the driver's diagnostics when the connection fails.
  explicit Connection(const std::string& connection_string);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  db::Engine engine() const { return engine_; }
  // By address, as the entries take them.
  SQLHENV* env_handle() { return &env_; }
  SQLHDBC* conn_handle() { return &dbc_; }
  SQLHDBC dbc() const { return dbc_; }

 private:
  SQLHENV env_ = SQL_NULL_HENV;
  SQLHDBC dbc_ = SQL_NULL_HDBC;
  db::Engine engine_ = db::Engine::sqlite;
};

}  // namespace stockloc::bench
