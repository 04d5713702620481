// A draft order checked by RSVCHECK itself, as a stored order is: the rows go into a table of
// the connection's own session named like the reservation table (db::create_session_table),
// which every statement of the entries then reads in place of the shared one; RSVCHECK is
// called on that connection, unchanged; the table is dropped. Nothing is written to the
// shared tables. The connection serves nothing else meanwhile: the caller holds it (the CLI
// has one; the service leases it for the request). A statement cache the host declared on the
// connection is set aside meanwhile; the draft's calls run on a cache of their own, begun once
// the table exists and ended before it is dropped (statement_cache_pause.h).
//
// Where the session cannot make the table (a PostgreSQL standby, a role without the
// TEMPORARY privilege, an engine the host does not know), the draft is refused (DraftRefused):
// it is never checked against the stored rows instead.
#pragma once

#include <functional>
#include <span>
#include <stdexcept>
#include <string>

#include "host/calls/report.h"
#include "host/orders/draft_rows.h"
#include "host/session/session.h"

namespace stockloc::host {

// The table whose place the draft's table takes.
inline constexpr const char* kReservationTable = "VNDAOERE";

// The session cannot hold the draft's table: what() says why in words; sqlstate() is the
// driver's (empty when the host itself refused).
class DraftRefused : public std::runtime_error {
 public:
  DraftRefused(const std::string& reason, std::string sqlstate)
      : std::runtime_error(reason), sqlstate_(std::move(sqlstate)) {}
  const std::string& sqlstate() const noexcept { return sqlstate_; }

 private:
  std::string sqlstate_;
};

// The table of the session holding `rows` under the company, unit and order number of
// `record` (an RSVCHECK record) while `work` runs on `connection`. Throws DraftRefused when
// the table cannot be made, db::Error when a row cannot be written into it. When the table
// cannot be dropped afterwards on a connection that is still there, db::Error: the caller must
// not use that connection again (the service opens a fresh one).
void with_draft(Connection& connection, const FieldRecord& record, std::span<const DraftRow> rows,
                const std::function<void()>& work);

// The note of a draft's report: "a draft of 3 rows, checked in a table of the session's own:
// nothing was stored".
std::string draft_note(std::size_t rows);

// RSVCHECK's answer for the draft `rows` with the request of `record` (with the note of an
// order without reservations, as check_order gives it), explained (explain.h) when `explain`.
CallReport check_draft(Session& session, Connection& connection, const FieldRecord& record,
                       std::span<const DraftRow> rows, bool explain);

}  // namespace stockloc::host
