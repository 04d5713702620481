// Timing one kind of call: per call the wall time, the time inside the driver manager, the
// ODBC calls and the statements it sent; and the figures over many calls.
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
};

struct Figures {
  std::size_t calls = 0;
  double statements_per_call = 0;
  double odbc_calls_per_call = 0;
  double median_us = 0, p99_us = 0, mean_us = 0;
  double driver_mean_us = 0;
  double own_mean_us = 0;  // outside the driver, less what the timing itself adds
  double own_median_us = 0;
  double own_share = 0;      // own time over wall time, summed over the calls
  double own_share_raw = 0;  // the same without taking off the timing's own cost
};

// `timing_overhead_ns` per ODBC call is taken off the time outside the driver.
Figures summarize(const std::vector<CallSample>& samples, double timing_overhead_ns);

}  // namespace stockloc::bench
