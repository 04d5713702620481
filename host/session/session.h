// What every command that calls an entry shares: where to connect, the suite tree, the output
// form, and the connections themselves. The options come from the command line
// (cli/session_options.h) or from the service's own settings.
//
// The context fields (company, unit, db_kind) are fields of each entry's table (entries.h);
// a db_kind not given is set here from the engine of the connection ("SQLITE", "POSTGRESQL",
// "MARIADB"; blank for another).
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "host/calls/entries.h"
#include "host/calls/fields.h"
#include "host/calls/report.h"
#include "host/calls/suite.h"
#include "host/session/connection.h"
#include "host/session/trace.h"

namespace stockloc::host {

struct SessionOptions {
  ConnectionOptions connection;
  std::optional<std::string> trace_file;  // --trace (trace.h)
  std::optional<std::string> suite_root;
  OutputFormat format = OutputFormat::text;
  bool quiet = false;  // nothing on standard output: the exit status answers
};

// Starts what the options ask to record before anything is loaded or connected: the trace
// of --trace (kept by the returned object until it is destroyed), the file of --odbc-trace
// created as a trace file is (0600, no symbolic link). A usage error when a file cannot be
// written.
std::unique_ptr<StatementTrace> start_traces(const SessionOptions& options);

// The suite and the connections, open.
class Session {
 public:
  // Loads `program` (and what it calls); Failure (exit 3) when it cannot. Connects on first
  // use of connection().
  Session(const SessionOptions& options, const SuiteProgram& program);

  const SessionOptions& options() const { return options_; }
  OutputFormat format() const { return options_.format; }
  bool quiet() const { return options_.quiet; }

  // The entry of `program`, loaded (with what it calls) on first use.
  void* entry(const SuiteProgram& program);
  // The session's first connection, opened on first use; Failure (exit 3) when it cannot.
  Connection& connection();
  // A further connection of the same options (for work in parallel).
  std::unique_ptr<Connection> connect() const;

  // Sets what the session decides of a record: db_kind from the engine when not given.
  void complete(FieldRecord& record, const Connection& connection) const;

 private:
  SessionOptions options_;
  std::unique_ptr<StatementTrace> trace_;
  Suite suite_;
  std::map<std::string, void*, std::less<>> entries_;
  std::unique_ptr<Connection> connection_;
};

// Calls the entry with the fields of `record` on `connection` (one of the session's) after
// the session completed the record (db_kind from the engine when not given): entries.h.
CallReport call_entry(Session& session, Connection& connection, const EntryTable& entry,
                      FieldRecord& record);

}  // namespace stockloc::host
