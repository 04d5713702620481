#include "common/statement.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "common/numeric_text.h"
#include "common/odbc_api.h"
#include "common/outside_calls.h"
#include "common/statement_cache.h"

namespace stockloc {

namespace {

constexpr SQLUSMALLINT kCursorType = SQL_CURSOR_TYPE;  // 6
constexpr SQLULEN kCursorStatic = SQL_CURSOR_STATIC;   // 3
constexpr SQLUSMALLINT kMaxRows = SQL_MAX_ROWS;        // 1
constexpr SQLULEN kNoRowLimit = 0;
constexpr SQLUSMALLINT kQueryTimeout = SQL_QUERY_TIMEOUT;  // 0
constexpr std::size_t kDateTextWidth = 10;                 // YYYY-MM-DD
// The indicator before a fetch: no driver writes this value, so a column that still holds
// it after a fetch received nothing.
constexpr SQLLEN kNotWritten = std::numeric_limits<SQLLEN>::min();

// Calls an ODBC function that may be missing from the process: a missing one fails.
template <class Fn, class... Args>
int odbc_call(Fn fn, Args... args) {
  return fn ? fn(args...) : SQL_ERROR;
}

SQLCHAR* sql_text(const Sql& sql) {
  return reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql.c_str()));
}

// The buffer length handed to SQLBindCol: the date text and its NUL for a date, the whole
// buffer otherwise. A text column gets more room than its field because an engine that
// counts CHAR widths in characters pads a code holding multi-byte characters beyond the
// field's bytes; deliver_row() takes such padding off and fails a value that really is
// longer than its field.
SQLLEN buffer_length(const Column& c, std::size_t capacity) {
  if (c.kind == Column::Kind::date) return static_cast<SQLLEN>(kDateTextWidth + 1);
  return static_cast<SQLLEN>(capacity);
}

// A text value fits its field when what lies beyond the field is padding only.
bool fits(std::string_view v, std::size_t width) {
  return v.size() <= width || v.find_first_not_of(' ', width) == std::string_view::npos;
}

char reset_char(Column::Kind k) {
  return (k == Column::Kind::count || k == Column::Kind::date) ? '0' : ' ';
}

// YYYY-MM-DD as YYYYMMDD; any other text as it stands.
std::string_view date_digits(std::string_view v, std::array<char, 8>& out) {
  if (v.size() == kDateTextWidth && v[4] == '-' && v[7] == '-') {
    std::copy_n(v.data(), 4, out.data());
    std::copy_n(v.data() + 5, 2, out.data() + 4);
    std::copy_n(v.data() + 8, 2, out.data() + 6);
    return {out.data(), out.size()};
  }
  return v;
}

// Item `n` (1-based) of the select list of a statement text ("SELECT a,SUM(b * c) FROM"):
// the list ends at the first " FROM " outside parentheses, items part at commas outside them.
std::string_view select_item(std::string_view text, std::size_t n) {
  constexpr std::string_view kSelect = "SELECT ", kFrom = " FROM ";
  if (text.substr(0, kSelect.size()) != kSelect) return {};
  std::size_t start = kSelect.size(), item = 1;
  int depth = 0;
  for (std::size_t i = start; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '(') ++depth;
    if (c == ')') --depth;
    const bool end = depth == 0 && text.substr(i, kFrom.size()) == kFrom;
    if (depth == 0 && (c == ',' || end)) {
      if (item == n) return text.substr(start, i - start);
      if (end) return {};
      ++item;
      start = i + 1;
    }
  }
  return {};
}

// A driver's text as it can be shown on one line: bytes outside printable ASCII as \xNN.
std::string printable(std::string_view v) {
  std::string out;
  for (const char byte : v) {
    const auto c = static_cast<unsigned char>(byte);
    if (c >= 0x20 && c < 0x7f && c != '"' && c != '\\') {
      out += static_cast<char>(c);
    } else {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
    }
  }
  return out;
}

}  // namespace

