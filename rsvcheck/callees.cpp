/*
 * Passes fields of the working record to other programs as positional argument lists and runs them
 * through call_program. Argument order matters most here: many arguments are plain char pointers,
 * so a swapped pair would still compile. Answers come back in the return code and in the fields
 * passed, so callers look at the context after a call.
 */
#include "rsvcheck/callees.h"

#include "common/outside_calls.h"

namespace stockloc::rsvcheck {

namespace {

constexpr std::string_view kRequestCode = "1";
constexpr std::string_view kRequestMode = "M";

}  // namespace

bool ask_auxproga(WorkingRecord& w, std::string_view table_name, std::string_view record_key) {
  // The call takes writable char pointers, so the constants and views are first copied into local
  // fixed-length fields, which last until it returns.
  Text<STOCKLOC_FLAG_LEN> request_code(kRequestCode);
  Text<STOCKLOC_FLAG_LEN> request_mode(kRequestMode);
  Text<STOCKLOC_TABLE_NAME_LEN> table(table_name);
  Text<STOCKLOC_RECORD_KEY_LEN> key(record_key);
  const ContextParams& c = w.ctx.params;
  // The result tells only whether the program could be loaded; its verdict is in the return code.
  // The other wrappers drop this result.
  return call_program(w.ctx, auxproga_entry(), request_code.data(), request_mode.data(),
                      w.params.employee_registration.data(), w.params.user_context.data(),
                      table.data(), key.data(), c.return_code, c.company, c.unit, c.db_kind,
                      c.env_handle, c.conn_handle);
}

void ask_auxprogb(WorkingRecord& w, Text<STOCKLOC_LOCATION_LEN>& location,
                  Text<STOCKLOC_ITEM_LEN>& item) {
  w.call_function.set("I");
  const ContextParams& c = w.ctx.params;
  call_program(w.ctx, auxprogb_entry(), w.call_function.data(), location.data(), item.data(),
               w.stock_group.data(), c.return_code, c.company, c.unit, c.db_kind, c.env_handle,
               c.conn_handle);
}

void ask_auxprogc(WorkingRecord& w, Text<STOCKLOC_LOCATION_LEN>& location) {
  w.call_function.set("2");
  const ContextParams& c = w.ctx.params;
  call_program(w.ctx, auxprogc_entry(), w.call_function.data(), location.data(),
               w.location_submit_text.data(), w.params.employee_registration.data(), c.return_code,
               c.company, c.unit, c.db_kind, c.env_handle, c.conn_handle);
}

// With "6", scan_new_lots reads a no-stock return code as a new item and sets the code back to OK
// before it goes on.
void ask_stkavail(WorkingRecord& w, std::string_view function, char* item, char* location) {
  w.call_function.set(function);
  const ContextParams& c = w.ctx.params;
  call_program(w.ctx, stkavail_entry(), w.call_function.data(), w.stock_group.data(), item,
               location, w.lot_filter.data(), w.stock_entry_date.data(),
               w.available_quantity.data(), w.location_class.data(), w.params.access_flag.data(),
               w.params.employee_registration.data(), c.return_code, c.company, c.unit, c.db_kind,
               c.env_handle, c.conn_handle);
}

// The caller sets check_quantity before "I" and "E", and check_item before "E". With mixed items
// allowed up to 5 and 2 new ones, "I" passes when 3 are present (3 + 2) and fails when 4 are.
void ask_lococcup(WorkingRecord& w, std::string_view function) {
  w.call_function.set(function);
  LocationEntry& at = w.current;
  const ContextParams& c = w.ctx.params;
  // The stored figures stand where LOCOCCUP takes weight, volume and area: "1" zeroes them, then
  // writes the load, so a failed read leaves zeros.
  call_program(w.ctx, lococcup_entry(), w.call_function.data(), w.check_item.data(),
               at.location.data(), w.lot_filter.data(), w.check_quantity.data(), at.unique.data(),
               at.mixed_items.data(), at.max_items.data(), at.mixed_lots.data(), at.max_lots.data(),
               w.stored_weight.data(), w.stored_volume.data(), w.stored_area.data(), c.return_code,
               c.company, c.unit, c.db_kind, c.env_handle, c.conn_handle);
}

}  // namespace stockloc::rsvcheck
