#include "interposer/statement_recorder.h"

#include <cstring>
#include <utility>

#include "interposer/call_timer.h"

namespace stockloc::interposer {

namespace {

// SQL_NO_DATA is the normal end of a result set, so it does not make a statement failed.
bool answered(SQLRETURN r) { return SQL_SUCCEEDED(r) || r == SQL_NO_DATA; }

// O'Neil becomes 'O''Neil'.
std::string quoted(const std::string& v) {
  std::string out = "'";
  for (char c : v) {
    out += c;
    if (c == '\'') out += '\'';
  }
  return out + "'";
}

// The value of a character parameter as the driver reads it at execution.
std::optional<std::string> read_value(const char* value, SQLLEN buffer_length,
                                      const SQLLEN* length) {
  if (!value || (length && *length == SQL_NULL_DATA)) return std::nullopt;
  if (!length || *length == SQL_NTS) {
    // A positive buffer length bounds the search for the NUL: with 10, at most 10 bytes are read.
    // Zero or less sets no bound, so the value must then be terminated.
    const std::size_t room = buffer_length > 0 ? static_cast<std::size_t>(buffer_length) : SIZE_MAX;
    return std::string(value, strnlen(value, room));
  }
  // An explicit length is taken as it is, blanks and NULs included; other negative codes give an
  // empty string.
  return std::string(value, static_cast<std::size_t>(*length < 0 ? 0 : *length));
}

// A fetched character column: up to its NUL, within the buffer.
std::optional<std::string> read_column(const char* buffer, SQLLEN buffer_length,
                                       const SQLLEN* indicator) {
  // NULL comes from the indicator alone; a missing buffer gives an empty string.
  if (indicator && *indicator == SQL_NULL_DATA) return std::nullopt;
  if (!buffer || buffer_length <= 0) return std::string();
  return std::string(buffer, strnlen(buffer, static_cast<std::size_t>(buffer_length)));
}

}  // namespace

std::string RecordedStatement::with_markers(
    const std::function<std::string(std::size_t)>& marker) const {
  std::string out;
  std::size_t n = 0;
  bool in_literal = false;
  for (char c : text) {
    if (c == '\'') in_literal = !in_literal;
    if (c != '?' || in_literal)
      out += c;
    else
      out += marker(n++);
  }
  return out;
}

std::string RecordedStatement::value_literal(std::size_t n) const {
  return n < values.size() && values[n].value ? quoted(*values[n].value) : std::string("NULL");
}

std::string RecordedStatement::display() const {
  return with_markers([this](std::size_t n) { return value_literal(n); });
}

bool RecordedStatement::failed() const {
  for (const CallResult& c : calls)
    if (!answered(c.result)) return true;
  return false;
}

void StatementList::statement(const RecordedStatement& s) {
  std::lock_guard lock(mutex_);
  kept_.push_back(s);
}

std::vector<RecordedStatement> StatementList::take() {
  std::lock_guard lock(mutex_);
  return std::exchange(kept_, {});
}

std::size_t StatementList::size() const {
  std::lock_guard lock(mutex_);
  return kept_.size();
}

template <class Forward>
SQLRETURN StatementRecorder::timed(OdbcFunction f, SQLHSTMT handle, Forward forward) {
  const std::uint64_t start = monotonic_ns();
  const SQLRETURN r = forward();
  // add_call() locks mutex_ itself, so callers of timed() must not hold it. Locking only after the
  // call lets other threads work while the driver is busy.
  add_call(handle, {f, r, monotonic_ns() - start});
  return r;
}

void StatementRecorder::add_call(SQLHSTMT handle, const CallResult& call) {
  std::lock_guard lock(mutex_);
  // Creates the entry when the handle is unknown, so calls on the null handle are recorded too.
  RecordedStatement& s = open_[handle].record;
  s.calls.push_back(call);
  s.elapsed_ns += call.elapsed_ns;
}

// Call this without holding mutex_: a sink that makes ODBC calls of its own could come back into
// this recorder and deadlock.
void StatementRecorder::deliver(std::vector<RecordedStatement> done) {
  for (const RecordedStatement& s : done) sink_.statement(s);
}

void StatementRecorder::flush() {
  std::vector<RecordedStatement> done;
  {
    std::lock_guard lock(mutex_);
    for (auto& [handle, open] : open_)
      // A kept statement between two uses has nothing to show.
      if (!open.record.text.empty() || !open.record.calls.empty())
        done.push_back(std::move(open.record));
    open_.clear();
  }
  deliver(std::move(done));
}

SQLRETURN StatementRecorder::alloc_stmt(SQLHDBC connection, SQLHSTMT* statement) {
  // Timed by hand, because the handle to book the call under is known only once it returns.
  const std::uint64_t start = monotonic_ns();
  const SQLRETURN r = target().alloc_stmt(connection, statement);
  const CallResult call{OdbcFunction::alloc_stmt, r, monotonic_ns() - start};
  // Failed allocations share the null handle, so a second failure delivers the record of the
  // first.
  const SQLHSTMT handle = SQL_SUCCEEDED(r) && statement ? *statement : SQL_NULL_HSTMT;
  std::vector<RecordedStatement> done;
  {
    std::lock_guard lock(mutex_);
    // A statement still on this handle was never dropped: it is over now.
    if (auto it = open_.find(handle); it != open_.end()) {
      done.push_back(std::move(it->second.record));
      open_.erase(it);
    }
    RecordedStatement& s = open_[handle].record;
    s.calls.push_back(call);
    s.elapsed_ns = call.elapsed_ns;
  }
  deliver(std::move(done));
  return r;
}

SQLRETURN StatementRecorder::set_stmt_option(SQLHSTMT statement, SQLUSMALLINT option,
                                             SQLULEN value) {
  return timed(OdbcFunction::set_stmt_option, statement,
               [&] { return target().set_stmt_option(statement, option, value); });
}

SQLRETURN StatementRecorder::bind_parameter(SQLHSTMT statement, SQLUSMALLINT number,
                                            SQLSMALLINT io_type, SQLSMALLINT c_type,
                                            SQLSMALLINT sql_type, SQLULEN column_size,
                                            SQLSMALLINT decimal_digits, SQLPOINTER value,
                                            SQLLEN buffer_length, SQLLEN* length) {
  const SQLRETURN r = timed(OdbcFunction::bind_parameter, statement, [&] {
    return target().bind_parameter(statement, number, io_type, c_type, sql_type, column_size,
                                   decimal_digits, value, buffer_length, length);
  });
  // A failed bind keeps the earlier binding. Only pointers are stored, since the program may fill
  // the buffer after binding; buffer and length must stay valid until execution.
  if (SQL_SUCCEEDED(r)) {
    std::lock_guard lock(mutex_);
    open_[statement].parameters[number] = {static_cast<const char*>(value), buffer_length, length,
                                           column_size};
  }
  return r;
}

void StatementRecorder::begin_execution(Open& open, std::string text,
                                        std::vector<RecordedStatement>& done) {
  if (!open.record.text.empty()) {
    // Executed again: the first execution is over.
    done.push_back(std::exchange(open.record, {}));
  }
  RecordedStatement& s = open.record;
  s.text = std::move(text);
  s.values.clear();
  for (const auto& [number, p] : open.parameters) {
    if (number == 0) continue;
    if (s.values.size() < number) s.values.resize(number);
    s.values[number - 1] = {read_value(p.value, p.buffer_length, p.length), p.column_size};
  }
}

namespace {

std::string text_of(SQLCHAR* text, SQLINTEGER text_length) {
  const char* chars = reinterpret_cast<const char*>(text);
  if (!chars) return {};
  return text_length == SQL_NTS
             ? std::string(chars)
             : std::string(chars, static_cast<std::size_t>(text_length < 0 ? 0 : text_length));
}

}  // namespace

SQLRETURN StatementRecorder::prepare(SQLHSTMT statement, SQLCHAR* text, SQLINTEGER text_length) {
  {
    std::lock_guard lock(mutex_);
    open_[statement].prepared = text_of(text, text_length);
  }
  return timed(OdbcFunction::prepare, statement,
               [&] { return target().prepare(statement, text, text_length); });
}

SQLRETURN StatementRecorder::exec_direct(SQLHSTMT statement, SQLCHAR* text,
                                         SQLINTEGER text_length) {
  std::vector<RecordedStatement> done;
  {
    std::lock_guard lock(mutex_);
    begin_execution(open_[statement], text_of(text, text_length), done);
  }
  deliver(std::move(done));
  return timed(OdbcFunction::exec_direct, statement,
               [&] { return target().exec_direct(statement, text, text_length); });
}

SQLRETURN StatementRecorder::execute(SQLHSTMT statement) {
  std::vector<RecordedStatement> done;
  {
    std::lock_guard lock(mutex_);
    Open& open = open_[statement];
    // Prepared before this recorder saw it: the driver manager layer knows its text.
    if (open.prepared.empty()) open.prepared = prepared_text(statement);
    begin_execution(open, open.prepared, done);
  }
  deliver(std::move(done));
  return timed(OdbcFunction::execute, statement, [&] { return target().execute(statement); });
}

SQLRETURN StatementRecorder::bind_col(SQLHSTMT statement, SQLUSMALLINT number, SQLSMALLINT c_type,
                                      SQLPOINTER buffer, SQLLEN buffer_length, SQLLEN* indicator) {
  const SQLRETURN r = timed(OdbcFunction::bind_col, statement, [&] {
    return target().bind_col(statement, number, c_type, buffer, buffer_length, indicator);
  });
  if (SQL_SUCCEEDED(r)) {
    std::lock_guard lock(mutex_);
    open_[statement].columns[number] = {static_cast<const char*>(buffer), buffer_length, indicator};
  }
  return r;
}

SQLRETURN StatementRecorder::fetch(SQLHSTMT statement) {
  const SQLRETURN r =
      timed(OdbcFunction::fetch, statement, [&] { return target().fetch(statement); });
  // The row is copied now because the next fetch overwrites the same buffers. SQL_NO_DATA adds no
  // row.
  if (SQL_SUCCEEDED(r)) {
    std::lock_guard lock(mutex_);
    Open& open = open_[statement];
    FetchedRow row;
    // The map yields ascending column numbers, and unbound columns take no place: with 1 and 3
    // bound, column 3 is the second entry.
    for (const auto& [number, c] : open.columns)
      row.push_back(read_column(c.buffer, c.buffer_length, c.indicator));
    open.record.rows.push_back(std::move(row));
  }
  return r;
}

SQLRETURN StatementRecorder::free_stmt(SQLHSTMT statement, SQLUSMALLINT option) {
  const SQLRETURN r = timed(OdbcFunction::free_stmt, statement,
                            [&] { return target().free_stmt(statement, option); });
  std::vector<RecordedStatement> done;
  {
    std::lock_guard lock(mutex_);
    auto it = open_.find(statement);
    if (it == open_.end()) return r;
    Open& open = it->second;
    if (option == SQL_UNBIND) open.columns.clear();
    if (option == SQL_RESET_PARAMS) {
      // The last step of a use of a prepared statement that is kept: that use is over.
      open.parameters.clear();
      if (!open.record.text.empty()) done.push_back(std::exchange(open.record, {}));
    }
    if (option == SQL_DROP) {
      // A kept statement dropped after its last use (its cache ended) has nothing to show.
      if (!open.record.text.empty() || open.prepared.empty())
        done.push_back(std::move(open.record));
      open_.erase(it);
    }
  }
  deliver(std::move(done));
  return r;
}

}  // namespace stockloc::interposer
