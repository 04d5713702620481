// LOCOCCUP: what one storage location holds, and whether a placement fits its rules.
//
//   "1"  weight, volume, area := what the location holds
//   "3"  items := distinct items at the location
//   "5"  lots  := stock rows of item_code at the location
//   "6"  lots  := the largest number of stock rows of any one item there
//   "A"  items checks, then lots checks       "B"  capacity check
//   "C"  items checks                         "D"  lots checks
//   "E"  lots-to-add check                    "I"  items-to-add check
//   "F"  location empty   "G"  no other item   "H"  no other lot (whatever the flags)
//   "2", "4" and any other code: nothing at all (no parameter, no database).
//
// A measuring function whose read failed answers "09999" and leaves its output at zero.
#include "common/call_context.h"
#include "lococcup/checks.h"
#include "lococcup/measures.h"
#include "lococcup/params.h"
#include "lococcup/presence_counts.h"
#include "lococcup/work_record.h"
#include "stockloc.h"

namespace stockloc::lococcup {

namespace {

using Step = void (*)(CallContext&, const Params&, WorkRecord&);

// "1": weight, volume and area := the load stored at the location.
void report_load(CallContext& ctx, Params& p, WorkRecord& w) {
  p.weight.reset();
  p.volume.reset();
  p.area.reset();
  if (ctx.ok()) sum_location_load(ctx, p, w);
  if (!ctx.ok()) return;
  p.weight.set(w.weight_sum.value());
  p.volume.set(w.volume_sum.value());
  p.area.set(w.area_sum.value());
}

// "3", "5", "6": `out` := the count that `step` leaves in the working record.
void report_count(CallContext& ctx, const Params& p, WorkRecord& w, CountRef out, Step step,
                  Decimal WorkRecord::*count) {
  out.reset();
  if (ctx.ok()) step(ctx, p, w);
  if (ctx.ok()) out.set(w.*count);
}

void dispatch(CallContext& ctx, Params& p, WorkRecord& w) {
  switch (p.function_code.view()[0]) {
    case '1':
      report_load(ctx, p, w);
      break;
    case '3':
      report_count(ctx, p, w, p.items, count_items, &WorkRecord::item_count);
      break;
    case '5':
      report_count(ctx, p, w, p.lots, count_item_lots, &WorkRecord::lot_count);
      break;
    case '6':
      report_count(ctx, p, w, p.lots, max_lots_per_item, &WorkRecord::lot_count);
      break;
    case 'A':
      items_checks(ctx, p, w);
      lots_checks(ctx, p, w);
      break;
    case 'B':
      capacity_check(ctx, p, w);
      break;
    case 'C':
      items_checks(ctx, p, w);
      break;
    case 'D':
      lots_checks(ctx, p, w);
      break;
    case 'E':
      lots_to_add_check(ctx, p, w);
      break;
    case 'F':
      check_location_empty(ctx, p);
      break;
    case 'G':
      check_no_other_item(ctx, p);
      break;
    case 'H':
      check_no_other_lot(ctx, p);
      break;
    case 'I':
      items_to_add_check(ctx, p, w);
      break;
    default:
      break;  // "2", "4" and unknown codes
  }
}

}  // namespace

}  // namespace stockloc::lococcup

extern "C" STOCKLOC_EXPORT int LOCOCCUP(char* function_code, char* item_code, char* location,
                                        char* lot, char* quantity, char* unique_flag,
                                        char* mixed_items_flag, char* items, char* mixed_lots_flag,
                                        char* lots, char* weight, char* volume, char* area,
                                        char* return_code, char* company, char* unit, char* db_kind,
                                        SQLHENV* env_handle, SQLHDBC* conn_handle) {
  using namespace stockloc;
  return run_entry("LOCOCCUP", {return_code, company, unit, db_kind, env_handle, conn_handle},
                   [&](CallContext& ctx) {
                     lococcup::Params p{
                         TextRef<STOCKLOC_FUNCTION_CODE_LEN>(function_code),
                         TextRef<STOCKLOC_ITEM_LEN>(item_code),
                         TextRef<STOCKLOC_LOCATION_LEN>(location),
                         TextRef<STOCKLOC_LOT_LEN>(lot),
                         SignedDigitsRef<STOCKLOC_MEASURE_LEN, STOCKLOC_MEASURE_DECIMALS>(quantity),
                         lococcup::Flag(unique_flag),
                         lococcup::Flag(mixed_items_flag),
                         DigitsRef<STOCKLOC_COUNT_LEN>(items),
                         lococcup::Flag(mixed_lots_flag),
                         DigitsRef<STOCKLOC_COUNT_LEN>(lots),
                         DigitsRef<STOCKLOC_MEASURE_LEN, STOCKLOC_MEASURE_DECIMALS>(weight),
                         DigitsRef<STOCKLOC_MEASURE_LEN, STOCKLOC_MEASURE_DECIMALS>(volume),
                         DigitsRef<STOCKLOC_MEASURE_LEN, STOCKLOC_MEASURE_DECIMALS>(area)};
                     lococcup::WorkRecord w;
                     lococcup::dispatch(ctx, p, w);
                   });
}
