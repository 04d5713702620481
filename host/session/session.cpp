/*
 * Holds what a command shares while it calls entries: the traces, the loaded programs and a first
 * connection. Programs and connection are obtained once and then reused. call_entry joins them: it
 * completes the record from the connection, then calls the program with that connection's handles.
 */
#include "host/session/session.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>

#include "host/calls/failure.h"

namespace stockloc::host {

std::unique_ptr<StatementTrace> start_traces(const SessionOptions& options) {
  if (options.connection.odbc_trace_file)
    close(create_trace_file("odbc-trace", *options.connection.odbc_trace_file));
  if (!options.trace_file) return nullptr;
  return std::make_unique<StatementTrace>(*options.trace_file);
}

// Members are built in declaration order, so the trace runs before the suite is located, and
// destroyed in reverse, so the connection closes while the trace is still there.
Session::Session(const SessionOptions& options, const SuiteProgram& program)
    : options_(options), trace_(start_traces(options)), suite_(Suite::locate(options.suite_root)) {
  entry(program);
}

void* Session::entry(const SuiteProgram& program) {
  const auto found = entries_.find(program.entry);
  if (found != entries_.end()) return found->second;
  void* loaded = suite_.load(program);
  entries_.emplace(std::string(program.entry), loaded);
  return loaded;
}

Connection& Session::connection() {
  if (!connection_) connection_ = connect();
  return *connection_;
}

std::unique_ptr<Connection> Session::connect() const {
  return std::make_unique<Connection>(options_.connection);
}

CallReport call_entry(Session& session, Connection& connection, const EntryTable& entry,
                      FieldRecord& record) {
  session.complete(record, connection);
  return call_entry(entry, session.entry(entry.program), record, connection.env_handle(),
                    connection.conn_handle());
}

// A db_kind the caller gave is kept; an unknown engine puts an empty one.
void Session::complete(FieldRecord& record, const Connection& connection) const {
  if (record.given("db_kind")) return;
  std::string name;
  if (auto engine = connection.engine()) name = db::engine_name(*engine);
  std::transform(name.begin(), name.end(), name.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  record.put("db_kind", name);
}

}  // namespace stockloc::host