Statement::Statement(CallContext& ctx, const Sql& sql, std::initializer_list<Column> columns)
    : ctx_(ctx), sql_(sql) {
  // Before anything is allocated: a statement that throws here leaves nothing open.
  if (columns.size() > kMaxColumns) {
    throw std::length_error("a statement binds more columns than it keeps");
  }
  const OdbcApi& api = odbc_api();
  const SQLHDBC connection = *ctx_.params.conn_handle;

  handle_ = nullptr;
  const StatementCacheApi& cache = statement_cache_api();
  const int taken = cache.found() ? cache.take(connection, sql.c_str(), &handle_) : -1;
  cached_ = taken >= 0;
  if (taken == 0) {
    // Prepared on an earlier use: what a statement copies from its connection when it is
    // allocated (the query timeout, which the host may have set since) is set again.
    SQLULEN timeout = 0;
    if (odbc_call(api.get_connect_attr, connection, static_cast<SQLINTEGER>(SQL_ATTR_QUERY_TIMEOUT),
                  static_cast<SQLPOINTER>(&timeout), static_cast<SQLINTEGER>(0),
                  static_cast<SQLINTEGER*>(nullptr)) == SQL_SUCCESS) {
      int set = odbc_call(api.set_stmt_option, handle_, kQueryTimeout, timeout);
      check(set, set == SQL_SUCCESS, true);
    }
  } else {
    int allocated = odbc_call(api.alloc_stmt, connection, &handle_);
    check(allocated, allocated == SQL_SUCCESS, true);

    if (ctx_.wants_static_cursor()) {
      int set = odbc_call(api.set_stmt_option, handle_, kCursorType, kCursorStatic);
      check(set, set == SQL_SUCCESS, false);
    }

    // A statement may inherit a row limit that the host set on its connection (psqlODBC gives
    // every statement the connection's SQL_ATTR_MAX_ROWS), which would cut a row loop short
    // without a word: every statement reads without one. If that fails, the read does.
    int unlimited = odbc_call(api.set_stmt_option, handle_, kMaxRows, kNoRowLimit);
    check(unlimited, unlimited == SQL_SUCCESS, true);

    if (cached_) {
      int prepared =
          odbc_call(api.prepare, handle_, sql_text(sql), static_cast<SQLINTEGER>(SQL_NTS));
      check(prepared, prepared == SQL_SUCCESS || prepared == SQL_SUCCESS_WITH_INFO, true);
    }
  }

  const std::span<const SqlValue> values = sql.values();
  for (std::size_t i = 0; i < values.size(); ++i) {
    value_lengths_[i] = static_cast<SQLLEN>(values[i].value.size());
    int bound =
        odbc_call(api.bind_parameter, handle_, static_cast<SQLUSMALLINT>(i + 1),
                  static_cast<SQLSMALLINT>(SQL_PARAM_INPUT), static_cast<SQLSMALLINT>(SQL_C_CHAR),
                  static_cast<SQLSMALLINT>(SQL_CHAR), static_cast<SQLULEN>(values[i].column_size),
                  static_cast<SQLSMALLINT>(0), const_cast<char*>(values[i].value.data()),
                  value_lengths_[i], &value_lengths_[i]);
    check(bound, bound == SQL_SUCCESS, true);
  }

  // A value holding a NUL byte cannot reach the database as it is (drivers and engines cut
  // it there, so it would match what it does not hold): the statement is not executed and
  // the read fails.
  if (std::any_of(values.begin(), values.end(),
                  [](const SqlValue& v) { return v.value.find('\0') != std::string::npos; })) {
    report_unexpected("statement", "a value holding a NUL byte was not sent");
    ctx_.record(SQL_ERROR);
    fail_read();
  } else {
    int executed = cached_ ? odbc_call(api.execute, handle_)
                           : odbc_call(api.exec_direct, handle_, sql_text(sql),
                                       static_cast<SQLINTEGER>(SQL_NTS));
    check(executed, executed == SQL_SUCCESS || executed == SQL_SUCCESS_WITH_INFO, true);
  }

  SQLUSMALLINT number = 0;
  for (const Column& c : columns) {
    Bound& b = columns_[column_count_++];
    b.column = c;
    b.buffer[0] = '\0';
    b.indicator = kNotWritten;
    b.unreadable = false;
    int bound = odbc_call(api.bind_col, handle_, ++number, static_cast<SQLSMALLINT>(SQL_C_CHAR),
                          static_cast<SQLPOINTER>(b.buffer.data()),
                          buffer_length(c, b.buffer.size()), &b.indicator);
    b.bound = bound == SQL_SUCCESS;
    check(bound, bound == SQL_SUCCESS, true);
  }
}

Statement::~Statement() {
  if (!cached_ || call_failed_ || failed_ || !keep()) {
    int dropped = odbc_call(odbc_api().free_stmt, handle_, static_cast<SQLUSMALLINT>(SQL_DROP));
    ctx_.record(dropped);
    handle_ = nullptr;
    if (dropped != SQL_SUCCESS) report_failure(ctx_, &handle_);
  }
  handle_ = nullptr;
  // A code set since the read failed rests on rows that cannot be trusted.
  if (failed_ && !(ctx_.return_code == code_at_failure_.view()))
    ctx_.set_code(STOCKLOC_RC_READ_FAILED);
}

bool Statement::keep() {
  // Closed (no cursor, no read lock), its columns and parameters unbound (their buffers are
  // this object's), then given back; a step that fails drops it instead.
  const OdbcApi& api = odbc_api();
  for (const SQLUSMALLINT option :
       {static_cast<SQLUSMALLINT>(SQL_CLOSE), static_cast<SQLUSMALLINT>(SQL_UNBIND),
        static_cast<SQLUSMALLINT>(SQL_RESET_PARAMS)}) {
    int freed = odbc_call(api.free_stmt, handle_, option);
    ctx_.record(freed);
    if (freed != SQL_SUCCESS) {
      report_failure(ctx_, &handle_);
      return false;
    }
  }
  const StatementCacheApi& cache = statement_cache_api();
  return cache.give(*ctx_.params.conn_handle, sql_.c_str(), handle_) == 0;
}

