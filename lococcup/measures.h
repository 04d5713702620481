// Unit measures of an item (ENGAITCD) and the load stored at a location (ADMAESTQ times
// ENGAITCD). The database returns each figure as text; NUMPARSE turns it into a number,
// which is kept with three decimals (the rest dropped, the sign dropped) and without an
// integer limit, so a load beyond what a field holds is compared as it is. A failed read,
// a figure that is not a number included, leaves "09999" (statement.h).
#pragma once

#include "common/call_context.h"
#include "lococcup/params.h"
#include "lococcup/working_record.h"

namespace stockloc::lococcup {

// unit_volume, unit_weight, unit_area of item_code; zeros when the item has no row.
void read_item_measures(CallContext& ctx, const Params& p, WorkingRecord& w);
// weight_sum, volume_sum, area_sum over the stock rows of the location whose item has a
// row in ENGAITCD; zeros when the location holds no stock.
void sum_location_load(CallContext& ctx, const Params& p, WorkingRecord& w);

}  // namespace stockloc::lococcup
