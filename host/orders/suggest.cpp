#include "host/orders/suggest.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <sstream>
#include <thread>

#include "db/loader.h"
#include "host/calls/entries.h"
#include "host/calls/failure.h"
#include "host/calls/text.h"
#include "host/orders/batch.h"
#include "host/orders/draft_check.h"
#include "host/orders/explain.h"
#include "host/orders/order_check.h"
#include "host/orders/order_rows.h"
#include "stkavail/filters.h"
#include "stockloc.h"

namespace stockloc::host {

namespace {

// The default number of connections a search is spread over (measured: docs/performance.md,
// "A suggestion over 1,000 locations").
constexpr std::size_t kDefaultJobs = 4;

// The locations of the order's company and unit that the request's location filter lets
// through (STKAVAIL's own pattern condition over them), by code.
std::vector<std::string> candidate_locations(Connection& connection, const FieldRecord& record) {
  FieldRecord filter = record;
  std::string blank_class(STOCKLOC_LOCATION_CLASS_LEN, ' ');
  Sql sql(
      "SELECT AESTQ_LOCALIZACAO FROM (SELECT ALOCA_LOCALIZACAO AS AESTQ_LOCALIZACAO FROM "
      "GRLALOCA WHERE ALOCA_EMPRESA = ");
  sql.value(record.value("company"), STOCKLOC_COMPANY_LEN)
      .text(" AND ALOCA_UNIDADE = ")
      .value(record.value("unit"), STOCKLOC_UNIT_LEN)
      .text(") CANDIDATES WHERE ");
  sql.append(stkavail::build_location_condition(
      TextRef<STOCKLOC_LOCATION_CLASS_LEN>(blank_class.data()),
      TextRef<STOCKLOC_LOCATION_LEN>(filter.data(filter.index("location_filter")))));
  sql.text(" 1 = 1 ORDER BY AESTQ_LOCALIZACAO");
  std::vector<std::string> locations;
  for (const db::Row& row : query(connection, sql))
    locations.push_back(unpadded(row[0].value_or("")));
  return locations;
}

// The row the failed check names: the first (by item, location, lot, as RSVCHECK meets them)
// at the location the explanation marks, or of the item it marks.
std::optional<std::size_t> failing_row(const std::vector<DraftRow>& rows, const Json& explain) {
  std::vector<std::size_t> order(rows.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return std::tie(rows[a].item, rows[a].location, rows[a].lot) <
           std::tie(rows[b].item, rows[b].location, rows[b].lot);
  });
  const auto first = [&](auto matches) -> std::optional<std::size_t> {
    for (std::size_t i : order)
      if (matches(rows[i])) return i;
    return std::nullopt;
  };
  if (explain.contains("locations"))
    for (const Json& line : explain["locations"])
      if (!line.value("failed", Json()).is_null())
        return first([&](const DraftRow& r) { return r.location == line["location"]; });
  if (explain.contains("items"))
    for (const Json& line : explain["items"])
      if (!line.value("failed", Json()).is_null())
        return first([&](const DraftRow& r) { return r.item == line["item"]; });
  return std::nullopt;
}

// A measure's total as the explanation gives it: stored and reserved, or the reserved alone
// where RSVCHECK did not ask what is stored.
std::optional<double> total_of(const Json& m) {
  for (const char* figure : {"total", "reserved"})
    if (m.contains(figure) && m[figure].is_number()) return m[figure].get<double>();
  return std::nullopt;
}

// The largest share of a maximum that the location's totals use; nothing when none of the
// three has a maximum (the explanation's null maximum).
std::optional<double> used_share(const Json& line) {
  std::optional<double> share;
  for (const char* measure : {"weight", "volume", "area"}) {
    if (!line.contains(measure)) continue;
    const Json& m = line[measure];
    if (!m.contains("maximum") || !m["maximum"].is_number()) continue;
    const double maximum = m["maximum"].get<double>();
    if (maximum <= 0) continue;
    share = std::max(share.value_or(0.0), total_of(m).value_or(0.0) / maximum);
  }
  return share;
}

// "27.5 of 100", or "15" without a maximum: the figures as the explanation's numbers print.
std::string measure_text(const Json& m) {
  const std::optional<double> total = total_of(m);
  const bool limited = m.contains("maximum") && m["maximum"].is_number();
  return (total ? Json(*total).dump() : std::string("not read")) +
         (limited ? " of " + m["maximum"].dump() : std::string());
}

struct Found {
  std::string location;
  std::optional<double> share;
  Json line;  // the explanation's figures for it
};

// The row's key in the session's table of `connection` (its AOERE_ROW_ID), as digits.
std::string draft_row_id(Connection& connection, const std::string& table, const DraftRow& row) {
  Sql find("SELECT AOERE_ROW_ID FROM ");
  find.text(table)
      .text(" WHERE AOERE_COD_ITEM = ")
      .value(at_width(row.item, STOCKLOC_ITEM_LEN), STOCKLOC_ITEM_LEN)
      .text(" AND AOERE_LOTE = ")
      .value(at_width(row.lot, STOCKLOC_LOT_LEN), STOCKLOC_LOT_LEN)
      .text(" AND AOERE_LOCALIZACAO = ")
      .value(at_width(row.location, STOCKLOC_LOCATION_LEN), STOCKLOC_LOCATION_LEN)
      .text(" ORDER BY AOERE_ROW_ID");
  const db::Rows ids = query(connection, find);
  const std::string id = ids.empty() ? "" : ids[0][0].value_or("");
  if (id.empty() || !std::all_of(id.begin(), id.end(), [](char c) { return c >= '0' && c <= '9'; }))
    throw db::Error("HY000", "the draft's row cannot be found in the session's table");
  return id;
}

enum class Answer : unsigned char { untried, passed, refused };

// The candidates of one search and what each answered, shared by the connections that try
// them: each takes the next untried candidate until none is left, the deadline has come or a
// connection failed. Each answer is kept at its candidate's place, so that the outcome is the
// same whichever connection tried which candidate, and in whatever order they finished.
struct Search {
  Search(const std::vector<std::string>& c, std::optional<std::chrono::steady_clock::time_point> d)
      : candidates(c), deadline(d), answers(c.size(), Answer::untried), found(c.size()) {}

