/*
 * Turns a request's JSON body into checked field records, runs the entry on a pooled connection
 * and returns its report as JSON. Each route reads the body first, through read_record,
 * require_fields and the helpers for its own members, and leases a connection only afterwards, so
 * a malformed request never holds one. Single calls go through call_with_retry, while a list of
 * orders is spread over several leases by run_batch. Bad input leaves as a thrown Problem, and the
 * metrics count an answer only once there is a report.
 */
#include "host/serve/api.h"

#include <algorithm>
#include <iostream>
#include <map>

#include "db/error.h"
#include "host/calls/entries.h"
#include "host/calls/failure.h"
#include "host/orders/batch.h"
#include "host/orders/draft_check.h"
#include "host/orders/explain.h"
#include "host/orders/order_check.h"
#include "host/orders/order_summary.h"
#include "host/orders/suggest.h"
#include "host/serve/problem.h"
#include "host/session/read_after.h"
#include "stockloc.h"

namespace stockloc::host::serve {

namespace {

using Json = Api::Json;

// The field of the entry's table that a request may fill: one with an option or a word.
const FieldSpec* request_field(const EntryTable& entry, std::string_view name) {
  // The result points into the entry's own table and must not outlive it. Null stands both for an
  // unknown name and for a field that a request may not fill.
  for (const FieldSpec& field : entry.fields)
    if (field.name == name && (!field.option.empty() || !field.argument.empty())) return &field;
  return nullptr;
}

// Only builds the problem; the callers throw it. `shown` may be a path such as "rows[2].lot",
// while the kind and width come from the field itself.
Problem field_problem(const FieldSpec& field, std::string_view shown, const std::string& detail) {
  return invalid_field(std::string(shown), field_kind_text(field), field.width, detail);
}

// A value as the CLI would take it: a string as it stands, a number as JSON writes it.
std::string value_text(const Json& value, const FieldSpec& field, std::string_view shown) {
  if (value.is_string()) return value.get<std::string>();
  // The text is written from the parsed number, not copied from the body: 2 becomes "2", but 2.50
  // becomes "2.5".
  if (value.is_number()) return value.dump();
  throw field_problem(field, shown, std::string(shown) + " must be a string");
}

// Checks `value` against the field `name` and writes it into the record; `shown` names it in
// the problem when it does not fit.
void set_field(FieldRecord& record, const FieldSpec& field, const Json& value,
               std::string_view shown) {
  const std::string text = value_text(value, field, shown);
  // record.set reports a value that does not fit as a Failure, which knows nothing of HTTP. It is
  // turned into a Problem here so that the client learns the field, its kind and its width.
  try {
    record.set(field.name, text, shown);
  } catch (const Failure& failure) {
    throw field_problem(field, shown, failure.what());
  }
}

// The record of a request: every member a field of the entry, but those of `own` (the
// route's own members, read by the route).
FieldRecord read_record(const EntryTable& entry, const Json& body,
                        std::initializer_list<std::string_view> own = {}) {
  FieldRecord record(entry.fields);
  for (const auto& [name, value] : body.items()) {
    // The route's own members are skipped before the lookup, which would otherwise refuse them as
    // unknown fields.
    if (std::find(own.begin(), own.end(), name) != own.end()) continue;
    const FieldSpec* field = request_field(entry, name);
    if (!field)
      throw invalid_body("\"" + name + "\" is not a field of " + std::string(entry.program.entry));
    // A null member counts as not given. Its name must still be a field, but nothing is set, so
    // require_fields reports it when the call needs it.
    if (!value.is_null()) set_field(record, *field, value, name);
  }
  return record;
}

// The fields the call needs: the word of the entry (order number, function code) and those
// the function requires.
void require_fields(const EntryTable& entry, const FieldRecord& record,
                    std::initializer_list<std::string_view> given_elsewhere = {}) {
  // What is required depends on the function, so the record has to be filled before this is asked.
  const std::string function(record_function(entry, record));
  for (const FieldSpec* field : missing_fields(record, function)) {
    // The route supplies these fields in another way or can do without them, as check_orders and
    // check_draft do with "order_number".
    if (std::find(given_elsewhere.begin(), given_elsewhere.end(), field->name) !=
        given_elsewhere.end())
      continue;
    // A field that is a word of the entry is needed whatever the function, so the message names
    // the function only for the others.
    throw field_problem(*field, field->name,
                        std::string(field->name) + " is required" +
                            (field->argument.empty() ? " by function " + function : ""));
  }
}

// The body's "explain": true or false, false when not given.
// The "after" member: the token of a write the check must see (read_after.h), or nothing.
std::optional<std::string> after_member(const Json& body) {
  const auto after = body.find("after");
  if (after == body.end()) return std::nullopt;
  // The type is tested first because get<std::string>() throws on anything else. A null "after" is
  // therefore refused, not taken as absent.
  if (!after->is_string() || !is_read_after_token(after->get<std::string>()))
    throw invalid_body(
        "\"after\" must be a PostgreSQL LSN (\"0/3000148\") or a MariaDB GTID list (\"0-1-42\")");
  return after->get<std::string>();
}

// A null "explain" is refused like any other value that is not a boolean; only leaving the member
// out means false.
bool explain_member(const Json& body) {
  const auto explain = body.find("explain");
  if (explain != body.end() && !explain->is_boolean())
    throw invalid_body("\"explain\" must be true or false");
  return explain != body.end() && explain->get<bool>();
}

// The rows of a draft, each value checked against its column; the problem names
// "rows[N].field".
std::vector<DraftRow> draft_rows(const Json& body) {
  const auto list = body.find("rows");
  if (list == body.end() || !list->is_array())
    throw invalid_body(
        "\"rows\" must be a list of rows, each {\"item\", \"lot\", \"location\", "
        "\"quantity\"}");
  // The length is tested before any row is read, so an oversized draft costs no work per row.
  if (list->size() > kDefaultMaxDraftRows)
    throw invalid_body("\"rows\" holds " + std::to_string(list->size()) +
                       " rows; the service takes at most " + std::to_string(kDefaultMaxDraftRows) +
                       " in one draft");
  const std::span<const FieldSpec> fields = draft_row_fields();
  std::vector<DraftRow> rows;
  rows.reserve(list->size());
  for (std::size_t n = 0; n < list->size(); ++n) {
    const Json& row = (*list)[n];
    const std::string at = "rows[" + std::to_string(n) + "]";
    if (!row.is_object()) throw invalid_body(at + " must be an object");
    // Unknown columns are looked for before missing ones, so a misspelt "itm" is reported by that
    // name and not as a missing "item".
    for (const auto& [name, value] : row.items())
      if (std::none_of(fields.begin(), fields.end(),
                       [&](const FieldSpec& f) { return f.name == name; }))
        throw invalid_body(at + ": \"" + name + "\" is not a column of a row");
    std::array<std::string, kDraftColumns> texts;
    // Every column must be present, and null is no substitute: value_text refuses it, unlike a
    // null member of the request itself. texts[i] belongs to fields[i], and read_draft_row is
    // given the texts in that order.
    for (std::size_t i = 0; i < kDraftColumns; ++i) {
      const std::string shown = at + "." + std::string(fields[i].name);
      const auto value = row.find(std::string(fields[i].name));
      if (value == row.end()) throw field_problem(fields[i], shown, shown + " is required");
      texts[i] = value_text(*value, fields[i], shown);
    }
    std::size_t column = 0;
    try {
      // The callback supplies the name to show for column i and also notes i, so that the handler
      // below can tell which field the Failure is about.
      rows.push_back(read_draft_row({texts[0], texts[1], texts[2], texts[3]}, [&](std::size_t i) {
        column = i;
        return at + "." + std::string(fields[i].name);
      }));
    } catch (const Failure& failure) {
      throw field_problem(fields[column], at + "." + std::string(fields[column].name),
                          failure.what());
    }
  }
  return rows;
}

}  // namespace

// Keeps references to the session, pool and metrics, so all three must outlive the Api.
// `list_length` is the most orders that check_orders takes in one request.
Api::Api(Session& session, ConnectionPool& pool, Metrics& metrics, std::size_t list_length)
    : session_(session), pool_(pool), metrics_(metrics), list_length_(list_length) {}

Json Api::check_order(const Json& body, Deadline deadline) {
  const FieldRecord record = read_record(kRsvcheckEntry, body, {"explain", "after"});
  require_fields(kRsvcheckEntry, record);
  const bool explained = explain_member(body);
  const std::optional<std::string> after = after_member(body);
  if (explained && after) throw invalid_body("\"after\" does not go with \"explain\"");
  ConnectionPool::Lease lease = pool_.acquire(deadline);
  // The lambda may run twice, the second time on a fresh connection, so it must leave the
  // request's record and token as they are. The metrics are updated after it, which counts a
  // retried call once.
  CallReport report = pool_.call_with_retry(
      lease,
      [&](Connection& connection) {
        return explained ? explain_order(session_, connection, record)
                         : host::check_order(session_, connection, record, after);
      },
      read_failed);
  metrics_.answer(report.entry, report.return_code);
  return report_json(report);
}

namespace {

// The body's "suggest" (a number of locations, 1 to 1000) and "suggest_for" ({"item", "lot"}):
// nothing when neither is given.
std::optional<SuggestRequest> suggest_members(const Json& body, Api::Deadline deadline) {
  const auto count = body.find("suggest");
  const auto row = body.find("suggest_for");
  if (count == body.end() && row == body.end()) return std::nullopt;
  SuggestRequest request;
  request.deadline = deadline;
  if (count != body.end()) {
    // The integer test comes first, so 5.0 and "5" are refused. An unsigned value too large for
    // long long turns negative in the conversion and fails the lower bound.
    if (!count->is_number_integer() || count->get<long long>() < 1 ||
        count->get<long long>() > 1000)
      throw invalid_body("\"suggest\" must be a number of locations from 1 to 1000");
    request.limit = count->get<std::size_t>();
  }
  if (row != body.end()) {
    // The order of the tests matters: contains() and value() are used only once the member is
    // known to be an object. A missing "lot" counts as an empty string, but a null one is refused.
    if (!row->is_object() || !row->contains("item") || !(*row)["item"].is_string() ||
        !row->value("lot", Json("")).is_string())
      throw invalid_body("\"suggest_for\" must be {\"item\": ..., \"lot\": ...}");
    const std::span<const FieldSpec> fields = draft_row_fields();
    std::size_t column = 0;
    try {
      // The row reader is reused to check the item and lot. The empty location and the quantity
      // "0" only fill its other columns and are not taken into the request.
      const DraftRow chosen = read_draft_row(
          {(*row)["item"].get_ref<const std::string&>(), row->value("lot", std::string()), "", "0"},
          [&](std::size_t i) {
            column = i;
            return "suggest_for." + std::string(fields[i].name);
          });
      request.row = {chosen.item, chosen.lot};
    } catch (const Failure& failure) {
      throw field_problem(fields[column], "suggest_for." + std::string(fields[column].name),
                          failure.what());
    }
  }
  return request;
}

}  // namespace

Json Api::check_draft(const Json& body, Deadline deadline) {
  // "rows", "suggest" and "suggest_for" are read by the helpers below; the remaining members must
  // be fields of the entry.
  const FieldRecord record =
      read_record(kRsvcheckEntry, body, {"explain", "rows", "suggest", "suggest_for"});
  require_fields(kRsvcheckEntry, record, {"order_number"});
  const bool explained = explain_member(body);
  const std::vector<DraftRow> rows = draft_rows(body);
  const std::optional<SuggestRequest> suggest = suggest_members(body, deadline);
  ConnectionPool::Lease lease = pool_.acquire(deadline);
  try {
    const CallReport report = pool_.call_with_retry(
        lease,
        [&](Connection& connection) {
          // Without a suggestion the draft is simply checked. With one, suggest_locations makes
          // the report and the note on the draft's size is added here.
          if (!suggest) return host::check_draft(session_, connection, record, rows, explained);
          CallReport suggested =
              suggest_locations(session_, connection, record, rows, *suggest, explained);
          suggested.notes.push_back(draft_note(rows.size()));
          return suggested;
        },
        read_failed);
    metrics_.answer(report.entry, report.return_code);
    return report_json(report);
  } catch (const DraftRefused& refused) {
    // A refused draft is a conflict with this database and not an outage, hence 409. The
    // connection goes back to the pool as it is.
    throw Problem(409, problem_type::kDraftRefused, "The draft cannot be checked on this database",
                  refused.what());
  } catch (const db::Error&) {
    // The session may still hold the draft's table: the connection serves nothing more.
    lease.reconnect();
    // Reached only when the reconnect succeeded; otherwise its DatabaseUnavailable leaves in place
    // of this Problem. The text is fixed, so the database's own message does not reach the client.
    throw Problem(503, problem_type::kUnavailable, "The draft could not be checked",
                  "the draft's rows could not be put into the session's own table");
  }
}

Json Api::check_orders(const Json& body, Deadline deadline) {
  const FieldRecord request = read_record(kRsvcheckEntry, body, {"order_numbers", "after"});
  const std::optional<std::string> after = after_member(body);
  const auto list = body.find("order_numbers");
  if (list == body.end() || !list->is_array())
    throw invalid_body("\"order_numbers\" must be a list of order numbers");
  if (list->size() > list_length_)
    throw invalid_body("\"order_numbers\" holds " + std::to_string(list->size()) +
                       " orders; the service takes at most " + std::to_string(list_length_) +
                       " in one request");
  // Every order number is checked before the first call.
  const FieldSpec& order_field = *request_field(kRsvcheckEntry, "order_number");
  std::vector<FieldRecord> records;
  for (std::size_t i = 0; i < list->size(); ++i) {
    // Each order starts from a copy of the shared fields and differs only in its number. A bad one
    // is named by its place, counted from 0, as in "order_numbers[3]".
    FieldRecord record = request;
    set_field(record, order_field, (*list)[i], "order_numbers[" + std::to_string(i) + "]");
    records.push_back(std::move(record));
  }
  require_fields(kRsvcheckEntry, request, {"order_number"});

  // The list on the parallel batch: a job on each connection of the pool free now (one at
  // least, waited for), the results in list order.
  std::vector<ConnectionPool::Lease> leases;
  // Only the first lease is waited for. Two lists that each held some connections while waiting
  // for more could block each other until their deadlines. Five orders with three connections free
  // run as three jobs; two orders take two and leave the third.
  leases.push_back(pool_.acquire(deadline));
  while (leases.size() < records.size())
    if (std::optional<ConnectionPool::Lease> more = pool_.try_acquire())
      leases.push_back(std::move(*more));
    else
      break;
  std::vector<std::unique_ptr<Connection>> connections;
  // take() empties the slot but the lease keeps it reserved, so no other request can get it while
  // the batch owns the connection.
  for (ConnectionPool::Lease& lease : leases) connections.push_back(lease.take());

  Json results = Json::array();
  OrderSummary summary;
  std::size_t next = 0;
  const auto start = std::chrono::steady_clock::now();
  const BatchOutcome outcome = run_batch(
      session_,
      {.jobs = connections.size(),
       .reconnect_for = std::chrono::seconds(0),
       .after = after,
       .deadline = deadline},
      connections,
      [&]() -> std::optional<BatchItem> {
        // `next` is changed without a lock, so run_batch must not call this lambda from two
        // threads at once. The same holds for `results` and `summary` in the lambda after it.
        if (next == records.size()) return std::nullopt;
        BatchItem item;
        item.line = next + 1;
        item.text = std::string(records[next].value("order_number"));
        item.record = records[next++];
        return item;
      },
      [&](const BatchItem&, const CallReport* report) {
        metrics_.answer(report->entry, report->return_code);
        summary.add(*report);
        results.push_back(report_json(*report));
      });
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // The connections go back before either throw below, or their slots would stay empty and have to
  // be opened again. A slot left with null is opened when next needed.
  for (std::size_t i = 0; i < leases.size(); ++i)
    leases[i].give_back(i < connections.size() ? std::move(connections[i]) : nullptr);

  if (!outcome.reason.empty()) {
    std::cerr << "stockloc serve: " << outcome.reason << "\n";  // for the operator only
    throw DatabaseUnavailable("the database cannot be reached");
  }
  // A list that was only partly checked is answered as a whole with this Problem and its finished
  // results are dropped, although the metrics have already counted them.
  if (!outcome.unchecked.empty())
    throw Problem(503, problem_type::kBusy, "The request took too long",
                  "the list was not checked within the request's time; send fewer orders");
  return {{"results", std::move(results)}, {"summary", summary.json(seconds)}};
}

namespace {

// Shared by occupancy and stock, which differ only in the entry's table. No own members are passed
// to read_record, so every member of the body must be a field of that entry.
Json call(Session& session, ConnectionPool& pool, Metrics& metrics, const EntryTable& entry,
          const Json& body, Api::Deadline deadline) {
  const FieldRecord record = read_record(entry, body);
  require_fields(entry, record);
  ConnectionPool::Lease lease = pool.acquire(deadline);
  const CallReport report = pool.call_with_retry(
      lease,
      [&](Connection& connection) {
        // A fresh copy for each attempt lets a retry start from the request's values and not from
        // what the first attempt wrote.
        FieldRecord fields = record;  // the entry writes into its record
        return call_entry(session, connection, entry, fields);
      },
      read_failed);
  metrics.answer(report.entry, report.return_code);
  return report_json(report);
}

}  // namespace

Json Api::occupancy(const Json& body, Deadline deadline) {
  return call(session_, pool_, metrics_, kLococcupEntry, body, deadline);
}

Json Api::stock(const Json& body, Deadline deadline) {
  return call(session_, pool_, metrics_, kStkavailEntry, body, deadline);
}

// Opens the slot's connection if it is empty, and replaces it once if it was lost before asking
// again. Only DatabaseUnavailable becomes false: when no connection comes free by the deadline,
// PoolExhausted goes on to the caller.
bool Api::ready(Deadline deadline) {
  ConnectionPool::Lease lease = pool_.acquire(deadline);
  try {
    lease.connection();
    return lease.alive() || (lease.reconnect(), lease.alive());
  } catch (const DatabaseUnavailable&) {
    return false;
  }
}

}  // namespace stockloc::host::serve
