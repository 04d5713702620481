// The filters of the stock totals: each builder turns the caller's filter fields into one
// piece of WHERE clause that the totals append to their statement. Every caller value in a
// piece is a bound parameter; the rest is fixed text.
//
//   build_location_condition  location_class "5": "AESTQ_LOCALIZACAO <> ? AND " (the whole
//                             location); otherwise the location pattern below
//   build_lot_condition       the lot pattern below
//   build_class_condition     the kind of location that counts ("0" to "7"); any other
//                             class gives 58 spaces
//   build_access_condition    unless access_flag is "N": only locations that a department
//                             of employee_registration may use
//
// A pattern of all spaces, or "%" and spaces, filters nothing. A pattern with "%" or "_" is
// compared with "LIKE ? ESCAPE '!'", any other with " =  ". A pattern holding "%" is bound
// without its trailing spaces; any other at its full width (so "A_B" keeps the padding that
// LIKE sees). "%" and "_" are the only wildcards, the same rows on every engine: a
// backslash is a plain character (the escape is named, so no engine's default applies) and
// a "!" in the pattern is bound doubled; ASCII case matters as with " =  " (on SQLite the
// host's session has case_sensitive_like on, see stockloc.h).
#pragma once

#include "common/fields.h"
#include "common/statement_builder.h"
#include "stockloc.h"

namespace stockloc::stkavail {

Sql build_location_condition(const TextRef<STOCKLOC_LOCATION_CLASS_LEN>& location_class,
                             const TextRef<STOCKLOC_LOCATION_LEN>& location);
Sql build_lot_condition(const TextRef<STOCKLOC_LOT_LEN>& lot);
Sql build_class_condition(const TextRef<STOCKLOC_LOCATION_CLASS_LEN>& location_class);
Sql build_access_condition(const TextRef<STOCKLOC_FLAG_LEN>& access_flag,
                           const TextRef<STOCKLOC_EMPLOYEE_LEN>& employee_registration);

}  // namespace stockloc::stkavail
