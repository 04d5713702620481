// The calls RSVCHECK makes to other programs of the suite, each with its argument list in
// one place. Every call passes the caller's six context fields as its last six arguments,
// so a code set by the callee is at once the caller's code.
#pragma once

#include <string_view>

#include "rsvcheck/working_record.h"

namespace stockloc::rsvcheck {

// AUXPROGA about a record of `table_name` ("ADMAESTQ" for an item, "GRLALOCA" for a
// location); false when AUXPROGA could not be loaded.
bool ask_auxproga(WorkingRecord& w, std::string_view table_name, std::string_view record_key);
// AUXPROGB about one reserved row.
void ask_auxprogb(WorkingRecord& w, Text<STOCKLOC_LOCATION_LEN>& location,
                  Text<STOCKLOC_ITEM_LEN>& item);
// AUXPROGC about a new location.
void ask_auxprogc(WorkingRecord& w, Text<STOCKLOC_LOCATION_LEN>& location);
// STKAVAIL with `function` ("3" or "6") for an item and a location (or location filter).
void ask_stkavail(WorkingRecord& w, std::string_view function, char* item, char* location);
// LOCOCCUP with `function` ("F", "I", "E", "1") at the location being checked.
void ask_lococcup(WorkingRecord& w, std::string_view function);

}  // namespace stockloc::rsvcheck
