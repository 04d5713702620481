// One check of an order by RSVCHECK, and what the host adds to its report: a note when the
// order has no reservations (RSVCHECK answers "00000" then: it had nothing to check). With a
// token of a write (--after, the service's "after"), the check first waits until the server
// holds that write (read_after.h); one that does not within the bound answers "09999".
#pragma once

#include <optional>
#include <string>

#include "host/calls/entries.h"
#include "host/calls/report.h"
#include "host/session/session.h"

namespace stockloc::host {

inline constexpr const char* kNoReservations = "the order has no reservations";

// Whether `field` is one of RSVCHECK's request fields (location filter, access flag, location
// submit flag, user context, employee registration): neither the order nor the context.
bool request_field(std::string_view field);
// Whether the report notes that the order has no reservations.
bool without_reservations(const CallReport& report);

// `record`: an RSVCHECK record with the order number and the request set; `after`: the token
// of a write the check must see, bounded by the session's --timeout (30 s without one).
CallReport check_order(Session& session, Connection& connection, FieldRecord record,
                       const std::optional<std::string>& after = std::nullopt);

// Adds to the report of RSVCHECK's call for `record` what the host notes (the order has no
// reservations).
void add_order_notes(Connection& connection, const FieldRecord& record, CallReport& report);

}  // namespace stockloc::host
