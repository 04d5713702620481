// PostgreSQL's planning and execution time per statement of every kind of call, read from
// pg_stat_statements (with track_planning) while the calls run on the benchmark's session.
//
// The server must load the module (shared_preload_libraries = pg_stat_statements) and the
// database hold the extension; the session turns tracking on for itself (a superuser's
// settings), so the timed runs of the benchmark, with tracking off, pay nothing for it.
#pragma once

#include <sql.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "bench/harness/cases.h"

namespace stockloc::bench {

struct PlanCost {
  std::string label;  // what the run measured, such as "default" or "shipped"
  std::string shape;
  std::uint64_t stock_rows;
  std::string entry, function;
  std::size_t calls = 0;            // entry calls
  double statements_per_call = 0;   // as pg_stat_statements counted them
  double plan_us = 0, exec_us = 0;  // per entry call, summed over its statements
  double wall_us = 0;               // per entry call, as the client saw it
  double plan_share() const { return wall_us > 0 ? plan_us / wall_us : 0; }
};

// Whether the session can track its statements (the module loaded, the extension present);
// turns tracking with planning on for the session when it can.
bool start_plan_tracking(SQLHDBC dbc);

// Runs `c` for about `seconds` (at least `min_calls` times) untracked to warm the caches, then
// the same calls again tracked, and reads what the server spent on them.
PlanCost measure_plan_cost(SQLHDBC dbc, const Case& c, double seconds, std::size_t min_calls);

void write_plan_csv(std::ostream& out, const std::vector<PlanCost>& costs, bool header);

}  // namespace stockloc::bench