void Statement::fail_read() {
  ctx_.fail_read();
  if (!failed_) code_at_failure_.set(ctx_.return_code.view());
  failed_ = true;
}

void Statement::check(int result, bool succeeded, bool is_read) {
  ctx_.record(result);
  if (succeeded) return;
  call_failed_ = true;
  report_failure(ctx_, &handle_);
  if (is_read) fail_read();
}

bool Statement::fetch() {
  // The buffers are reset before the fetch, the targets after it: a row's values overwrite
  // them wholly, so only the columns without a value (and a fetch without a row) take
  // their reset value, which is what a reset before the fetch would have left.
  for (Bound& b : columns()) {
    b.buffer[0] = '\0';
    b.indicator = kNotWritten;
    b.unreadable = false;
  }
  int result = odbc_call(odbc_api().fetch, handle_);
  ctx_.record(result);
  if (result != SQL_SUCCESS && result != SQL_NO_DATA) {
    report_failure(ctx_, &handle_);
    fail_read();
  }
  if (result != SQL_SUCCESS) {
    reset_targets();
    return false;
  }
  if (!deliver_row()) {
    // A value longer than its field: a cut value, as if the driver had cut it.
    ctx_.record(SQL_SUCCESS_WITH_INFO);
    report_failure(ctx_, &handle_);
    fail_read();
    reset_targets();
    return false;
  }
  return true;
}

Decimal Statement::number(const NumberText& column) {
  NumberText argument = column;  // NUMPARSE takes its arguments by address
  NumberValue value;
  if (!call_program(ctx_, numparse_entry(), argument.data(), value.data())) {
    fail_read();
    return Decimal{};
  }
  const Bound* b = nullptr;
  for (const Bound& candidate : columns())
    if (candidate.column.field == column.data()) b = &candidate;
  if (ctx_.call_status != 0 || (b && b->unreadable)) {
    if (b) report_unreadable(*b, "a number");
    fail_read();
    return Decimal{};
  }
  return value.value();
}

void Statement::report_unreadable(const Bound& b, const char* kind) {
  const std::size_t n = static_cast<std::size_t>(&b - columns_) + 1;
  const std::string_view name = select_item(sql_.str(), n);
  const std::string text =
      printable(std::string_view(b.buffer.data(), strnlen(b.buffer.data(), b.buffer.size())));
  std::fprintf(stderr, "stockloc: statement [22018] column %zu %.*s: \"%s\" is not %s\n", n,
               static_cast<int>(name.size()), name.data(), text.c_str(), kind);
}

void Statement::reset_target(Bound& b) {
  std::fill_n(b.column.field, b.column.width, reset_char(b.column.kind));
}

void Statement::reset_targets() {
  for (Bound& b : columns()) {
    reset_target(b);
    b.buffer[0] = '\0';
    b.indicator = kNotWritten;
    b.unreadable = false;
  }
}

bool Statement::deliver_row() {
  bool delivered = true;
  for (Bound& b : columns()) {
    // The reset value stands for a NULL, and for a column the driver wrote nothing into.
    if (b.indicator == SQL_NULL_DATA || !b.bound) {
      reset_target(b);
      continue;
    }
    if (b.indicator == kNotWritten) {
      report_unexpected("statement", "the driver delivered a row without a column's value");
      fail_read();
      reset_target(b);
      continue;
    }
    const Column& c = b.column;
    std::string_view v(b.buffer.data(), strnlen(b.buffer.data(), b.buffer.size()));
    switch (c.kind) {
      case Column::Kind::text:
        if (!fits(v, c.width)) delivered = false;
        field_rules::put_text(c.field, c.width, v);
        break;
      case Column::Kind::number:
        fit_number_text(v, c.decimals, TextRef<NumberText::width>(c.field));
        // A text that does not fit is judged here: its cut form might read as a number.
        b.unreadable = v.size() > c.width && !parse_number(v);
        break;
      case Column::Kind::count: {
        std::optional<Decimal> n = parse_number(v);
        if (!n) {
          report_unreadable(b, "a count");
          fail_read();
        }
        field_rules::write_digits(c.field, c.width, 0, false, n.value_or(Decimal{}));
        break;
      }
      case Column::Kind::date: {
        std::array<char, 8> digits{};
        std::string_view d = date_digits(v, digits);
        std::size_t k = std::min(d.size(), c.width);
        reset_target(b);
        std::copy_n(d.data(), k, c.field);
        if (d.size() > c.width) {
          report_unreadable(b, "a date");
          fail_read();
        }
        break;
      }
    }
  }
  return delivered;
}

}  // namespace stockloc
