// A fake ODBC driver for the failure paths that no real driver shows on demand.
//
// A test executable that links this library and the interposer (stockloc_fake_test() in
// CMake; no driver manager) exports the ODBC functions the components resolve by name, and
// SQLGetDiagRec for SQLNOTE. From the start of the process the interposer's calls go through
// this stack: a log of every call (events()) on the interposer's FaultInjector (fail()) on the
// fake driver, which answers each executed statement with the rows that the test's responder
// gives. The PGMS/SQLNOTE.so of the fake suite root forwards to this layer, so the test sees
// each report with its three arguments.
#pragma once

#include <sql.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/faults/fake_odbc/event_log.h"
#include "tests/faults/fake_odbc/sqlnote_reports.h"

namespace stockloc::fake {

using Row = std::vector<std::optional<std::string>>;

struct Executed {
  std::string text;
  std::vector<std::string> values;  // bound parameters, as bound
  std::vector<long> column_sizes;
};

// Rows answered by a statement, from its text and bound values.
using Responder = std::function<std::vector<Row>(const Executed&)>;

// Forgets every event and failure, answers every statement with no rows.
void reset();
// Forgets every event, failure and report but keeps the statements the driver holds (those a
// statement cache keeps between calls): the calls are counted from here.
void restart();
void respond(Responder r);

// The `occurrence`-th call (1-based) of kind `c` returns `result`: an error without doing
// anything (a fetch delivers no row), SQL_SUCCESS_WITH_INFO after doing its work.
void fail(Call c, int occurrence, SQLRETURN result = SQL_ERROR);
// The `n`-th ODBC call of any kind (1-based, counted from the last reset) returns `result`.
void fail_call_number(int n, SQLRETURN result = SQL_ERROR);
// The `n`-th ODBC call of any kind and every later one return `result` (a lost connection).
void fail_from_call_number(int n, SQLRETURN result = SQL_ERROR);

const std::vector<Event>& events();
const std::vector<Executed>& executed();
int calls(Call c);
int total_calls();
int open_statements();

// A handle a test can pass as env and connection: recognised by the fake, never used.
SQLHENV env_handle();
SQLHDBC conn_handle();

}  // namespace stockloc::fake
