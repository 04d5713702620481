/*
 * Runs one RSVCHECK call for an order, if asked after waiting for an earlier write to be visible,
 * and notes when the order has no reservations. check_order sets the sequence of wait, call and
 * note; a wait that runs out skips the call and returns a report built here instead. The text of
 * the note doubles as the flag that without_reservations searches for.
 */
#include "host/orders/order_check.h"

#include <algorithm>
#include <chrono>
#include <string>

#include "db/error.h"
#include "host/orders/order_rows.h"
#include "host/session/read_after.h"
#include "stockloc.h"

namespace stockloc::host {

namespace {

// The answer of a check that could not be made: the server did not hold the write of
// --after within the bound.
CallReport not_caught_up(Session& session, const Connection& connection, FieldRecord record,
                         const std::string& token, std::chrono::milliseconds bound) {
  session.complete(record, connection);
  CallReport report;
  report.entry = std::string(kRsvcheckEntry.program.entry);
  report_fields(record, "", report);
  report.return_code = STOCKLOC_RC_READ_FAILED;
  report.notes.push_back("the server did not hold the write of --after " + token + " within " +
                         std::to_string(bound.count() / 1000) + " s");
  return report;
}

}  // namespace

// A name that the entry does not describe gives false, as does a field without an option.
bool request_field(std::string_view field) {
  for (const FieldSpec& described : kRsvcheckEntry.fields)
    if (described.name == field)
      return !described.option.empty() && field != "company" && field != "unit" &&
             field != "db_kind";
  return false;
}

bool without_reservations(const CallReport& report) {
  return std::find(report.notes.begin(), report.notes.end(), kNoReservations) != report.notes.end();
}

CallReport check_order(Session& session, Connection& connection, FieldRecord record,
                       const std::optional<std::string>& after) {
  if (after) {
    const std::optional<int>& timeout = session.options().connection.timeout;
    // Whole seconds become milliseconds here, and not_caught_up divides by 1000 to print them: a
    // timeout of 5 waits 5000 ms and reports "5 s".
    const std::chrono::milliseconds bound =
        timeout ? std::chrono::seconds(*timeout) : kReadAfterBound;
    if (!wait_for_token(connection, *after, bound))
      return not_caught_up(session, connection, std::move(record), *after, bound);
  }
  CallReport report = call_entry(session, connection, kRsvcheckEntry, record);
  add_order_notes(connection, record, report);
  return report;
}

// Reads the reservations again after the call, so it sees the rows as they are by then. Any answer
// but a good one skips this read.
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
