/*
 * Replaces the ODBC calls with in-memory versions that record what they are asked and answer from
 * a script. Each of the seven statement functions passes through enter, which logs the event and
 * looks up an injected result, and ends in leave, which writes the final result into that event.
 * Rows come from the responder when a statement is executed and are copied into the bound buffers
 * one fetch at a time. All of it shares one State without a lock, so calls must come from one
 * thread at a time, and a test clears earlier scripts and records with reset.
 */
#include "tests/fake_odbc/fake_odbc.h"

#include <sqlext.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <utility>

namespace stockloc::fake {

namespace {

// Holds the caller's addresses, not data: SQLFetch writes through them, so buffer and indicator
// must stay alive until the last fetch.
struct Binding {
  char* buffer = nullptr;
  SQLLEN length = 0;
  SQLLEN* indicator = nullptr;
};

// Value and length are read at execution, not at binding, so a caller may bind first and fill the
// field afterwards.
struct Parameter {
  const char* value = nullptr;
  SQLLEN* length = nullptr;
  SQLULEN column_size = 0;
};

struct FakeStatement {
  std::map<int, Binding> columns;
  std::map<int, Parameter> parameters;
  std::vector<Row> rows;
  std::size_t next = 0;
  bool executed = false;
};

struct State {
  Responder responder;
  // Runs parallel to failure_results: the entry at an index here takes its result from the same
  // index there, so both grow together.
  std::vector<std::pair<Call, int>> failures;  // (call, occurrence)
  std::vector<SQLRETURN> failure_results;
  // Zero matches no call, because call numbers start at 1.
  int fail_number = 0;
  SQLRETURN fail_number_result = SQL_ERROR;
  int report_result = 1;
  std::vector<Event> events;
  std::vector<Executed> executed;
  std::vector<Report> reports;
  std::map<Call, int> counts;
  std::set<FakeStatement*> open;  // owned: allocated and not (successfully) dropped

  State() = default;
  // The set owns raw pointers, so a copy would delete the same statements twice. Move assignment
  // is declared because reset assigns a fresh State.
  State(const State&) = delete;
  State& operator=(State&&) = default;
  ~State() {
    for (FakeStatement* st : open) delete st;
  }
};

State& state() {
  static State s;
  return s;
}

int env_token, conn_token;

// Records the call; returns the injected result when this call is to fail.
std::optional<SQLRETURN> enter(Call c, SQLHSTMT h, std::vector<long> args) {
  State& s = state();
  int occurrence = ++s.counts[c];
  // Numbered before the event is added, so the first call after a reset is 1, whichever function
  // it is.
  int number = static_cast<int>(s.events.size()) + 1;
  s.events.push_back({c, h, SQL_SUCCESS, std::move(args)});
  // The overall call number is checked before the per-function failures and wins when both match.
  if (s.fail_number == number) return s.fail_number_result;
  for (std::size_t i = 0; i < s.failures.size(); ++i) {
    if (s.failures[i].first == c && s.failures[i].second == occurrence) return s.failure_results[i];
  }
  return std::nullopt;
}

// Writes to the last event, so each entry point must reach it before another call enters.
SQLRETURN leave(SQLRETURN r) {
  state().events.back().result = r;
  return r;
}

// An injected SQL_SUCCESS_WITH_INFO lets the call do its work and then answers 1.
SQLRETURN leave(const std::optional<SQLRETURN>& injected, SQLRETURN r) {
  return leave(injected && r == SQL_SUCCESS ? *injected : r);
}

// Looks the pointer up before anything dereferences it, so a null, foreign or already dropped
// handle yields nullptr and the caller answers SQL_INVALID_HANDLE.
FakeStatement* statement(SQLHSTMT h) {
  auto* st = static_cast<FakeStatement*>(h);
  return state().open.count(st) ? st : nullptr;
}

}  // namespace

const char* name(Call c) {
  switch (c) {
    case Call::alloc_stmt:
      return "SQLAllocStmt";
    case Call::set_stmt_option:
      return "SQLSetStmtOption";
    case Call::bind_parameter:
      return "SQLBindParameter";
    case Call::exec_direct:
      return "SQLExecDirect";
    case Call::bind_col:
      return "SQLBindCol";
    case Call::fetch:
      return "SQLFetch";
    case Call::free_stmt:
      return "SQLFreeStmt";
  }
  return "?";
}

void reset() {
  State& s = state();
  for (FakeStatement* st : s.open) delete st;
  s.open.clear();
  s = State{};
}

void respond(Responder r) { state().responder = std::move(r); }

// Occurrences count from 1 per function since the last reset: fail(Call::fetch, 2, SQL_ERROR) lets
// the first fetch through and fails the second. For the same pair registered twice, the earlier
// result is used.
void fail(Call c, int occurrence, SQLRETURN result) {
  state().failures.emplace_back(c, occurrence);
  state().failure_results.push_back(result);
}

void fail_call_number(int n, SQLRETURN result) {
  state().fail_number = n;
  state().fail_number_result = result;
}

void set_report_result(int r) { state().report_result = r; }

const std::vector<Event>& events() { return state().events; }
const std::vector<Executed>& executed() { return state().executed; }
const std::vector<Report>& reports() { return state().reports; }
// Includes calls that were made to fail, since enter counts before it looks for an injected
// result.
int calls(Call c) { return state().counts[c]; }
int total_calls() { return static_cast<int>(state().events.size()); }
// A nonzero count after the code under test has finished means a statement was not dropped, or its
// drop was made to fail.
int open_statements() { return static_cast<int>(state().open.size()); }
SQLHENV env_handle() { return &env_token; }
SQLHDBC conn_handle() { return &conn_token; }

}  // namespace stockloc::fake

