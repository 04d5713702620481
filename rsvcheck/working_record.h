// The working record of one RSVCHECK call: the caller's parameters, the fields handed to
// the programs it calls, and the tables that the phases fill.
//
// Every call builds its own record, so nothing one call computes is seen by the next.
#pragma once

#include <vector>

#include "common/call_context.h"
#include "common/fields.h"
#include "rsvcheck/params.h"
#include "stockloc_suite.h"

namespace stockloc::rsvcheck {

// One distinct location of the order, with what the order puts there and its rules.
struct LocationEntry {
  Text<STOCKLOC_LOCATION_LEN> location;
  // Reserved by the order, summed over its rows: exact, with three decimals, so that an
  // order above what a measure field holds is compared as it is.
  Decimal volume, weight, area;
  Text<STOCKLOC_FLAG_LEN> unique, mixed_items, mixed_lots;
  Count max_items, max_lots;
  Measure max_weight, max_volume, max_area;
};

// An item with lots that the order brings new to the location being checked.
struct NewLotEntry {
  Text<STOCKLOC_ITEM_LEN> item;
  Decimal lots;  // number of its new lots
};

struct WorkingRecord {
  WorkingRecord(CallContext& c, const Params& p)
      : ctx(c), params(p), order_number(p.order_number.value()) {}

  CallContext& ctx;
  Params params;
  // The order number that the statements bind: the caller's digits under the move rule, so
  // a character other than "0" to "9" counts as 0 ("00000001x0" is order 0000000100).
  Digits<STOCKLOC_ORDER_NUMBER_LEN> order_number;

  // Arguments of the called programs; what one phase leaves in them the next passes on.
  Text<STOCKLOC_FUNCTION_CODE_LEN> call_function;
  Text<STOCKLOC_GROUP_LEN> stock_group;  // always blank
  Text<STOCKLOC_LOT_LEN> lot_filter;     // "%" once the item phase asked for stock
  Digits<STOCKLOC_ENTRY_DATE_LEN> stock_entry_date;
  Measure available_quantity;
  Text<STOCKLOC_LOCATION_CLASS_LEN> location_class;
  Text<STOCKLOC_SUBMIT_TEXT_LEN> location_submit_text;  // always blank

  // The order's locations, in the order first met.
  std::vector<LocationEntry> locations;

  // The location being checked for capacity.
  LocationEntry current;
  Text<STOCKLOC_ITEM_LEN> check_item;
  Measure check_quantity;
  Measure stored_weight, stored_volume, stored_area;  // written by LOCOCCUP "1"
  std::vector<NewLotEntry> new_lots;
  Decimal new_lot_count;
  Decimal new_item_count;
};

}  // namespace stockloc::rsvcheck
