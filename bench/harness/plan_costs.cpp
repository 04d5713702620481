#include "bench/harness/plan_costs.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "bench/harness/report.h"
#include "bench/odbc/odbc_layers.h"
#include "db/loader.h"

namespace stockloc::bench {

namespace {

// What the server spent on the statements of this database since the last reset, but for the
// benchmark's own statements about the tracking.
constexpr const char* kTotals =
    "SELECT COALESCE(SUM(calls), 0), COALESCE(SUM(total_plan_time), 0), "
    "COALESCE(SUM(total_exec_time), 0) FROM pg_stat_statements "
    "WHERE dbid = (SELECT oid FROM pg_database WHERE datname = current_database()) "
    "AND query NOT LIKE '%pg_stat_statements%' AND query NOT LIKE 'SET %'";

double number(const db::Value& v) { return v ? std::strtod(v->c_str(), nullptr) : 0; }

}  // namespace

bool start_plan_tracking(SQLHDBC dbc) {
  try {
    db::execute(dbc, "SET pg_stat_statements.track = 'top'");
    db::execute(dbc, "SET pg_stat_statements.track_planning = on");
    db::query(dbc, "SELECT pg_stat_statements_reset()");
    return true;
  } catch (const db::Error& e) {
    std::fprintf(stderr, "  no plan costs: %s\n", e.what());
    return false;
  }
}

PlanCost measure_plan_cost(SQLHDBC dbc, const Case& c, double seconds, std::size_t min_calls) {
  PlanCost cost;
  cost.entry = c.entry;
  cost.function = c.function;
  // Warm: the same calls as measured below, untracked, so that the pages they read are in the
  // server's and the system's caches whichever pass (default or shipped statistics) runs
  // first; their execution times then compare as fairly as their planning times.
  std::size_t calls = 0;
  const std::uint64_t budget = static_cast<std::uint64_t>(seconds * 1e9);
  const std::uint64_t warm_start = interposer::monotonic_ns();
  while (calls < min_calls || interposer::monotonic_ns() - warm_start < budget) c.run(++calls);
  db::query(dbc, "SELECT pg_stat_statements_reset()");
  std::uint64_t wall = 0;
  for (std::size_t n = 1; n <= calls; ++n) {
    c.prepare(n);
    std::uint64_t start = interposer::monotonic_ns();
    c.call();
    wall += interposer::monotonic_ns() - start;
    ++cost.calls;
  }
  const db::Rows totals = db::query(dbc, kTotals);
  const double count = static_cast<double>(cost.calls);
  cost.statements_per_call = number(totals.at(0).at(0)) / count;
  cost.plan_us = 1000 * number(totals.at(0).at(1)) / count;
  cost.exec_us = 1000 * number(totals.at(0).at(2)) / count;
  cost.wall_us = static_cast<double>(wall) / 1000 / count;
  return cost;
}

void write_plan_csv(std::ostream& out, const std::vector<PlanCost>& costs, bool header) {
  if (header)
    out << "label,shape,stock_rows,entry,function,calls,statements_per_call,plan_us,exec_us,"
           "wall_us,plan_share_pct\n";
  for (const PlanCost& c : costs)
    out << c.label << ',' << c.shape << ',' << c.stock_rows << ',' << c.entry << ",\"" << c.function
        << "\"," << c.calls << ',' << fixed(c.statements_per_call, 2) << ',' << fixed(c.plan_us, 1)
        << ',' << fixed(c.exec_us, 1) << ',' << fixed(c.wall_us, 1) << ','
        << fixed(100 * c.plan_share(), 2) << '\n';
}

}  // namespace stockloc::bench
