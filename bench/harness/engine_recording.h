// The statements of recorded calls, written for the engine-limit program
// (bench/engine_limit/), which runs them again through the engine's own C API. One file holds
// data sets (an engine, how to reach it, its session statements), each with kinds of calls,
// each kind with its calls, each call with its statements in the order they were sent: the
// text, the bound values, how many fetches it made and the rows they delivered.
//
// The format, in tokens separated by one space or newline (a string is "-" for none, or its
// length in bytes, ":" and the bytes):
//
//   stockloc-engine-limit 1
//   dataset ENGINE STOCK_ROWS STRING:shape STRING:connect   (sqlite: the file; postgresql:
//                                                            a libpq conninfo)
//   session STRING:sql ...
//   kind STRING:entry STRING:function CALLS
//   call STATEMENTS
//   statement FETCHES VALUES ROWS COLUMNS STRING:text, then VALUES strings, then ROWS x
//             COLUMNS strings (the rows, one after the other)
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "db/loader.h"
#include "interposer/statement_recorder.h"

namespace stockloc::bench {

struct EngineTarget {
  db::Engine engine = db::Engine::sqlite;
  std::string shape;
  std::uint64_t stock_rows = 0;
  std::string connect;               // sqlite: the database file; postgresql: a libpq conninfo
  std::vector<std::string> session;  // run once the connection is open
};

// The target that reaches the database of the ODBC `connection` string as the hosts set up
// their sessions (db::configure_session, db::tune_session, then `extra` statements), psqlODBC's
// ConnSettings among them. No password is written: libpq takes it from its own environment
// (PGPASSWORD, ~/.pgpass). Throws std::invalid_argument for an engine the program does not
// run (MariaDB).
EngineTarget engine_target(const std::string& connection, db::Engine engine,
                           const std::vector<std::string>& extra);

// The fetch calls made on a statement (the last one perhaps past its rows).
std::size_t fetches(const interposer::RecordedStatement& s);

// The first line of a file.
void write_recording_header(std::ostream& out);
void write_dataset(std::ostream& out, const EngineTarget& target);
// One kind of call and its calls (each a list of statements); statements never executed are
// left out.
void write_kind(std::ostream& out, const std::string& entry, const std::string& function,
                const std::vector<std::vector<interposer::RecordedStatement>>& calls);

}  // namespace stockloc::bench
