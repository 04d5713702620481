// --trace FILE: a trace of every statement the entries (and the host) run, written through
// the ODBC interposer: the statement in full with its bound values in place, each ODBC call
// made on it with its result and time, the rows it fetched, and the statement's time. Each
// connection is named with its connection string redacted (a password as "***").
//
// The file is created (or emptied) with mode 0600, never through a symbolic link, and only a
// regular file of its own: a FIFO, a device, a folder or a file with other hard links is
// refused, as is one that cannot be written: a usage error (exit status 2) before anything is
// loaded or connected. A write that fails later is said once on standard error and
// trace_write_failed() tells it, for the exit status.
// Several connections at once (--jobs) write whole statements, each with its thread.
// --odbc-trace FILE keeps the driver manager's own trace (SQL_ATTR_TRACEFILE).
#pragma once

#include <memory>
#include <string>

namespace stockloc::host {

class StatementTrace {
 public:
  // Opens the file and starts recording; a usage error when it cannot be written.
  explicit StatementTrace(const std::string& path);
  ~StatementTrace();  // writes what is left and stops recording
  StatementTrace(const StatementTrace&) = delete;
  StatementTrace& operator=(const StatementTrace&) = delete;

  // A line of the host's own (a connection made), in the order of the statements.
  void note(const std::string& text);

 private:
  class Writer;
  std::unique_ptr<Writer> writer_;
};

// The trace that is recording, or nullptr.
StatementTrace* active_trace();

// Whether a write of the trace failed in this process.
bool trace_write_failed();

// Creates `path` for writing as a trace file: mode 0600, no symbolic link followed, a regular
// file without other links, emptied.
// Returns the descriptor; a usage error naming the option and the reason when it cannot.
int create_trace_file(const std::string& option, const std::string& path);

}  // namespace stockloc::host
