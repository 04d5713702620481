#include "db/statement.h"

#include <string>

#include "db/diagnostics.h"

namespace stockloc::db {

Statement::Statement(SQLHDBC dbc) {
  check(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &handle_), SQL_HANDLE_DBC, dbc,
        "allocating a statement");
}

Statement::~Statement() { SQLFreeHandle(SQL_HANDLE_STMT, handle_); }

void Statement::execute_direct(std::string_view sql) {
  std::string text(sql);
  const SQLRETURN rc = SQLExecDirect(handle_, reinterpret_cast<SQLCHAR*>(text.data()),
                                     static_cast<SQLINTEGER>(text.size()));
  if (rc == SQL_NO_DATA) return;
  check(rc, SQL_HANDLE_STMT, handle_, "executing \"" + text + "\"");
}

}  // namespace stockloc::db
