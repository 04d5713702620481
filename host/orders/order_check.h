// One check of an order by RSVCHECK, and what the host adds to its report: a note when the
// order has no reservations (RSVCHECK answers "00000" then: it had nothing to check).
#pragma once

#include "host/calls/entries.h"
#include "host/calls/report.h"
#include "host/session/session.h"

namespace stockloc::host {

inline constexpr const char* kNoReservations = "the order has no reservations";

// `record`: an RSVCHECK record with the order number and the request set.
CallReport check_order(Session& session, Connection& connection, FieldRecord record);

// Adds to the report of RSVCHECK's call for `record` what the host notes (the order has no
// reservations).
void add_order_notes(Connection& connection, const FieldRecord& record, CallReport& report);

}  // namespace stockloc::host
