#include "host/orders/order_summary.h"

#include <cmath>

#include "host/orders/order_check.h"

namespace stockloc::host {

void OrderSummary::add(const CallReport& report, bool as_expected) {
  ++orders;
  ++codes[report.return_code];
  if (!report.ok()) not_ok.push_back(report.order_number());
  for (const std::string& note : report.notes)
    if (note == kNoReservations) {
      ++without_reservations;
      break;
    }
  if (!as_expected) ++unexpected;
}

Json OrderSummary::json(double seconds, bool with_not_ok) const {
  Json by_code = Json::object();
  for (const auto& [code, count] : codes) by_code[code] = count;
  const double rate = seconds > 0 ? static_cast<double>(orders) / seconds : 0;
  Json summary{{"orders", orders},
               {"invalid", invalid},
               {"codes", std::move(by_code)},
               {"unexpected", unexpected},
               {"without_reservations", without_reservations},
               {"seconds", std::round(seconds * 1000) / 1000},
               {"orders_per_second", static_cast<long long>(std::round(rate))}};
  if (with_not_ok) summary["not_ok"] = not_ok;
  return summary;
}

}  // namespace stockloc::host
