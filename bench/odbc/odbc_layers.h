// The benchmark's view of the ODBC calls, built on the interposer (interposer/): the
// harness (and the plan test) link the interposer, so the components' calls pass through
// these layers, installed from the start of the process:
//
//   [StatementRecorder, while recording] -> CallCounter -> CallTimer -> CallgrindToggle
//   -> the driver manager
//
// The counter and the timer cover every ODBC call of the process since the last reset; the
// timer books the time spent in the driver manager (and driver, and server). The executable
// lends the same timer to the components for their calls of the suite's own programs
// (NUMPARSE, SQLNOTE, AUXPROGA/B/C: common/suite_entry.h), whose time it books apart. Not
// for use from several threads at once (one harness thread).
#pragma once

#include <vector>

#include "interposer/call_counter.h"
#include "interposer/call_timer.h"
#include "interposer/statement_recorder.h"

namespace stockloc::bench {

const interposer::CallCounter& odbc_counter();
const interposer::CallTimer& odbc_timer();
// Counter and timer back to 0.
void reset_odbc_counts();

// Off: calls are counted only (for instruction counts). On by default.
void set_odbc_timing(bool on);

// For instruction counts under callgrind: while on, every call into the driver manager runs
// with callgrind's collection toggled, so a caller that collects around an entry call counts
// only the instructions outside the driver. Nothing happens outside valgrind.
void set_driver_collection_toggled(bool on);

// What one timed call adds outside the driver (the layers and clock reads around the call
// into the driver manager), measured on this machine through the same layers: subtracted from
// a call's own time.
double timed_call_overhead_ns();
// The same for one timed call of a suite program.
double timed_program_call_overhead_ns();

// While recording is on, every statement is kept (interposer::StatementRecorder).
void set_odbc_recording(bool on);
// The statements kept so far, emptied.
std::vector<interposer::RecordedStatement> take_recorded_statements();

}  // namespace stockloc::bench
