// The ODBC functions that the components call, exported by the benchmark (and the plan test)
// and forwarded to the driver manager: each call is counted, optionally timed, and optionally
// recorded with the values bound to it.
//
// The components look these functions up by name in the process first, so an executable that
// links this file (with its symbols exported: ENABLE_EXPORTS) sees every call they make. The
// real functions come from libodbc.so.2, opened on first use with RTLD_LOCAL; when the
// executable links the driver manager too, the lookup in that handle still finds the driver
// manager's own definitions, never these.
//
// Not safe across threads: the tally is one per process, for a single-threaded harness.
#pragma once

#include <sql.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace stockloc::bench {

enum class OdbcCall : std::uint8_t {
  alloc_stmt,
  set_stmt_option,
  bind_parameter,
  exec_direct,
  bind_col,
  fetch,
  free_stmt
};
inline constexpr std::size_t kOdbcCalls = 7;
const char* odbc_call_name(OdbcCall c);

struct OdbcTally {
  std::array<std::uint64_t, kOdbcCalls> calls{};
  std::uint64_t inside_ns = 0;  // time spent in the driver manager (and driver, and server)

  std::uint64_t count(OdbcCall c) const { return calls[static_cast<std::size_t>(c)]; }
  std::uint64_t total_calls() const;
};

// The running tally since the last reset.
const OdbcTally& odbc_tally();
void reset_odbc_tally();

// Off: the functions forward and count only (for instruction counts). On by default.
void set_odbc_timing(bool on);

// For instruction counts under callgrind: while on, every forwarded call runs with
// callgrind's collection toggled, so a caller that collects around an entry call counts only
// the instructions outside the driver. Nothing happens outside valgrind.
void set_driver_collection_toggled(bool on);

// Monotonic clock in nanoseconds, the one the timing uses.
std::uint64_t now_ns();

// What one timed call adds outside the driver (the clock reads and the bookkeeping around the
// forwarded call), measured on this machine: subtracted from a call's own time.
double timed_call_overhead_ns();

// A statement as it reached SQLExecDirect: its text and its bound values.
struct RecordedValue {
  std::string value;
  SQLULEN column_size;
};
struct RecordedStatement {
  std::string text;
  std::vector<RecordedValue> values;  // by parameter number, from 1
};

// While recording is on, every executed statement is kept.
void set_odbc_recording(bool on);
const std::vector<RecordedStatement>& recorded_statements();
void clear_recorded_statements();

}  // namespace stockloc::bench
