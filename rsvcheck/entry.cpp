// RSVCHECK: validates every stock reservation of one order, in three phases: the stock of
// each item, the acceptability of each location, the room in each location. The first code
// set stops the rest and is the caller's answer.
#include "rsvcheck/phases.h"
#include "stockloc.h"

using namespace stockloc;
using namespace stockloc::rsvcheck;

extern "C" STOCKLOC_EXPORT int RSVCHECK(char* order_number, char* location_filter,
                                        char* access_flag, char* location_submit_flag,
                                        char* user_context, char* employee_registration,
                                        char* return_code, char* company, char* unit, char* db_kind,
                                        SQLHENV* env_handle, SQLHDBC* conn_handle) {
  return run_entry("RSVCHECK", {return_code, company, unit, db_kind, env_handle, conn_handle},
                   [&](CallContext& ctx) {
                     WorkingRecord w(ctx,
                                     Params{DigitsRef<STOCKLOC_ORDER_NUMBER_LEN>(order_number),
                                            TextRef<STOCKLOC_LOCATION_LEN>(location_filter),
                                            TextRef<STOCKLOC_FLAG_LEN>(access_flag),
                                            TextRef<STOCKLOC_FLAG_LEN>(location_submit_flag),
                                            TextRef<STOCKLOC_USER_CONTEXT_LEN>(user_context),
                                            TextRef<STOCKLOC_EMPLOYEE_LEN>(employee_registration)});
                     check_item_stock(w);
                     if (ctx.ok()) collect_locations(w);
                     for (const LocationEntry& entry : w.locations) {
                       if (!ctx.ok()) break;
                       check_location_capacity(w, entry);
                     }
                   });
}
