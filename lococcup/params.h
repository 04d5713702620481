// The parameters of one LOCOCCUP call: views over the caller's thirteen own fields (the six
// context parameters that follow them travel in the CallContext).
//
// The caller owns every field; a Params lives for one call and is never kept.
#pragma once

#include "common/fields.h"
#include "stockloc.h"

namespace stockloc::lococcup {

using Flag = TextRef<STOCKLOC_FLAG_LEN>;

struct Params {
  TextRef<STOCKLOC_FUNCTION_CODE_LEN> function_code;  // in: which work the call does
  TextRef<STOCKLOC_ITEM_LEN> item_code;               // in
  TextRef<STOCKLOC_LOCATION_LEN> location;            // in
  TextRef<STOCKLOC_LOT_LEN> lot;                      // in
  // in: "B" the quantity to place (its absolute value); "E", "I" the number of lots or
  // items to add (its whole part)
  SignedDigitsRef<STOCKLOC_MEASURE_LEN, STOCKLOC_MEASURE_DECIMALS> quantity;
  Flag unique_flag;                     // in: "S" single-use location
  Flag mixed_items_flag;                // in: "S" several items may share it
  DigitsRef<STOCKLOC_COUNT_LEN> items;  // in: maximum items ("3": out, count)
  Flag mixed_lots_flag;                 // in: "S" several lots may share it
  DigitsRef<STOCKLOC_COUNT_LEN> lots;   // in: maximum lots ("5", "6": out)
  // in: "B" the maximum weight, volume and area ("1": out, what is stored)
  DigitsRef<STOCKLOC_MEASURE_LEN, STOCKLOC_MEASURE_DECIMALS> weight;
  DigitsRef<STOCKLOC_MEASURE_LEN, STOCKLOC_MEASURE_DECIMALS> volume;
  DigitsRef<STOCKLOC_MEASURE_LEN, STOCKLOC_MEASURE_DECIMALS> area;
};

}  // namespace stockloc::lococcup
