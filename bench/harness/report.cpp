/*
 * Turns result rows into a CSV table and a Markdown summary that judges them against the targets.
 * The summary groups rows by engine and shape, then by entry and function, and compares the sizes
 * within each case. Each section prints its tables first, gathering the worst figures on the way,
 * and then its verdicts; the return value joins the verdicts of all sections. Shares stay
 * fractions until they are printed as percentages.
 */
#include "bench/harness/report.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>

namespace stockloc::bench {

// snprintf cuts the text at 63 characters, so an extreme value cannot overrun the buffer.
std::string fixed(double v, int decimals) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.*f", decimals, v);
  return buffer;
}

namespace {

// Shortens only exact multiples, so a label never rounds: 2000000 gives 2M, 1500000 gives 1500k
// and 1234 stays 1234.
std::string rows_label(std::uint64_t rows) {
  if (rows >= 1000000 && rows % 1000000 == 0) return std::to_string(rows / 1000000) + "M";
  if (rows >= 1000 && rows % 1000 == 0) return std::to_string(rows / 1000) + "k";
  return std::to_string(rows);
}

// A call that sends no statement has no driver time to compare with.
bool sends_statements(const ResultRow& r) { return r.figures.statements_per_call > 0; }

}  // namespace

// Every engine name other than "sqlite" gets the stricter 1 %.
double own_share_target(const std::string& engine) { return engine == "sqlite" ? 0.02 : 0.01; }

// The header and the value chain below must keep the same column order. The function is quoted so
// that a comma in it does not split the field.
void write_csv(std::ostream& out, const std::vector<ResultRow>& rows) {
  out << "engine,stock_rows,entry,function,order_rows,order_locations,calls,statements_per_call,"
         "odbc_calls_per_call,median_us,p99_us,mean_us,driver_mean_us,own_mean_us,own_median_us,"
         "own_share_pct,own_share_raw_pct,codes,shape,program_mean_us\n";
  for (const ResultRow& r : rows) {
    const Figures& f = r.figures;
    out << r.engine << ',' << r.stock_rows << ',' << r.entry << ",\"" << r.function << "\","
        << r.order_rows << ',' << r.order_locations << ',' << f.calls << ','
        << fixed(f.statements_per_call, 2) << ',' << fixed(f.odbc_calls_per_call, 2) << ','
        << fixed(f.median_us, 2) << ',' << fixed(f.p99_us, 2) << ',' << fixed(f.mean_us, 2) << ','
        << fixed(f.driver_mean_us, 2) << ',' << fixed(f.own_mean_us, 3) << ','
        << fixed(f.own_median_us, 3) << ',' << fixed(100 * f.own_share, 3) << ','
        << fixed(100 * f.own_share_raw, 3) << ',' << r.codes << ',' << r.shape << ','
        << fixed(f.program_mean_us, 3) << '\n';
  }
}

