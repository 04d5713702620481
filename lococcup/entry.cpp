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
#include <array>
#include <string_view>

#include "common/call_context.h"
#include "lococcup/checks.h"
#include "lococcup/measures.h"
#include "lococcup/params.h"
#include "lococcup/presence_counts.h"
#include "lococcup/working_record.h"
#include "stockloc.h"

namespace stockloc::lococcup {

namespace {

using CountStep = void (*)(CallContext&, const Params&, WorkingRecord&);

// "1": weight, volume and area := the load stored at the location.
void report_load(CallContext& ctx, Params& p, WorkingRecord& w) {
  p.weight.reset();
  p.volume.reset();
  p.area.reset();
  if (ctx.ok()) sum_location_load(ctx, p, w);
  if (!ctx.ok()) return;
  p.weight.set(w.weight_sum);
  p.volume.set(w.volume_sum);
  p.area.set(w.area_sum);
}

// "3", "5", "6": `out` := the count that `step` leaves in the working record.
void report_count(CallContext& ctx, const Params& p, WorkingRecord& w, CountRef out, CountStep step,
                  Decimal WorkingRecord::*count) {
  out.reset();
  if (ctx.ok()) step(ctx, p, w);
  if (ctx.ok()) out.set(w.*count);
}

using Step = void (*)(CallContext&, Params&, WorkingRecord&);

struct Function {
  std::string_view code;
  Step step;
};

constexpr std::array<Function, 13> kFunctions{{
    {"1", report_load},
    {"3",
     [](CallContext& ctx, Params& p, WorkingRecord& w) {
       report_count(ctx, p, w, p.items, count_items, &WorkingRecord::item_count);
     }},
    {"5",
     [](CallContext& ctx, Params& p, WorkingRecord& w) {
       report_count(ctx, p, w, p.lots, count_item_lots, &WorkingRecord::lot_count);
     }},
    {"6",
     [](CallContext& ctx, Params& p, WorkingRecord& w) {
       report_count(ctx, p, w, p.lots, max_lots_per_item, &WorkingRecord::lot_count);
     }},
    {"A",
     [](CallContext& ctx, Params& p, WorkingRecord& w) {
       items_checks(ctx, p, w);
       lots_checks(ctx, p, w);
     }},
    {"B", [](CallContext& ctx, Params& p, WorkingRecord& w) { capacity_check(ctx, p, w); }},
    {"C", [](CallContext& ctx, Params& p, WorkingRecord& w) { items_checks(ctx, p, w); }},
    {"D", [](CallContext& ctx, Params& p, WorkingRecord& w) { lots_checks(ctx, p, w); }},
    {"E", [](CallContext& ctx, Params& p, WorkingRecord& w) { lots_to_add_check(ctx, p, w); }},
    {"F", [](CallContext& ctx, Params& p, WorkingRecord&) { check_location_empty(ctx, p); }},
    {"G", [](CallContext& ctx, Params& p, WorkingRecord&) { check_no_other_item(ctx, p); }},
    {"H", [](CallContext& ctx, Params& p, WorkingRecord&) { check_no_other_lot(ctx, p); }},
    {"I", [](CallContext& ctx, Params& p, WorkingRecord& w) { items_to_add_check(ctx, p, w); }},
}};

// Runs the work of the function code; "2", "4" and unknown codes run nothing.
void dispatch(CallContext& ctx, Params& p, WorkingRecord& w) {
  for (const Function& f : kFunctions) {
    if (p.function_code == f.code) {
      f.step(ctx, p, w);
      return;
    }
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
                     lococcup::WorkingRecord w;
                     lococcup::dispatch(ctx, p, w);
                   });
}
