/*
 * Turns raw per-call samples into the figures of one kind of call. One pass splits each sample's
 * wall time into driver, program and own time, keeping lists for the quantiles and sums for the
 * means. Samples are in nanoseconds, the resulting times in microseconds.
 */
#include "bench/harness/measurement.h"

#include <algorithm>
#include <cmath>

namespace stockloc::bench {

namespace {

// The q-quantile (0..1) of sorted values, nearest rank.
double quantile(const std::vector<double>& sorted, double q) {
  if (sorted.empty()) return 0;
  // Of 5 values, q 0.5 gives 2.5, rank 3, index 2; of 4 values, rank 2, index 1, so the lower
  // middle one.
  std::size_t rank = static_cast<std::size_t>(std::ceil(q * static_cast<double>(sorted.size())));
  return sorted[std::clamp<std::size_t>(rank, 1, sorted.size()) - 1];
}

}  // namespace

Figures summarize(const std::vector<CallSample>& samples, TimingCost timing) {
  Figures f;
  f.calls = samples.size();
  if (samples.empty()) return f;
  std::vector<double> wall, own;
  double wall_sum = 0, inside_sum = 0, program_sum = 0, own_sum = 0, statements = 0, odbc_calls = 0;
  for (const CallSample& s : samples) {
    double w = static_cast<double>(s.wall_ns);
    // Subtracted as doubles, since unsigned values would wrap below zero.
    double outside = w - static_cast<double>(s.inside_ns) - static_cast<double>(s.program_ns);
    // With 2000 ns outside, 4 ODBC calls at 100 ns and 1 program call at 50 ns, 1550 ns remain.
    double o = std::max(0.0, outside - timing.odbc_call_ns * static_cast<double>(s.odbc_calls) -
                                 timing.program_call_ns * static_cast<double>(s.program_calls));
    wall.push_back(w / 1000);
    own.push_back(o / 1000);
    wall_sum += w;
    inside_sum += static_cast<double>(s.inside_ns);
    program_sum += static_cast<double>(s.program_ns);
    own_sum += o;
    statements += static_cast<double>(s.statements);
    odbc_calls += static_cast<double>(s.odbc_calls);
  }
  std::sort(wall.begin(), wall.end());
  std::sort(own.begin(), own.end());
  double n = static_cast<double>(samples.size());
  f.statements_per_call = statements / n;
  f.odbc_calls_per_call = odbc_calls / n;
  f.median_us = quantile(wall, 0.5);
  f.p99_us = quantile(wall, 0.99);
  f.mean_us = wall_sum / n / 1000;
  f.driver_mean_us = inside_sum / n / 1000;
  f.program_mean_us = program_sum / n / 1000;
  f.own_mean_us = own_sum / n / 1000;
  f.own_median_us = quantile(own, 0.5);
  // A ratio of sums, so long calls weigh more than short ones.
  f.own_share = wall_sum > 0 ? own_sum / wall_sum : 0;
  f.own_share_raw = wall_sum > 0 ? (wall_sum - inside_sum - program_sum) / wall_sum : 0;
  return f;
}

}  // namespace stockloc::bench
