// The STKAVAIL entry: one question about an item's stock, chosen by function_code.
#include <array>
#include <string_view>

#include "common/call_context.h"
#include "stkavail/params.h"
#include "stkavail/steps.h"
#include "stkavail/working_record.h"
#include "stockloc.h"

namespace stockloc::stkavail {
namespace {

using Step = void (*)(CallContext&, Params&, WorkingRecord&);

// Every step shares one signature, so the table can hold plain function pointers.
struct Function {
  std::string_view code;
  Step step;
};

// The size is written out: a seventh entry does not compile until it is raised, and a size above
// the entry count would leave elements with a null step.
constexpr std::array<Function, 6> kFunctions{{
    {"1", check_other_item},
    {"2", read_lot_entry},
    {"3", sum_item_stock},
    {"4", sum_family_stock},
    {"5", sum_commodity_stock},
    {"6", check_item_stocked},
}};

// Runs the step of the function code; an unknown code runs nothing.
void dispatch(CallContext& ctx, Params& p) {
  // Declared here so that it outlives the Statement a step creates, which fetches into its fields.
  WorkingRecord work;
  for (const Function& f : kFunctions) {
    // The first match ends the search: "3" runs sum_item_stock and returns. With "7" the loop runs
    // out, leaving the outputs and the return code untouched by any step.
    if (p.function_code == f.code) {
      f.step(ctx, p, work);
      return;
    }
  }
}

}  // namespace
}  // namespace stockloc::stkavail

// The pointers carry no lengths, so each must address a field as wide as the view built on it
// below. A step writes entry_date and quantity in place.
extern "C" STOCKLOC_EXPORT int STKAVAIL(char* function_code, char* group_code, char* item_code,
                                        char* location, char* lot, char* entry_date, char* quantity,
                                        char* location_class, char* access_flag,
                                        char* employee_registration, char* return_code,
                                        char* company, char* unit, char* db_kind,
                                        SQLHENV* env_handle, SQLHDBC* conn_handle) {
  using namespace stockloc;
  return run_entry("STKAVAIL", {return_code, company, unit, db_kind, env_handle, conn_handle},
                   [&](CallContext& ctx) {
                     // The initialisers are positional and must follow the member order of Params;
                     // two text fields of equal width could be swapped without a compile error.
                     stkavail::Params p{
                         TextRef<STOCKLOC_FUNCTION_CODE_LEN>(function_code),
                         TextRef<STOCKLOC_GROUP_LEN>(group_code),
                         TextRef<STOCKLOC_ITEM_LEN>(item_code),
                         TextRef<STOCKLOC_LOCATION_LEN>(location),
                         TextRef<STOCKLOC_LOT_LEN>(lot),
                         DigitsRef<STOCKLOC_ENTRY_DATE_LEN>(entry_date),
                         DigitsRef<STOCKLOC_MEASURE_LEN, STOCKLOC_MEASURE_DECIMALS>(quantity),
                         TextRef<STOCKLOC_LOCATION_CLASS_LEN>(location_class),
                         TextRef<STOCKLOC_FLAG_LEN>(access_flag),
                         TextRef<STOCKLOC_EMPLOYEE_LEN>(employee_registration)};
                     stkavail::dispatch(ctx, p);
                   });
}
