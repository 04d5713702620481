// A fake ODBC layer for the failure paths that no real driver shows on demand.
//
// A test executable that links this library (and not the driver manager) exports the ODBC
// functions the components resolve by name: SQLAllocStmt, SQLSetStmtOption, SQLBindParameter,
// SQLExecDirect, SQLBindCol, SQLFetch, SQLFreeStmt, and SQLGetDiagRec for SQLNOTE. Every call
// is recorded; any call can be made to fail; each executed statement answers with the rows
// that the test's responder gives. The PGMS/SQLNOTE.so of the fake suite root forwards to
// this layer, so the test sees each report with its three arguments.
#pragma once

#include <sql.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace stockloc::fake {

enum class Call {
  alloc_stmt,
  set_stmt_option,
  bind_parameter,
  exec_direct,
  bind_col,
  fetch,
  free_stmt
};
const char* name(Call c);

using Row = std::vector<std::optional<std::string>>;

struct Event {
  Call call;
  SQLHSTMT handle;  // the statement handle the call received (null for a failed allocation)
  SQLRETURN result;
  std::vector<long> args;  // the integer arguments of the call, in order
};

struct Executed {
  std::string text;
  std::vector<std::string> values;  // bound parameters, as bound
  std::vector<long> column_sizes;
};

struct Report {
  SQLHSTMT statement;  // *statement_handle at the time of the report
  SQLHENV env;
  SQLHDBC conn;
};

// Rows answered by a statement, from its text and bound values.
using Responder = std::function<std::vector<Row>(const Executed&)>;

// Forgets every event and failure, answers every statement with no rows.
void reset();
void respond(Responder r);

// The `occurrence`-th call (1-based) of kind `c` returns `result`: an error without doing
// anything (a fetch delivers no row), SQL_SUCCESS_WITH_INFO after doing its work.
void fail(Call c, int occurrence, SQLRETURN result = SQL_ERROR);
// The `n`-th ODBC call of any kind (1-based, counted from the last reset) returns `result`.
void fail_call_number(int n, SQLRETURN result = SQL_ERROR);
// The value SQLNOTE returns (1 by default).
void set_report_result(int r);

const std::vector<Event>& events();
const std::vector<Executed>& executed();
const std::vector<Report>& reports();
int calls(Call c);
int total_calls();
int open_statements();

// A handle a test can pass as env and connection: recognised by the fake, never used.
SQLHENV env_handle();
SQLHDBC conn_handle();

}  // namespace stockloc::fake
