#include "host/orders/order_check.h"

#include "db/error.h"
#include "host/orders/order_rows.h"

namespace stockloc::host {

CallReport check_order(Session& session, Connection& connection, FieldRecord record) {
  CallReport report = call_entry(session, connection, kRsvcheckEntry, record);
  add_order_notes(connection, record, report);
  return report;
}

void add_order_notes(Connection& connection, const FieldRecord& record, CallReport& report) {
  if (report.ok()) {
    try {
      if (order_reservations(connection, record).empty()) report.notes.push_back(kNoReservations);
    } catch (const db::Error&) {
      // the answer stands; only the note is missing
    }
  }
}

}  // namespace stockloc::host
