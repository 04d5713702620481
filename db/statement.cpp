#include "db/statement.h"

#include <string>

#include "db/diagnostics.h"

namespace stockloc::db {

// SQLAllocStmt and SQLFreeStmt(SQL_DROP), as the entries allocate and drop theirs: so the
// interposer (common/odbc_functions.h) sees the whole life of every statement of the process
// and a trace records the host's statements as it records the entries'.
Statement::Statement(SQLHDBC dbc) {
  check(SQLAllocStmt(dbc, &handle_), SQL_HANDLE_DBC, dbc, "allocating a statement");
}

Statement::~Statement() { SQLFreeStmt(handle_, SQL_DROP); }

void Statement::execute_direct(std::string_view sql) {
  std::string text(sql);
  const SQLRETURN rc = SQLExecDirect(handle_, reinterpret_cast<SQLCHAR*>(text.data()),
                                     static_cast<SQLINTEGER>(text.size()));
  if (rc == SQL_NO_DATA) return;
  check(rc, SQL_HANDLE_STMT, handle_, "executing \"" + text + "\"");
}

}  // namespace stockloc::db
