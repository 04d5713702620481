// The results of many order checks: one line per order (an aligned table, one JSON object per
// line with --json, one CSV row with --csv), then a summary: how many orders answered each
// code, the elapsed time and rate, and the first few orders that did not answer "00000"
// (with --json the summary's shape of order_summary.h).
//
// With --fail-list FILE every order that did not answer "00000" (with --require-reservations,
// every order without reservations too) is written to FILE as soon as it is reported, one a
// line and flushed, so a batch that is stopped leaves the orders it had found.
//
// A line whose request differs from the list's (the sample's calls of one order with other
// options) is marked with those options, as they are written on a command line.
//
// Each line of JSON has the shape of a single call's report (report.h), with "expected",
// "as_expected" and "note" added for the orders of the sample. A line of a list that is not
// an order number is shown as not checked, with the reason ({"line", "input", "error"} in
// JSON), and counted apart; no call is made for it. With --csv the summary goes to standard
// error; with --quiet only the exit status answers.
#pragma once

#include <chrono>
#include <cstddef>
#include <fstream>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "host/calls/failure.h"
#include "host/calls/report.h"
#include "host/cli/progress.h"
#include "host/orders/order_summary.h"

namespace stockloc::host {

struct OrderTableOptions {
  OutputFormat format = OutputFormat::text;
  bool quiet = false;
  std::optional<std::size_t> total = {};      // the length of the list, when known
  std::optional<std::string> fail_list = {};  // --fail-list FILE
  bool require_reservations = false;          // an order without reservations fails
  bool sample = false;  // the status answers whether each order gave its expected code
};

class OrderTable {
 public:
  // `columns`: a report of the list's entry, whose inputs and outputs name the CSV columns
  // and whose inputs are the list's request. The fail list is created here: a usage error
  // when it cannot be.
  OrderTable(std::ostream& out, const OrderTableOptions& options, CallReport columns);

  // `note`: what the order is made to show (sample orders), or empty. `expected`: the code
  // it must answer, or empty.
  void add(const CallReport& report, const std::string& note = {},
           const std::string& expected = {});
  void add_invalid(std::size_t line, const std::string& text, const std::string& reason);
  // Prints the summary; Failure (exit 3) when the fail list could not be written.
  void finish();

  // The exit status of the list (failure.h): 4 when a check could not be made ("09999") or a
  // line is not an order number, else 1 when an order failed (the sample: answered another
  // code than expected), else 0.
  ExitStatus status() const;
  std::size_t checked() const { return summary_.orders; }

 private:
  void line(const std::string& text);
  void header();
  void write_failed(const std::string& order);
  // The options of `report` whose values differ from the list's request: "--access-flag S".
  std::string marker(const CallReport& report) const;

  std::ostream& out_;
  OrderTableOptions options_;
  Progress progress_;
  CallReport columns_;
  std::chrono::steady_clock::time_point start_;
  std::ofstream fail_file_;
  bool fail_write_failed_ = false;
  OrderSummary summary_;
  bool header_printed_ = false;
};

}  // namespace stockloc::host