using namespace stockloc::fake;

#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

FAKE_EXPORT SQLRETURN SQLAllocStmt(SQLHDBC conn, SQLHSTMT* out) {
  auto injected = enter(Call::alloc_stmt, nullptr, {});
  // A failing injection returns before a statement exists, so the caller's output handle is left
  // untouched.
  if (injected && *injected != SQL_SUCCESS_WITH_INFO) return leave(*injected);
  if (conn != conn_handle()) return leave(SQL_INVALID_HANDLE);
  auto* st = new FakeStatement;
  state().open.insert(st);
  *out = st;
  // The event was logged with a null handle, because the statement did not exist yet.
  state().events.back().handle = st;
  return leave(injected, SQL_SUCCESS);
}

FAKE_EXPORT SQLRETURN SQLSetStmtOption(SQLHSTMT h, SQLUSMALLINT option, SQLULEN value) {
  auto injected = enter(Call::set_stmt_option, h, {long(option), long(value)});
  if (injected && *injected != SQL_SUCCESS_WITH_INFO) return leave(*injected);
  return leave(injected, statement(h) ? SQL_SUCCESS : SQL_INVALID_HANDLE);
}

FAKE_EXPORT SQLRETURN SQLBindParameter(SQLHSTMT h, SQLUSMALLINT number, SQLSMALLINT io,
                                       SQLSMALLINT c_type, SQLSMALLINT sql_type,
                                       SQLULEN column_size, SQLSMALLINT digits, SQLPOINTER value,
                                       SQLLEN, SQLLEN* length) {
  auto injected = enter(
      Call::bind_parameter, h,
      {long(number), long(io), long(c_type), long(sql_type), long(column_size), long(digits)});
  if (injected && *injected != SQL_SUCCESS_WITH_INFO) return leave(*injected);
  FakeStatement* st = statement(h);
  if (!st) return leave(SQL_INVALID_HANDLE);
  st->parameters[number] = {static_cast<const char*>(value), length, column_size};
  return leave(injected, SQL_SUCCESS);
}

FAKE_EXPORT SQLRETURN SQLExecDirect(SQLHSTMT h, SQLCHAR* text, SQLINTEGER length) {
  auto injected = enter(Call::exec_direct, h, {long(length)});
  if (injected && *injected != SQL_SUCCESS_WITH_INFO) return leave(*injected);
  FakeStatement* st = statement(h);
  if (!st) return leave(SQL_INVALID_HANDLE);
  Executed e;
  e.text = reinterpret_cast<const char*>(text);
  // The map is ordered by parameter number, so the values are listed in that order even if they
  // were bound in another. The length is used as a byte count and must hold one by now.
  for (auto& [number, p] : st->parameters) {
    e.values.emplace_back(p.value, static_cast<std::size_t>(*p.length));
    e.column_sizes.push_back(static_cast<long>(p.column_size));
  }
  state().executed.push_back(e);
  // Without a responder the rows stay empty, and the first fetch answers SQL_NO_DATA.
  if (state().responder) st->rows = state().responder(e);
  st->executed = true;
  return leave(injected, SQL_SUCCESS);
}

