// The results of many order checks: one line per order (an aligned table, or one JSON object
// per line with --json), then a summary of how many orders answered each code.
//
// A line of a list that is not an order number is shown as invalid, with the reason, and is
// counted apart; no call is made for it.
#pragma once

#include <cstddef>
#include <map>
#include <ostream>
#include <string>

#include "host/progress.h"
#include "host/report.h"

namespace stockloc::host {

class OrderTable {
 public:
  OrderTable(std::ostream& out, bool json, std::size_t total);

  // `note`: what the order is made to show (sample orders), or empty. `expected`: the code
  // it must answer, or empty.
  void add(const CallReport& report, const std::string& note, const std::string& expected);
  void add_invalid(std::size_t line, const std::string& text, const std::string& reason);
  // Prints the summary.
  void finish();

  bool all_ok() const { return invalid_ == 0 && not_ok_ == 0; }
  bool all_expected() const { return unexpected_ == 0 && invalid_ == 0; }

 private:
  void line(const std::string& text);

  std::ostream& out_;
  bool json_;
  Progress progress_;
  std::map<std::string, std::size_t> by_code_;
  std::size_t checked_ = 0;
  std::size_t invalid_ = 0;
  std::size_t not_ok_ = 0;
  std::size_t unexpected_ = 0;
  bool header_printed_ = false;
};

}  // namespace stockloc::host
