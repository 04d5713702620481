// The parameters of one STKAVAIL call (the ten of its own; the six context parameters are
// in the CallContext), viewed in place over the caller's fields.
//
// The caller owns every field; the views live for one call only.
#pragma once

#include "common/fields.h"
#include "stockloc.h"

namespace stockloc::stkavail {

struct Params {
  TextRef<STOCKLOC_FUNCTION_CODE_LEN> function_code;                    // in
  TextRef<STOCKLOC_GROUP_LEN> group_code;                               // in: family or commodity
  TextRef<STOCKLOC_ITEM_LEN> item_code;                                 // in
  TextRef<STOCKLOC_LOCATION_LEN> location;                              // in: location or filter
  TextRef<STOCKLOC_LOT_LEN> lot;                                        // in: lot or filter
  DigitsRef<STOCKLOC_ENTRY_DATE_LEN> entry_date;                        // out: DDMMYYYY
  DigitsRef<STOCKLOC_MEASURE_LEN, STOCKLOC_MEASURE_DECIMALS> quantity;  // out
  TextRef<STOCKLOC_LOCATION_CLASS_LEN> location_class;                  // in: "0" to "7"
  TextRef<STOCKLOC_FLAG_LEN> access_flag;                               // in: "N" = unrestricted
  TextRef<STOCKLOC_EMPLOYEE_LEN> employee_registration;                 // in
};

}  // namespace stockloc::stkavail