  // The next candidate to try; nothing when the search is over.
  std::optional<std::size_t> take() {
    if (stopped.load() || (deadline && std::chrono::steady_clock::now() >= *deadline))
      return std::nullopt;
    const std::size_t i = next.fetch_add(1);
    if (i >= candidates.size()) return std::nullopt;
    return i;
  }

  // A connection failed: the others stop, and the first failure is the search's.
  void fail(std::exception_ptr error) {
    const std::lock_guard lock(mutex);
    if (!failure) failure = std::move(error);
    stopped = true;
  }

  const std::vector<std::string>& candidates;
  const std::optional<std::chrono::steady_clock::time_point> deadline;
  std::vector<Answer> answers;  // each written by the one connection that took its candidate
  std::vector<Found> found;
  std::atomic<std::size_t> next{0};
  std::atomic<bool> stopped{false};
  std::mutex mutex;
  std::exception_ptr failure;
};

// Tries candidates of `search` on `connection`, whose session's table holds the draft: `row`
// moved to each in turn in that table, RSVCHECK called with the row there.
void try_candidates(Session& session, Connection& connection, const FieldRecord& record,
                    const DraftRow& row, Search& search) {
  const std::string table = db::session_table_name(*connection.engine(), kReservationTable);
  const std::string id = draft_row_id(connection, table, row);
  while (const std::optional<std::size_t> i = search.take()) {
    const std::string& location = search.candidates[*i];
    Sql move("UPDATE ");
    move.text(table)
        .text(" SET AOERE_LOCALIZACAO = ")
        .value(at_width(location, STOCKLOC_LOCATION_LEN), STOCKLOC_LOCATION_LEN)
        .text(" WHERE AOERE_ROW_ID = ")
        .text(id);
    query(connection, move);
    // RSVCHECK's answer with the row there, and its figures, from the one call.
    const CallReport passed = explain_call(session, connection, record);
    if (passed.return_code != STOCKLOC_RC_OK) {
      search.answers[*i] = Answer::refused;
      continue;
    }
    Json line = Json::object();
    if (passed.explain.contains("locations"))
      for (const Json& l : passed.explain["locations"])
        if (l.value("location", "") == location) line = l;
    search.found[*i] = {location, used_share(line), line};
    search.answers[*i] = Answer::passed;
  }
}

// Tries the candidates of `search` on `connection` (holding the draft already) and on up to
// `jobs` - 1 further connections of the session, each with the draft `rows` in a table of its
// own session, at once. A further connection that cannot be opened or cannot hold the draft
// takes no candidate (the others try them all); any other failure stops the search and is
// thrown once every connection has stopped.
void try_in_parallel(Session& session, Connection& connection, const FieldRecord& record,
                     const std::vector<DraftRow>& rows, const DraftRow& row, std::size_t jobs,
                     Search& search) {
  // No connection is opened that would find no candidate left. They are opened one after the
  // other, as a batch opens its own, before any of them is used.
  const std::size_t helpers = std::min(
      jobs > 0 ? jobs - 1 : 0, search.candidates.empty() ? 0 : search.candidates.size() - 1);
  std::vector<std::unique_ptr<Connection>> further;
  for (std::size_t n = 0; n < helpers; ++n) {
    try {
      further.push_back(session.connect());
    } catch (const Failure&) {
      break;  // the server takes no more: the connections open try them all
    }
  }
  {
    std::vector<std::jthread> threads;  // joined when they go, before the connections
    threads.reserve(further.size());
    for (const std::unique_ptr<Connection>& own : further)
      threads.emplace_back([&, on = own.get()] {
        try {
          with_draft(*on, record, rows, [&] { try_candidates(session, *on, record, row, search); });
        } catch (const DraftRefused&) {
          // This session cannot hold the draft: the others try its share.
        } catch (...) {
          search.fail(std::current_exception());
        }
      });
    try {
      try_candidates(session, connection, record, row, search);
    } catch (...) {
      search.fail(std::current_exception());
    }
  }
  if (search.failure) std::rethrow_exception(search.failure);
}

}  // namespace

