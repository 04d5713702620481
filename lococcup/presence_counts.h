// Presence checks and counts over the stock table ADMAESTQ at one location of the caller's
// company and unit. Each step is one statement; a failed read leaves "09999" (statement.h),
// and the checks that follow a step look at the return code before they compare.
#pragma once

#include "common/call_context.h"
#include "lococcup/params.h"
#include "lococcup/working_record.h"

namespace stockloc::lococcup {

// "00339" when the location holds any stock row.
void check_location_empty(CallContext& ctx, const Params& p);
// "01497" when the location holds a stock row of an item other than item_code.
void check_no_other_item(CallContext& ctx, const Params& p);
// "01499" when the location holds a stock row of item_code in a lot other than lot.
void check_no_other_lot(CallContext& ctx, const Params& p);

// item_count: distinct items at the location other than item_code.
void count_other_items(CallContext& ctx, const Params& p, WorkingRecord& w);
// item_count: distinct items at the location.
void count_items(CallContext& ctx, const Params& p, WorkingRecord& w);
// lot_count: stock rows of item_code at the location whose lot differs from lot.
void count_other_lots(CallContext& ctx, const Params& p, WorkingRecord& w);
// lot_count: stock rows of item_code at the location.
void count_item_lots(CallContext& ctx, const Params& p, WorkingRecord& w);
// lot_count: the largest number of stock rows that any one item has at the location.
void max_lots_per_item(CallContext& ctx, const Params& p, WorkingRecord& w);

}  // namespace stockloc::lococcup
