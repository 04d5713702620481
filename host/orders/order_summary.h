// The summary of a list of checked orders, in the one shape that the CLI's list (--json) and
// the service's /v1/check-orders answer:
//
//   {"orders": 3, "invalid": 0, "codes": {"00000": 2, "00490": 1}, "unexpected": 0,
//    "without_reservations": 0, "failed": 1, "seconds": 0.012, "orders_per_second": 250,
//    "not_ok": ["2"]}
//
// orders: checked; invalid: lines that are not order numbers (never called); codes: how
// many answered each code; unexpected: sample orders that answered another code than the
// one they are made for; failed: the orders that did not answer "00000" (and, where an order
// without reservations fails, those too); not_ok: those orders in list order, at most
// `named` of them (left out when they are written to a file instead).
#pragma once

#include <cstddef>
#include <limits>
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
  std::size_t failed = 0;
  std::vector<std::string> not_ok;

  // What counts: an order without reservations fails too; how many failed orders not_ok names.
  bool require_reservations = false;
  std::size_t named = std::numeric_limits<std::size_t>::max();

  // Counts the report; true when the order failed. `shown`: how not_ok names the order (its
  // number when empty).
  bool add(const CallReport& report, bool as_expected = true, const std::string& shown = {});
  void add_invalid() { ++invalid; }
  bool all_ok() const { return invalid == 0 && failed == 0; }
  // Orders whose check could not be made ("09999").
  std::size_t not_made() const;

  Json json(double seconds, bool with_not_ok = true) const;
};

}  // namespace stockloc::host
