// check-order ORDER --explain: RSVCHECK's call on one order, with what it did in that call,
// recorded while it ran (explain/recording.h): the statements it sent and the rows it read,
// the calls it made to STKAVAIL, LOCOCCUP and the outside programs with their answers. The
// recording is gathered into figures per item and location in the order RSVCHECK met them
// (explain/gather.h: RSVCHECK's own readings of its rows, its callees' returned fields, and
// for each item the locations its stock total counted and left out), the item or location
// that shows the failed check is marked from where in the call the code appeared
// (explain/mark.h), and the whole is rendered for a person and as JSON (explain/render.h).
// No rule of a check is applied here: the figures are what the entries read and returned.
#pragma once

#include "host/calls/report.h"
#include "host/session/session.h"

namespace stockloc::host {

// Calls RSVCHECK for `record` (an RSVCHECK record: the order number and the request) on
// `connection`, one of the session's, prepared as the call needs it (a draft's table in
// place), and reports its answer as check_order() does, with the explanation added
// (report.explain, report.explain_text). The host's own reads for the explanation run after
// the call; one that fails leaves its part out.
CallReport explain_order(Session& session, Connection& connection, const FieldRecord& record);

// RSVCHECK's call on `connection` with the JSON explanation of that call alone: no read of
// the host's own after it (each item's stock by location stays unread, null in the JSON; no
// note of an order without reservations) and no text. Every figure it gives is the one
// explain_order() gives for the same call: for a loop of calls that needs only the answer and
// the figures of the call's own readings (a location's weight, volume and area).
CallReport explain_call(Session& session, Connection& connection, const FieldRecord& record);

}  // namespace stockloc::host
