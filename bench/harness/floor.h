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
//
// The cached path beside it: the same kind of call on a connection whose statement cache the
// harness declares (include/stockloc_statement_cache.h), recorded as it runs (SQLPrepare on a
// text's first use, SQLExecute on every use), against a replay of those statements that makes
// the cache's calls on the same connection: each text prepared once, then on every use the
// query timeout set again, bind, SQLExecute, the same fetches, SQLFreeStmt with SQL_CLOSE,
// SQL_UNBIND and SQL_RESET_PARAMS. And the engine limit: the recorded statements through the
// engine's own C API, prepared once per connection (bench/harness/engine_limit.h).
#pragma once

#include <sql.h>

#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "bench/harness/cases.h"
#include "bench/harness/engine_limit.h"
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

// Statements kept by text on one connection as the statement cache keeps them; freed with it.
class CachedStatements {
 public:
  explicit CachedStatements(SQLHDBC dbc) : dbc_(dbc) {}
  CachedStatements(const CachedStatements&) = delete;
  CachedStatements& operator=(const CachedStatements&) = delete;
  ~CachedStatements();
  // The statement of `s`'s text: allocated, given the protocol's options and prepared on the
  // text's first use; on a later one, given the connection's query timeout again.
  SQLHSTMT take(const interposer::RecordedStatement& s);

 private:
  SQLHDBC dbc_;
  std::map<std::string, SQLHSTMT> kept_;
};

// Sends `statements` as the components sent them: the same calls in the same order, with the
// same values, fetching as many times. Throws std::runtime_error when a call fails.
void replay(SQLHDBC dbc, const std::vector<interposer::RecordedStatement>& statements);
// The same through prepared statements: bind, SQLExecute, the same fetches, SQLFreeStmt CLOSE.
void replay_prepared(PreparedStatements& prepared,
                     const std::vector<interposer::RecordedStatement>& statements);

// The same as the cached path sends them: CachedStatements::take, bind, SQLExecute, the same
// fetches, then closed, unbound and its parameters reset.
void replay_cached(CachedStatements& cached,
                   const std::vector<interposer::RecordedStatement>& statements);

struct FloorFigures {
  std::string shape;
  std::uint64_t stock_rows = 0;
  std::string engine, entry, function;
  std::size_t calls = 0;
  double statements_per_call = 0;
  double real_us = 0, replay_us = 0, prepared_us = 0;  // medians per call
  double cached_us = 0, cached_replay_us = 0;          // the cached path's (0: not measured)
  double engine_limit_us = 0;                          // 0: not measured
  // The statements of each recorded call (of the fresh path).
  std::vector<std::vector<interposer::RecordedStatement>> recorded;
};

// The cached path's kind of call (the same kind on a connection whose cache is declared) and
// the replay's statements on that connection.
struct CachedPath {
  const Case& call;
  CachedStatements& replay;
};

// Records the statements of `distinct` calls of `c` (and of `cached`'s, which must send the
// same statements), then alternates real call, replay and prepared replay (and the cached
// call and its replay, and the engine limit of the recorded statements) for about `seconds`
// (at least `min_calls` of each).
FloorFigures measure_floor(const Case& c, SQLHDBC dbc, PreparedStatements& prepared,
                           const CachedPath* cached, EngineLimit* limit, double seconds,
                           std::size_t min_calls, std::size_t distinct = 16);

void write_floor_csv(std::ostream& out, const std::vector<FloorFigures>& rows);

}  // namespace stockloc::bench
