// Timing one kind of call: per call the wall time, the time inside the driver manager and
// inside the suite's own programs (NUMPARSE, SQLNOTE, AUXPROGA/B/C), the ODBC calls, program
// calls and statements it made; and the figures over many calls.
//
// Own time is what remains of the wall time outside the driver and the suite's programs,
// less what the timing itself adds per ODBC call and per program call (measured).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace stockloc::bench {

struct CallSample {
  std::uint64_t wall_ns;
  std::uint64_t inside_ns;   // in the driver manager, the driver and the server
  std::uint64_t odbc_calls;  // every ODBC function the call made
  std::uint64_t statements;  // SQLExecDirect calls
  std::uint64_t program_ns;  // in the suite's programs, less the ODBC calls they made
  std::uint64_t program_calls;
};

// What timing adds outside the timed calls, per call: taken off the own time.
struct TimingCost {
  double odbc_call_ns = 0;
  double program_call_ns = 0;
};

struct Figures {
  std::size_t calls = 0;
  double statements_per_call = 0;
  double odbc_calls_per_call = 0;
  double median_us = 0, p99_us = 0, mean_us = 0;
  double driver_mean_us = 0;
  double program_mean_us = 0;  // in the suite's programs
  double own_mean_us = 0;      // outside the driver and the programs, less the timing's cost
  double own_median_us = 0;
  double own_share = 0;      // own time over wall time, summed over the calls
  double own_share_raw = 0;  // the same without taking off the timing's own cost
};

Figures summarize(const std::vector<CallSample>& samples, TimingCost timing);

}  // namespace stockloc::bench
