// The working record of one LOCOCCUP call: what the steps measure and the checks compare.
//
// A record is created for every call, so it starts from zeros and nothing survives from one
// call to the next. The counts and the location's load are exact numbers rather than
// five-digit and 11.3 fields, so a count, a total and the additions made with them never
// wrap or saturate before they are compared; they saturate only when written into a
// parameter.
#pragma once

#include "common/decimal.h"
#include "common/fields.h"

namespace stockloc::lococcup {

struct WorkingRecord {
  Measure work_quantity;  // "B": quantity without its sign
  Decimal unit_volume;    // one unit of item_code (read_item_measures), three decimals
  Decimal unit_weight;
  Decimal unit_area;
  Decimal item_count;  // distinct items (count_other_items, count_items)
  Decimal lot_count;   // stock rows (count_other_lots, count_item_lots, max_lots_per_item)
  Decimal weight_sum;  // what the location holds (sum_location_load), three decimals
  Decimal volume_sum;
  Decimal area_sum;
  Decimal lots_to_add;   // "E": whole part of quantity
  Decimal items_to_add;  // "I": whole part of quantity
};

}  // namespace stockloc::lococcup
