// One call of RSVCHECK: the request fields of an order check and the call itself.
//
// Defaults: a blank location filter (every location), access flag "N" (no access
// restriction), location submit flag "N", blank user context and employee registration.
#pragma once

#include <string_view>
#include <vector>

#include "common/fields.h"
#include "host/options.h"
#include "host/report.h"
#include "host/session.h"
#include "stockloc.h"

namespace stockloc::host {

using OrderNumber = Digits<STOCKLOC_ORDER_NUMBER_LEN>;

struct OrderRequest {
  Text<STOCKLOC_LOCATION_LEN> location_filter;
  Text<STOCKLOC_FLAG_LEN> access_flag{"N"};
  Text<STOCKLOC_FLAG_LEN> location_submit_flag{"N"};
  Text<STOCKLOC_USER_CONTEXT_LEN> user_context;
  Text<STOCKLOC_EMPLOYEE_LEN> employee_registration;
};

// The options of the request fields.
extern const std::vector<OptionSpec> kOrderRequestOptions;

OrderRequest read_order_request(const Arguments& arguments);
// An order number as typed (1 to 10 digits), right-aligned with zeros.
OrderNumber read_order_number(std::string_view option, std::string_view text);

CallReport check_order(Session& session, const OrderNumber& order, const OrderRequest& request);

}  // namespace stockloc::host
