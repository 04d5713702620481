// The check sequences of LOCOCCUP: a placement judged against the location's rules, which
// the caller passes in (flags "S"/"N", maximum items and lots, maximum weight, volume and
// area; a zero maximum means no maximum).
//
// Each step of a sequence runs only while the return code is "00000", so the first failed
// check names the result. A step whose read failed leaves "09999", which no later
// comparison replaces: a check that could not be made never passes.
#pragma once

#include "common/call_context.h"
#include "lococcup/params.h"
#include "lococcup/working_record.h"

namespace stockloc::lococcup {

// Single use, one item only, or at most `items` distinct items ("01498").
void items_checks(CallContext& ctx, const Params& p, WorkingRecord& w);
// One lot only, or at most `lots` stock rows of item_code ("01500").
void lots_checks(CallContext& ctx, const Params& p, WorkingRecord& w);
// Whether the whole part of `quantity` new items still fits ("01498").
void items_to_add_check(CallContext& ctx, const Params& p, WorkingRecord& w);
// Whether the whole part of `quantity` new lots of item_code still fits ("01500").
void lots_to_add_check(CallContext& ctx, const Params& p, WorkingRecord& w);
// Whether |quantity| more units of item_code fit under the maximum weight, volume and
// area, checked in that order ("01494", "01495", "01496").
void capacity_check(CallContext& ctx, const Params& p, WorkingRecord& w);

}  // namespace stockloc::lococcup
