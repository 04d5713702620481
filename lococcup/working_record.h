// The working record of one LOCOCCUP call: what the steps measure and the checks compare.
//
// A record is created for every call, so it starts from zeros and nothing survives from one
// call to the next. The counts are exact whole numbers rather than five-digit fields, so a
// count and the additions made with it never wrap; they are cut to five digits (saturating)
// only when written into a parameter.
#pragma once

#include "common/decimal.h"
#include "common/fields.h"

namespace stockloc::lococcup {

struct WorkingRecord {
  Measure work_quantity;  // "B": quantity without its sign
  Measure unit_volume;    // one unit of item_code (read_item_measures)
  Measure unit_weight;
  Measure unit_area;
  Decimal item_count;  // distinct items (count_other_items, count_items)
  Decimal lot_count;   // stock rows (count_other_lots, count_item_lots, max_lots_per_item)
  Measure weight_sum;  // what the location holds (sum_location_load)
  Measure volume_sum;
  Measure area_sum;
  Count lots_to_add;   // "E": whole part of quantity
  Count items_to_add;  // "I": whole part of quantity
};

}  // namespace stockloc::lococcup
