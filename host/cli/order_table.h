// The results of many order checks: one line per order (an aligned table, one JSON object per
// line with --json, one CSV row with --csv), then a summary: how many orders answered each
// code, the elapsed time and rate, and the orders that did not answer "00000" (with --json
// the summary's shape of order_summary.h).
//
// Each line of JSON has the shape of a single call's report (report.h), with "expected",
// "as_expected" and "note" added for the orders of the sample. A line of a list that is not
// an order number is shown as not checked, with the reason ({"line", "input", "error"} in
// JSON), and counted apart; no call is made for it. With --csv the summary goes to standard
// error; with --quiet only the exit status answers.
#pragma once

#include <chrono>
#include <cstddef>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "host/calls/report.h"
#include "host/cli/progress.h"
#include "host/orders/order_summary.h"

namespace stockloc::host {

class OrderTable {
 public:
  // `columns`: a report of the list's entry, whose inputs and outputs name the CSV columns.
  OrderTable(std::ostream& out, OutputFormat format, bool quiet, std::optional<std::size_t> total,
             CallReport columns);

  // `note`: what the order is made to show (sample orders), or empty. `expected`: the code
  // it must answer, or empty.
  void add(const CallReport& report, const std::string& note = {},
           const std::string& expected = {});
  void add_invalid(std::size_t line, const std::string& text, const std::string& reason);
  // Prints the summary; `fail_list`: where the orders that did not answer "00000" go instead
  // of the summary (one a line), or nothing.
  void finish(const std::optional<std::string>& fail_list = std::nullopt);

  bool all_ok() const { return summary_.all_ok(); }
  bool all_expected() const { return summary_.unexpected == 0 && summary_.invalid == 0; }
  std::size_t checked() const { return summary_.orders; }

 private:
  void line(const std::string& text);
  void header();

  std::ostream& out_;
  OutputFormat format_;
  bool quiet_;
  Progress progress_;
  CallReport columns_;
  std::chrono::steady_clock::time_point start_;
  OrderSummary summary_;
  bool header_printed_ = false;
};

}  // namespace stockloc::host