bool write_summary(std::ostream& out, const std::vector<ResultRow>& rows, TimingCost timing) {
  bool all_hold = true;
  // One section per engine and data shape, in the order of the rows.
  std::vector<std::pair<std::string, std::string>> sections;
  // A linear search keeps the sections in order of first appearance, which a set would sort away.
  for (const ResultRow& r : rows)
    if (std::find(sections.begin(), sections.end(), std::pair(r.engine, r.shape)) == sections.end())
      sections.emplace_back(r.engine, r.shape);

  out << "Own time is the wall time less the time inside ODBC (driver manager, driver, server) "
         "and inside the suite's own programs (NUMPARSE, SQLNOTE, AUXPROGA/B/C), both timed "
         "around each call, less what that timing adds (measured): "
      << fixed(timing.odbc_call_ns, 1) << " ns per ODBC call, " << fixed(timing.program_call_ns, 1)
      << " ns per program call.\n\n";

  for (const auto& [engine, shape] : sections) {
    std::vector<std::uint64_t> scales;
    // Holds pointers into `rows`, which stays unchanged throughout. The inner map sorts by stock
    // rows, so its first entry is a case's smallest size and its last the largest.
    std::map<std::pair<std::string, std::string>, std::map<std::uint64_t, const ResultRow*>>
        by_case;
    // Keeps the cases in the order they were run, since `by_case` sorts its keys.
    std::vector<std::pair<std::string, std::string>> order;
    for (const ResultRow& r : rows) {
      if (r.engine != engine || r.shape != shape) continue;
      if (std::find(scales.begin(), scales.end(), r.stock_rows) == scales.end())
        scales.push_back(r.stock_rows);
      auto key = std::make_pair(r.entry, r.function);
      if (!by_case.count(key)) order.push_back(key);
      // A second row for the same case and size replaces the first. Order size is not part of the
      // key, so RSVCHECK sizes must differ in their function text.
      by_case[key][r.stock_rows] = &r;
    }
    // Each section came from at least one row, so `scales` is not empty and front() and back()
    // below are valid.
    std::sort(scales.begin(), scales.end());
    double target = own_share_target(engine);

    out << "### " << engine << ", " << shape << " data\n\n| entry | function | statements/call |";
    for (std::uint64_t s : scales) out << " median µs " << rows_label(s) << " |";
    out << " p99 µs " << rows_label(scales.back()) << " | own share (max over sizes) | "
        << rows_label(scales.back()) << " / " << rows_label(scales.front()) << " |\n|---|---|---:|";
    for (std::size_t i = 0; i < scales.size(); ++i) out << "---:|";
    out << "---:|---:|---:|\n";

    double worst_share = 0, worst_ratio = 0;
    std::string worst_share_case, worst_ratio_case;
    for (const auto& key : order) {
      const auto& per_scale = by_case[key];
      // The smallest and largest size this case has, which need not be the section's own if a size
      // is missing.
      const ResultRow* first = per_scale.begin()->second;
      const ResultRow* last = per_scale.rbegin()->second;
      double share = 0;
      for (const auto& [s, r] : per_scale) share = std::max(share, r->figures.own_share);
      // Growth of the median between those two sizes: 40 µs rising to 50 µs gives 1.25. A zero
      // median gives 0 instead of a division by zero.
      double ratio =
          first->figures.median_us > 0 ? last->figures.median_us / first->figures.median_us : 0;
      out << "| " << key.first << " | " << key.second << " | "
          << fixed(first->figures.statements_per_call, 1) << " |";
      for (std::uint64_t s : scales) {
        auto it = per_scale.find(s);
        // A size this case was not run at shows a dash, which keeps the columns aligned.
        out << ' ' << (it == per_scale.end() ? "-" : fixed(it->second->figures.median_us, 1))
            << " |";
      }
      out << ' ' << fixed(last->figures.p99_us, 1) << " | ";
      if (sends_statements(*first)) {
        out << fixed(100 * share, 2) << " % | " << fixed(ratio, 2) << " |\n";
        if (share > worst_share)
          worst_share = share, worst_share_case = key.first + " " + key.second;
        // RSVCHECK stays out of the scaling verdict, though its own share still counts; it is
        // judged per statement further down.
        if (key.first != "RSVCHECK" && ratio > worst_ratio)
          worst_ratio = ratio, worst_ratio_case = key.first + " " + key.second;
      } else {
        // These cases show their own time in µs and enter neither worst figure, so they cannot
        // miss a target.
        out << "no statement (" << fixed(first->figures.own_mean_us, 2) << " µs) | - |\n";
      }
    }
    out << "\n";

    // RSVCHECK per order size, at the largest data set.
    out << "RSVCHECK per order size (" << rows_label(scales.back()) << " stock rows):\n\n"
        << "| order rows | locations | statements/call | median µs | p99 µs | µs per row | µs per "
           "statement | own share |\n"
        << "|---:|---:|---:|---:|---:|---:|---:|---:|\n";
    // Follows the order of the cases, and the linearity check takes the last entry as the largest
    // order, so the rows must list RSVCHECK sizes in ascending order.
    std::vector<const ResultRow*> orders;
    for (const auto& key : order)
      if (key.first == "RSVCHECK") orders.push_back(by_case[key].rbegin()->second);
    for (const ResultRow* r : orders) {
      const Figures& f = r->figures;
      out << "| " << r->order_rows << " | " << r->order_locations << " | "
          << fixed(f.statements_per_call, 0) << " | " << fixed(f.median_us, 0) << " | "
          << fixed(f.p99_us, 0) << " | " << fixed(f.median_us / r->order_rows, 1) << " | "
          << fixed(f.median_us / f.statements_per_call, 1) << " | " << fixed(100 * f.own_share, 2)
          << " % |\n";
    }
    out << "\n";

    // The share must stay strictly below its target, while a ratio of exactly 1.5 still holds.
    bool share_holds = worst_share < target;
    bool scaling_holds = worst_ratio <= kScalingTarget;
    // Linear: the time per statement of the largest order within 1.5x of the 10-row order's,
    // the statements growing with rows and locations.
    double per_statement_small = 0, per_statement_large = 0;
    for (const ResultRow* r : orders) {
      // A 10-row order of 300 µs over 30 statements costs 10 µs each, a larger one of 1200 µs over
      // 100 costs 12, so the ratio is 1.2 and holds.
      double per = r->figures.median_us / r->figures.statements_per_call;
      if (r->order_rows == 10) per_statement_small = per;
      if (r == orders.back()) per_statement_large = per;
    }
    double linear_ratio = per_statement_small > 0 ? per_statement_large / per_statement_small : 0;
    bool linear_holds = linear_ratio <= kScalingTarget;
    // One miss in any section makes the final result false, and the later sections are still
    // written.
    all_hold = all_hold && share_holds && scaling_holds && linear_holds;
    out << "- own share: worst " << fixed(100 * worst_share, 2) << " % (" << worst_share_case
        << "), target < " << fixed(100 * target, 0) << " %: " << (share_holds ? "holds" : "MISSED")
        << "\n"
        << "- scaling " << rows_label(scales.front()) << " -> " << rows_label(scales.back())
        << ": worst " << fixed(worst_ratio, 2) << "x (" << worst_ratio_case
        << "), target <= 1.5x: " << (scaling_holds ? "holds" : "MISSED") << "\n"
        << "- RSVCHECK: µs per statement at " << (orders.empty() ? 0 : orders.back()->order_rows)
        << " rows / at 10 rows = " << fixed(linear_ratio, 2)
        << " (linear when <= 1.5): " << (linear_holds ? "holds" : "MISSED") << "\n\n";
  }
  return all_hold;
}

}  // namespace stockloc::bench