FAKE_EXPORT SQLRETURN SQLBindCol(SQLHSTMT h, SQLUSMALLINT number, SQLSMALLINT c_type,
                                 SQLPOINTER buffer, SQLLEN length, SQLLEN* indicator) {
  auto injected = enter(Call::bind_col, h, {long(number), long(c_type), long(length)});
  if (injected && *injected != SQL_SUCCESS_WITH_INFO) return leave(*injected);
  FakeStatement* st = statement(h);
  if (!st) return leave(SQL_INVALID_HANDLE);
  st->columns[number] = {static_cast<char*>(buffer), length, indicator};
  return leave(injected, SQL_SUCCESS);
}

FAKE_EXPORT SQLRETURN SQLFetch(SQLHSTMT h) {
  auto injected = enter(Call::fetch, h, {});
  if (injected && *injected != SQL_SUCCESS_WITH_INFO) return leave(*injected);
  FakeStatement* st = statement(h);
  // Fetching from an open statement that was never executed is SQL_ERROR; an unknown handle is
  // SQL_INVALID_HANDLE.
  if (!st || !st->executed) return leave(st ? SQL_ERROR : SQL_INVALID_HANDLE);
  if (st->next >= st->rows.size()) return leave(SQL_NO_DATA);
  const Row& row = st->rows[st->next++];
  SQLRETURN result = SQL_SUCCESS;
  for (auto& [number, b] : st->columns) {
    // A column bound beyond the row's width is skipped, leaving its buffer and indicator as they
    // were.
    if (number < 1 || static_cast<std::size_t>(number) > row.size()) continue;
    const std::optional<std::string>& v = row[number - 1];
    // For a NULL only the indicator changes; the buffer keeps what an earlier fetch left, so
    // callers must check the indicator.
    if (!v) {
      *b.indicator = SQL_NULL_DATA;
      continue;
    }
    // One byte is kept for the terminator. With a 5-byte buffer, "ABCDEFG" is stored as "ABCD",
    // the indicator gets the full 7, and the fetch answers SQL_SUCCESS_WITH_INFO.
    std::size_t room = static_cast<std::size_t>(b.length) - 1;
    std::size_t k = std::min(room, v->size());
    std::memcpy(b.buffer, v->data(), k);
    b.buffer[k] = '\0';
    *b.indicator = static_cast<SQLLEN>(v->size());
    if (v->size() > room) result = SQL_SUCCESS_WITH_INFO;
  }
  return leave(injected, result);
}

FAKE_EXPORT SQLRETURN SQLFreeStmt(SQLHSTMT h, SQLUSMALLINT option) {
  auto injected = enter(Call::free_stmt, h, {long(option)});
  // An injected failure returns before the drop, so the statement stays open and is still counted;
  // reset frees it.
  if (injected && *injected != SQL_SUCCESS_WITH_INFO) return leave(*injected);
  FakeStatement* st = statement(h);
  if (!st) return leave(SQL_INVALID_HANDLE);
  // Other options are recorded and succeed but change nothing: bindings and rows stay.
  if (option == SQL_DROP) {
    state().open.erase(st);
    delete st;
  }
  return leave(injected, SQL_SUCCESS);
}

FAKE_EXPORT SQLRETURN SQLGetDiagRec(SQLSMALLINT, SQLHANDLE, SQLSMALLINT record, SQLCHAR* sqlstate,
                                    SQLINTEGER* native, SQLCHAR* message, SQLSMALLINT length,
                                    SQLSMALLINT* text_length) {
  // One record per handle; the second request ends a caller's loop over the records. This function
  // bypasses enter, so it does not shift call numbers.
  if (record > 1) return SQL_NO_DATA;
  std::strcpy(reinterpret_cast<char*>(sqlstate), "HY000");
  *native = 0;
  const char* text = "injected failure";
  std::strncpy(reinterpret_cast<char*>(message), text, static_cast<std::size_t>(length));
  *text_length = static_cast<SQLSMALLINT>(std::strlen(text));
  return SQL_SUCCESS;
}

// Called by the SQLNOTE double of the fake suite root.
FAKE_EXPORT int stockloc_fake_sqlnote(SQLHSTMT* statement_handle, SQLHENV* env, SQLHDBC* conn) {
  // Stores the handle values rather than the pointers to them, so a report stays readable after
  // the caller's variables are gone.
  state().reports.push_back({*statement_handle, *env, *conn});
  return state().report_result;
}
