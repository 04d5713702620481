// The floor of a call, measured side by side: the statements a call sent, recorded by the
// interposer with their values and the rows they fetched, replayed through the same ODBC
// functions on the same connection without the components, alternating with the real call.
// The ratio real / replay is what the components add to the statements they must send. The
// replay sets the statement options the protocol set (no row limit; the static cursor where
// the call's db_kind asks for it).
//
// A second replay prepares each distinct text once per connection (SQLPrepare, then
// SQLExecute per statement) on a connection of its own, to show what preparing would save;
// a figure only, the entries keep their statement protocol. On psqlODBC that connection uses
// server-side prepare (UseServerSidePrepare=1), without which SQLPrepare prepares nothing.
#pragma once

#include <sql.h>

#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "bench/harness/cases.h"
#include "interposer/statement_recorder.h"

namespace stockloc::bench {

// Statements prepared on one connection, by text; freed with it.
class PreparedStatements {
 public:
  explicit PreparedStatements(SQLHDBC dbc) : dbc_(dbc) {}
  PreparedStatements(const PreparedStatements&) = delete;
  PreparedStatements& operator=(const PreparedStatements&) = delete;
  ~PreparedStatements();
  // The prepared statement of `s`'s text (prepared on first use, with `s`'s cursor option).
  SQLHSTMT get(const interposer::RecordedStatement& s);

 private:
  SQLHDBC dbc_;
  std::map<std::string, SQLHSTMT> prepared_;
};

// Sends `statements` as the components sent them: the same calls in the same order, with the
// same values, fetching as many times. Throws std::runtime_error when a call fails.
void replay(SQLHDBC dbc, const std::vector<interposer::RecordedStatement>& statements);
// The same through prepared statements: bind, SQLExecute, the same fetches, SQLFreeStmt CLOSE.
void replay_prepared(PreparedStatements& prepared,
                     const std::vector<interposer::RecordedStatement>& statements);

struct FloorFigures {
  std::string shape;
  std::uint64_t stock_rows = 0;
  std::string engine, entry, function;
  std::size_t calls = 0;
  double statements_per_call = 0;
  double real_us = 0, replay_us = 0, prepared_us = 0;  // medians per call
};

// Records the statements of `distinct` calls of `c`, then alternates real call, replay and
// prepared replay for about `seconds` (at least `min_calls` of each).
FloorFigures measure_floor(const Case& c, SQLHDBC dbc, PreparedStatements& prepared, double seconds,
                           std::size_t min_calls, std::size_t distinct = 16);

void write_floor_csv(std::ostream& out, const std::vector<FloorFigures>& rows);

}  // namespace stockloc::bench
