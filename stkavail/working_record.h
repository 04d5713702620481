// The working record of one STKAVAIL call: the fetch targets of its statement and the
// converted total.
//
// A record is created for each call, so nothing passes from one call to the next.
#pragma once

#include "common/fields.h"
#include "stockloc.h"

namespace stockloc::stkavail {

struct WorkingRecord {
  Text<STOCKLOC_ITEM_LEN> fetched_item;                // functions "1" and "6"
  Digits<STOCKLOC_ENTRY_DATE_LEN> fetched_entry_date;  // function "2", YYYYMMDD
  NumberText fetched_quantity_text;                    // functions "2" to "5"
  Measure total_quantity;                              // functions "3" to "5"
};

}  // namespace stockloc::stkavail
