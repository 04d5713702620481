/*
 * Opens an ODBC session in a fixed order: environment, ODBC version, connection handle, connect,
 * then engine detection and session setup on the live handle. Each step uses the handle the
 * previous one produced. The destructor undoes this in reverse.
 */
#include "bench/generator/connection.h"

#include <sqlext.h>

#include "db/diagnostics.h"

namespace stockloc::bench {

Connection::Connection(const std::string& connection_string) {
  db::check(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env_), SQL_HANDLE_ENV, env_,
            "allocating an environment");
  // ODBC requires the version to be set before a connection handle can be allocated from the
  // environment.
  db::check(SQLSetEnvAttr(env_, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0),
            SQL_HANDLE_ENV, env_, "selecting ODBC 3");
  db::check(SQLAllocHandle(SQL_HANDLE_DBC, env_, &dbc_), SQL_HANDLE_ENV, env_,
            "allocating a connection");
  std::string text = connection_string;
  SQLCHAR out[1024];
  SQLSMALLINT out_length = 0;
  SQLRETURN rc = SQLDriverConnect(dbc_, nullptr, reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS,
                                  out, sizeof out, &out_length, SQL_DRIVER_NOPROMPT);
  if (!db::succeeded(rc)) {
    // The diagnostics hang on the connection handle, so it is freed only after db::fail has read
    // them.
    SQLHDBC dbc = dbc_;
    dbc_ = SQL_NULL_HDBC;
    try {
      db::fail(SQL_HANDLE_DBC, dbc, "connecting");
    } catch (...) {
      SQLFreeHandle(SQL_HANDLE_DBC, dbc);
      SQLFreeHandle(SQL_HANDLE_ENV, env_);
      throw;
    }
  }
  engine_ = db::detect_engine(dbc_);
  db::configure_session(dbc_, engine_);
}

Connection::~Connection() {
  if (dbc_ != SQL_NULL_HDBC) {
    SQLDisconnect(dbc_);
    SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
  }
  if (env_ != SQL_NULL_HENV) SQLFreeHandle(SQL_HANDLE_ENV, env_);
}

}  // namespace stockloc::bench
