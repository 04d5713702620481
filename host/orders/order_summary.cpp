/*
 * Tallies call reports as add receives them, one per checked order, and json and not_made read the
 * same counters without changing them.
 */
#include "host/orders/order_summary.h"

#include <cmath>

#include "host/orders/order_check.h"
#include "stockloc.h"

namespace stockloc::host {

bool OrderSummary::add(const CallReport& report, bool as_expected, const std::string& shown) {
  ++orders;
  ++codes[report.return_code];
  const bool none = host::without_reservations(report);
  if (none) ++without_reservations;
  if (!as_expected) ++unexpected;
  // An order that answers OK still fails when it has no reservations and require_reservations is
  // set, so failed can exceed the count of other codes.
  if (report.ok() && !(none && require_reservations)) return false;
  ++failed;
  if (not_ok.size() < named) not_ok.push_back(shown.empty() ? report.order_number() : shown);
  return true;
}

std::size_t OrderSummary::not_made() const {
  const auto found = codes.find(STOCKLOC_RC_READ_FAILED);
  return found == codes.end() ? 0 : found->second;
}

Json OrderSummary::json(double seconds, bool with_not_ok) const {
  Json by_code = Json::object();
  for (const auto& [code, count] : codes) by_code[code] = count;
  // The rate uses the unrounded seconds: 3 orders in 0.012 seconds give 250. A duration of zero
  // gives 0 instead of a division by zero.
  const double rate = seconds > 0 ? static_cast<double>(orders) / seconds : 0;
  Json summary{{"orders", orders},
               {"invalid", invalid},
               {"codes", std::move(by_code)},
               {"unexpected", unexpected},
               {"without_reservations", without_reservations},
               {"failed", failed},
               {"seconds", std::round(seconds * 1000) / 1000},
               {"orders_per_second", static_cast<long long>(std::round(rate))}};
  if (with_not_ok) summary["not_ok"] = not_ok;
  return summary;
}

}  // namespace stockloc::host
