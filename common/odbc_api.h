// The ODBC functions that the components call, resolved by name once per process.
//
// They are looked up in the process's global scope first, so a component uses the very
// driver manager whose handles the host gave it (and a test executable may provide its
// own), then in libodbc.so.2. A function that cannot be found is null; calling it through
// the statement protocol counts as a failed call.
#pragma once

#include <sql.h>
#include <sqlext.h>

namespace stockloc {

struct OdbcApi {
  SQLRETURN (*alloc_stmt)(SQLHDBC, SQLHSTMT*) = nullptr;                    // SQLAllocStmt
  SQLRETURN (*set_stmt_option)(SQLHSTMT, SQLUSMALLINT, SQLULEN) = nullptr;  // SQLSetStmtOption
  SQLRETURN (*exec_direct)(SQLHSTMT, SQLCHAR*, SQLINTEGER) = nullptr;       // SQLExecDirect
  SQLRETURN(*bind_col)
  (SQLHSTMT, SQLUSMALLINT, SQLSMALLINT, SQLPOINTER, SQLLEN,
   SQLLEN*) = nullptr;                                       // SQLBindCol
  SQLRETURN (*fetch)(SQLHSTMT) = nullptr;                    // SQLFetch
  SQLRETURN (*free_stmt)(SQLHSTMT, SQLUSMALLINT) = nullptr;  // SQLFreeStmt
  SQLRETURN(*bind_parameter)
  (SQLHSTMT, SQLUSMALLINT, SQLSMALLINT, SQLSMALLINT, SQLSMALLINT, SQLULEN, SQLSMALLINT, SQLPOINTER,
   SQLLEN,
   SQLLEN*) = nullptr;  // SQLBindParameter
};

// The table of this component, filled on first use (safe under concurrent first use).
const OdbcApi& odbc_api();

}  // namespace stockloc
