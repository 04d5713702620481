// One LOCOCCUP call as a host makes it: every parameter field owned here, at its width.
#pragma once

#include <sql.h>

#include <string_view>

#include "common/entry_params.h"
#include "common/fields.h"
#include "common/numeric_text.h"
#include "stockloc.h"

namespace stockloc::testing_lococcup {

// The text must be one that parse_number accepts, because the result is dereferenced without a
// check.
inline Decimal number(std::string_view text) { return *parse_number(text); }

struct OccupancyCall {
  STOCKLOC_LOCOCCUP_PARAMS(STOCKLOC_OWNED_FIELD)
  STOCKLOC_CONTEXT_PARAMS(STOCKLOC_OWNED_FIELD)
  SQLHENV env = SQL_NULL_HENV;
  SQLHDBC dbc = SQL_NULL_HDBC;

  OccupancyCall() {
    item_code.set("ITEM-A");
    location.set("L-01");
    lot.set("LOT-1");
    unique_flag.set("N");
    mixed_items_flag.set("S");
    mixed_lots_flag.set("S");
    return_code.set("?????");  // the entry must set it
    company.set("01");
    unit.set("NORTE");
  }

  int run(stockloc_lococcup_fn entry) {
    return entry(STOCKLOC_LOCOCCUP_PARAMS(STOCKLOC_FIELD_ARGUMENT)
                         STOCKLOC_CONTEXT_PARAMS(STOCKLOC_FIELD_ARGUMENT) &
                     env,
                 &dbc);
  }

  std::string_view code() const { return return_code.view(); }
};

}  // namespace stockloc::testing_lococcup
