// The steps that the STKAVAIL dispatch runs, one statement each.
//
//   check_other_item     "1"  "00339" when the location holds a record of another item
//   read_lot_entry       "2"  entry_date (DDMMYYYY) and quantity of the item's lot there,
//                             or "00340" when it has no record above zero
//   sum_item_stock       "3"  quantity = the item's stock over the qualifying locations
//   sum_family_stock     "4"  the same for every item of a sales family
//   sum_commodity_stock  "5"  the same for every item of a commodity code
//   check_item_stocked   "6"  "00340" when the item has no record above zero there
//
// entry_date and quantity are written only when the statement delivered a row that was read
// in full. "00340" and "00532" mean that the statement ran and delivered no row; a read that
// failed (allocation, execution, binding, fetch, a quantity that is not a number) answers
// "09999" instead, so a failure is never taken for "no stock".
#pragma once

#include "common/call_context.h"
#include "common/statement_builder.h"
#include "stkavail/params.h"
#include "stkavail/working_record.h"

namespace stockloc::stkavail {

void check_other_item(CallContext& ctx, Params& p, WorkingRecord& w);
void read_lot_entry(CallContext& ctx, Params& p, WorkingRecord& w);
void check_item_stocked(CallContext& ctx, Params& p, WorkingRecord& w);

void sum_item_stock(CallContext& ctx, Params& p, WorkingRecord& w);
void sum_family_stock(CallContext& ctx, Params& p, WorkingRecord& w);
void sum_commodity_stock(CallContext& ctx, Params& p, WorkingRecord& w);

// The statements of the three totals, as they are sent (also for traces and tests).
Sql item_stock_statement(const CallContext& ctx, const Params& p);
Sql family_stock_statement(const CallContext& ctx, const Params& p);
Sql commodity_stock_statement(const CallContext& ctx, const Params& p);

}  // namespace stockloc::stkavail
