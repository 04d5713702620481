// One LOCOCCUP call as a host makes it: every parameter field owned here, at its width.
#pragma once

#include <sql.h>

#include <string_view>

#include "common/fields.h"
#include "common/numeric_text.h"
#include "stockloc.h"

namespace stockloc::testing_lococcup {

// The text must be one that parse_number accepts, because the result is dereferenced without a
// check.
inline Decimal number(std::string_view text) { return *parse_number(text); }

// The defaults name ITEM-A, LOT-1 at L-01 for company 01 and unit NORTE, the keys the fixtures
// store under, so a test sets just the fields it is about. The function code and both handles must
// be filled in before run.
struct OccupancyCall {
  Text<STOCKLOC_FUNCTION_CODE_LEN> function_code;
  Text<STOCKLOC_ITEM_LEN> item_code{"ITEM-A"};
  Text<STOCKLOC_LOCATION_LEN> location{"L-01"};
  Text<STOCKLOC_LOT_LEN> lot{"LOT-1"};
  SignedDigits<STOCKLOC_MEASURE_LEN, STOCKLOC_MEASURE_DECIMALS> quantity;
  Text<STOCKLOC_FLAG_LEN> unique_flag{"N"};
  Text<STOCKLOC_FLAG_LEN> mixed_items_flag{"S"};
  Count items;
  Text<STOCKLOC_FLAG_LEN> mixed_lots_flag{"S"};
  Count lots;
  Measure weight;
  Measure volume;
  Measure area;
  Text<STOCKLOC_RETURN_CODE_LEN> return_code{"?????"};  // the entry must set it
  Text<STOCKLOC_COMPANY_LEN> company{"01"};
  Text<STOCKLOC_UNIT_LEN> unit{"NORTE"};
  Text<STOCKLOC_DB_KIND_LEN> db_kind;
  SQLHENV env = SQL_NULL_HENV;
  SQLHDBC dbc = SQL_NULL_HDBC;

  // Hands over the fields' own buffers in the order of the entry's parameter list, so results land
  // in this object and a second run starts from what the first one left.
  int run(stockloc_lococcup_fn entry) {
    return entry(function_code.data(), item_code.data(), location.data(), lot.data(),
                 quantity.data(), unique_flag.data(), mixed_items_flag.data(), items.data(),
                 mixed_lots_flag.data(), lots.data(), weight.data(), volume.data(), area.data(),
                 return_code.data(), company.data(), unit.data(), db_kind.data(), &env, &dbc);
  }

  std::string_view code() const { return return_code.view(); }
};

}  // namespace stockloc::testing_lococcup
