// The summary of a list of checked orders, in the one shape that the CLI's list (--json) and
// the service's /v1/check-orders answer:
//
//   {"orders": 3, "invalid": 0, "codes": {"00000": 2, "00490": 1}, "unexpected": 0,
//    "without_reservations": 0, "seconds": 0.012, "orders_per_second": 250, "not_ok": ["2"]}
//
// orders: checked; invalid: lines that are not order numbers (never called); codes: how
// many answered each code; unexpected: sample orders that answered another code than the
// one they are made for; not_ok: the order numbers that did not answer "00000", in list order
// (left out when they are written to a file instead).
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "host/calls/report.h"

namespace stockloc::host {

struct OrderSummary {
  std::size_t orders = 0;
  std::size_t invalid = 0;
  std::map<std::string, std::size_t> codes;
  std::size_t unexpected = 0;
  std::size_t without_reservations = 0;
  std::vector<std::string> not_ok;

  void add(const CallReport& report, bool as_expected = true);
  void add_invalid() { ++invalid; }
  bool all_ok() const { return invalid == 0 && not_ok.empty(); }

  Json json(double seconds, bool with_not_ok = true) const;
};

}  // namespace stockloc::host
