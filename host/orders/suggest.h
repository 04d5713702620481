// Where a row of an order would fit: for the first row of the order that its failed check
// names (or a row the caller chooses), the locations of the order's company and unit (within
// the request's location filter, when it has one) where the order with that row moved there
// answers "00000". Each is RSVCHECK's own answer on the changed draft, never a rule restated:
// the order's rows are a draft in the session's own table (draft_check.h), the row's location
// is changed in that table to each candidate in turn and RSVCHECK is called. The locations
// found are ranked by the room they leave (the lowest share of the weight, volume and area
// maxima that the location's stored and reserved totals use; a maximum of 0 is no maximum),
// at most `limit` of them, each with the figures the explanation (explain.h) shows for it.
// The search stops at `deadline`; the report says how many locations were tried of how many.
//
// The report's "suggestions" (JSON) and its text:
//   row         the row moved: item, lot, location, quantity
//   candidates  the locations that might take it; tried: how many were checked
//   complete    false when the deadline came first
//   locations   the locations found, best first: location, share (0 to 1, the largest of the
//               three shares; null when none of the three has a maximum), weight, volume and
//               area ({stored, reserved, total, maximum}) as --explain shows them
//   note        why there is nothing to suggest, when there is not
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "host/calls/report.h"
#include "host/orders/draft_rows.h"
#include "host/session/session.h"

namespace stockloc::host {

struct SuggestRequest {
  std::size_t limit = 5;
  // The row to move, by item and lot; nothing: the first row the failed check names.
  std::optional<std::pair<std::string, std::string>> row;
  std::optional<std::chrono::steady_clock::time_point> deadline;
  // The connections the candidates are spread over: the caller's and up to jobs - 1 more of
  // the session (Session::connect), each with the draft in a table of its own session.
  std::size_t jobs = 1;
};

// RSVCHECK's answer for the draft `rows` (as check_draft gives it, explained when `explain`)
// with the suggestions added. Throws DraftRefused and db::Error as with_draft does.
CallReport suggest_locations(Session& session, Connection& connection, const FieldRecord& record,
                             std::vector<DraftRow> rows, const SuggestRequest& request,
                             bool explain);

// The default of SuggestRequest::jobs on `connection`: as a batch's (batch.h), at most 4.
std::size_t default_suggest_jobs(const Connection& connection);

// The rows of a stored order, as a draft (for --suggest on a stored order). Throws db::Error.
std::vector<DraftRow> stored_draft_rows(Connection& connection, const FieldRecord& record);

}  // namespace stockloc::host