std::size_t default_suggest_jobs(const Connection& connection) {
  return std::min(default_jobs(connection), kDefaultJobs);
}

std::vector<DraftRow> stored_draft_rows(Connection& connection, const FieldRecord& record) {
  std::vector<DraftRow> rows;
  for (const Reservation& r : order_reservations(connection, record))
    rows.push_back({r.item, r.lot, r.location, r.quantity.empty() ? "0" : r.quantity});
  return rows;
}

CallReport suggest_locations(Session& session, Connection& connection, const FieldRecord& record,
                             std::vector<DraftRow> rows, const SuggestRequest& request,
                             bool explain) {
  CallReport report;
  Json suggestions = Json::object();
  std::ostringstream text;
  with_draft(connection, record, rows, [&] {
    // The answer, explained: the explanation names the row the failed check is about.
    report = explain_order(session, connection, record);
    const Json explained = report.explain;
    if (!explain) {
      report.explain = nullptr;
      report.explain_text.clear();
    }

    std::optional<std::size_t> moved;
    std::string note;
    if (request.row) {
      const auto it = std::find_if(rows.begin(), rows.end(), [&](const DraftRow& r) {
        return r.item == request.row->first && r.lot == request.row->second;
      });
      if (it != rows.end())
        moved = static_cast<std::size_t>(it - rows.begin());
      else
        note =
            "the order has no row of item " + request.row->first + ", lot " + request.row->second;
    } else if (report.ok()) {
      note = "the order answers 00000: every row stands where it is";
    } else {
      moved = failing_row(rows, explained);
      if (!moved) note = "the failed check (" + report.return_code + ") names no row of the order";
    }
    if (!moved) {
      suggestions = {{"row", nullptr},
                     {"candidates", 0},
                     {"tried", 0},
                     {"complete", true},
                     {"locations", Json::array()},
                     {"note", note}};
      text << "  suggestions: none; " << note << "\n";
      return;
    }

    const DraftRow row = rows[*moved];
    std::vector<std::string> candidates = candidate_locations(connection, record);
    std::erase(candidates, row.location);
    Search search(candidates, request.deadline);
    try_in_parallel(session, connection, record, rows, row, request.jobs, search);
    std::size_t tried = 0;
    std::vector<Found> found;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
      if (search.answers[i] != Answer::untried) ++tried;
      if (search.answers[i] == Answer::passed) found.push_back(std::move(search.found[i]));
    }
    const bool complete = tried == candidates.size();
    std::stable_sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
      return a.share.value_or(0.0) < b.share.value_or(0.0);
    });
    if (found.size() > request.limit) found.resize(request.limit);

    Json locations = Json::array();
    for (const Found& f : found)
      locations.push_back({{"location", f.location},
                           {"share", f.share ? Json(*f.share) : Json(nullptr)},
                           {"weight", f.line.value("weight", Json())},
                           {"volume", f.line.value("volume", Json())},
                           {"area", f.line.value("area", Json())}});
    suggestions = {{"row",
                    {{"item", row.item},
                     {"lot", row.lot},
                     {"location", row.location},
                     {"quantity", json_number(row.quantity)}}},
                   {"candidates", candidates.size()},
                   {"tried", tried},
                   {"complete", complete},
                   {"locations", locations}};
    text << "  suggestions for item " << row.item << ", lot "
         << (row.lot.empty() ? "(blank)" : row.lot) << " at " << row.location << ": " << tried
         << " of " << candidates.size() << " locations tried"
         << (complete ? "" : " before the time ran out") << "\n";
    if (found.empty()) {
      suggestions["note"] = "no location tried answers 00000 with the row there";
      text << "    none: no location tried answers 00000 with the row there\n";
    }
    for (const Found& f : found) {
      text << "    " << f.location << ": 00000";
      if (f.share)
        text << ", " << static_cast<int>(*f.share * 100 + 0.5) << " % of its tightest maximum used";
      else
        text << ", no maximum of weight, volume or area";
      if (!f.line.empty())
        text << " (weight " << measure_text(f.line["weight"]) << ", volume "
             << measure_text(f.line["volume"]) << ", area " << measure_text(f.line["area"]) << ")";
      text << "\n";
    }
  });
  report.suggestions = std::move(suggestions);
  report.suggestions_text = text.str();
  return report;
}

}  // namespace stockloc::host
