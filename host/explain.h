// What decided an order's answer, for check-order ORDER --explain: the order's reservations
// per item (reserved, and available as STKAVAIL function "3" answers with the order's
// request), and per location (in the order RSVCHECK meets them) its kind, status and rules,
// the weight, volume and area stored there (LOCOCCUP function "1") and reserved by the order,
// against the maxima. The item or location whose figures match the answer's failed check is
// marked. Read through the entries' own functions and the order's rows, never a second
// implementation of a rule: the marks compare the figures shown, nothing more.
#pragma once

#include "host/report.h"
#include "host/session.h"

namespace stockloc::host {

// Adds the explanation to `report` (the answer of RSVCHECK for `record`): report.explain and
// report.explain_text. A read that fails is said in the explanation.
void explain_order(Session& session, Connection& connection, const FieldRecord& record,
                   CallReport& report);

}  // namespace stockloc::host
