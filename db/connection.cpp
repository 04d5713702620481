/*
 * Opens an ODBC connection in the order the API demands: environment, ODBC version, connection
 * handle, optional trace, connect. Each step goes through check(), so the first failure throws,
 * and release() undoes whatever was reached, both then and on destruction.
 */
#include "db/connection.h"

#include <sqlext.h>

#include "db/connection_string.h"
#include "db/diagnostics.h"
#include "db/loader.h"

namespace stockloc::db {

Connection::Connection(const std::string& connection_string, const ConnectionSettings& settings) {
  tune_process();
  // A constructor that throws gets no destructor call, so the handles allocated so far must be
  // released here before the error goes on.
  try {
    check(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env_), SQL_HANDLE_ENV, env_,
          "allocating an ODBC environment");
    check(SQLSetEnvAttr(env_, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0),
          SQL_HANDLE_ENV, env_, "selecting ODBC 3");
    check(SQLAllocHandle(SQL_HANDLE_DBC, env_, &dbc_), SQL_HANDLE_ENV, env_,
          "allocating an ODBC connection");
    // Set before SQLDriverConnect so that the trace covers the connecting itself.
    if (settings.trace_file) {
      std::string file = *settings.trace_file;
      check(SQLSetConnectAttr(dbc_, SQL_ATTR_TRACEFILE, file.data(), SQL_NTS), SQL_HANDLE_DBC, dbc_,
            "naming the trace file " + file);
      check(SQLSetConnectAttr(dbc_, SQL_ATTR_TRACE, reinterpret_cast<SQLPOINTER>(SQL_OPT_TRACE_ON),
                              0),
            SQL_HANDLE_DBC, dbc_, "switching the trace on");
    }
    std::string text = connection_string;
    SQLCHAR out[1024];
    SQLSMALLINT out_length = 0;
    check(SQLDriverConnect(dbc_, nullptr, reinterpret_cast<SQLCHAR*>(text.data()),
                           static_cast<SQLSMALLINT>(text.size()), out, sizeof out, &out_length,
                           SQL_DRIVER_NOPROMPT),
          SQL_HANDLE_DBC, dbc_, "connecting with \"" + redacted(connection_string) + "\"");
    connected_ = true;
  } catch (...) {
    release();
    throw;
  }
}

Connection::~Connection() { release(); }

// Disconnects, then frees the connection, then its environment; ODBC refuses to free a handle that
// is still in use. Resetting the fields makes a second call do nothing.
void Connection::release() {
  if (connected_) SQLDisconnect(dbc_);
  connected_ = false;
  if (dbc_ != SQL_NULL_HDBC) SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
  dbc_ = SQL_NULL_HDBC;
  if (env_ != SQL_NULL_HENV) SQLFreeHandle(SQL_HANDLE_ENV, env_);
  env_ = SQL_NULL_HENV;
}

}  // namespace stockloc::db
