// The parameters of one RSVCHECK call: views over the caller's six own fields (the six
// context parameters that follow them travel in the CallContext).
//
// The caller owns every field; a Params lives for one call and is never kept.
#pragma once

#include "common/fields.h"
#include "stockloc.h"

namespace stockloc::rsvcheck {

struct Params {
  DigitsRef<STOCKLOC_ORDER_NUMBER_LEN> order_number;
  TextRef<STOCKLOC_LOCATION_LEN> location_filter;
  TextRef<STOCKLOC_FLAG_LEN> access_flag;
  TextRef<STOCKLOC_FLAG_LEN> location_submit_flag;
  TextRef<STOCKLOC_USER_CONTEXT_LEN> user_context;
  TextRef<STOCKLOC_EMPLOYEE_LEN> employee_registration;
};

}  // namespace stockloc::rsvcheck
