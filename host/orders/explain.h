// What decided an order's answer, for check-order ORDER --explain: the order's reservations
// per item (reserved, and available as STKAVAIL function "3" answers with the order's
// request, and AUXPROGA's answer about the item), and per location (in the order RSVCHECK
// meets them) its kind, status and rules, the answers of AUXPROGA and (when the order
// submits its locations) AUXPROGC about it and of AUXPROGB about each item reserved there,
// the items stored there (LOCOCCUP "3"), the lots and items the order would bring there new
// (its rows against the stock there; a new item as STKAVAIL "6" finds it, each item's stored
// lots by LOCOCCUP "5"), LOCOCCUP's answers to the placement checks as RSVCHECK asks them
// ("F", "I", "E"), and the weight, volume and area stored there (LOCOCCUP "1") and reserved
// by the order, against the maxima. The item or location whose figures match the answer's
// failed check is marked. Read through the entries' own functions and the order's rows,
// never a second implementation of a rule: the marks compare the figures shown or take the
// entries' answers, nothing more. A code the figures do not show (a failed read) is said so.
#pragma once

#include "host/calls/report.h"
#include "host/session/session.h"

namespace stockloc::host {

// Adds the explanation to `report` (the answer of RSVCHECK for `record`): report.explain and
// report.explain_text. A read that fails is said in the explanation.
void explain_order(Session& session, Connection& connection, const FieldRecord& record,
                   CallReport& report);

}  // namespace stockloc::host
