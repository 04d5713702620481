// Which item or location shows the failed check of a gathered call (gather.h), read from
// where in the call the code appeared, never from a rule of the check:
//
//  - the code a consulted program left in the return code when RSVCHECK made no later call
//    was that program's answer: its item or location is marked with the program's check
//    (AUXPROGA "auxproga", STKAVAIL "3" "stock", AUXPROGB "auxprogb", AUXPROGC "auxprogc",
//    LOCOCCUP "F" "holds_stock", "I" "items", "E" "lots");
//  - any other code RSVCHECK set itself after its last call, on that call's item or
//    location: the check is the one its code names ("00490" "stock", "01097" "status",
//    "01098" and "01099" "kind", "01493" "auxproga", "01501" "single_use", "01494" to
//    "01496" "weight", "volume", "area").
//
// "09999" (a failed read) marks nothing: the explanation names the read instead.
#pragma once

#include <string>

#include "host/orders/explain/gather.h"

namespace stockloc::host::explain {

struct Mark {
  Subject subject;    // none: nothing marked
  std::string check;  // the check marked
};

Mark mark(const Facts& facts);

}  // namespace stockloc::host::explain
