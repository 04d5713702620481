/*
 * Answers the process's ODBC calls from memory, with rows that a test's function computes from
 * each statement's text and bound values. A call enters at the event log, passes the fault
 * injector and, unless a failure is injected there, reaches the driver. One static object holds
 * the three layers and installs the log as the entry point before main(). The free functions at
 * the end act on that same object, so its rows, failures and events are shared by all tests of the
 * process and have to be reset between them.
 */
#include "tests/faults/fake_odbc/fake_odbc.h"

#include <sqlext.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <utility>

#include "interposer/fault_injector.h"
#include "interposer/odbc_layer.h"

namespace stockloc::fake {

namespace {

// Just the addresses of these count: they give two distinct handles that are not null. Their
// values are never read.
int env_token, conn_token;

// The driver: statements that answer the responder's rows.
class FakeDriver final : public interposer::OdbcLayer {
 public:
  FakeDriver() = default;
  // The destructor deletes the statements in open_, so a copy would delete them a second time.
  FakeDriver(const FakeDriver&) = delete;
  FakeDriver& operator=(const FakeDriver&) = delete;
  ~FakeDriver() override { forget(); }

  Responder responder;
  std::vector<Executed> executed;

  int open_statements() const { return static_cast<int>(open_.size()); }
  // Also deletes statements that a caller still holds. Their handles leave open_ with them, which
  // is what makes a later call on one answer SQL_INVALID_HANDLE.
  void forget() {
    for (Statement* st : open_) delete st;
    open_.clear();
    executed.clear();
  }

  SQLRETURN alloc_stmt(SQLHDBC connection, SQLHSTMT* out) override {
    if (connection != conn_handle()) return SQL_INVALID_HANDLE;
    auto* st = new Statement;
    open_.insert(st);
    *out = st;
    return SQL_SUCCESS;
  }

  SQLRETURN set_stmt_option(SQLHSTMT h, SQLUSMALLINT, SQLULEN) override {
    return statement(h) ? SQL_SUCCESS : SQL_INVALID_HANDLE;
  }

  SQLRETURN bind_parameter(SQLHSTMT h, SQLUSMALLINT number, SQLSMALLINT, SQLSMALLINT, SQLSMALLINT,
                           SQLULEN column_size, SQLSMALLINT, SQLPOINTER value, SQLLEN,
                           SQLLEN* length) override {
    Statement* st = statement(h);
    if (!st) return SQL_INVALID_HANDLE;
    // Keeps the pointers and not the bytes: run() reads them at execution, so the value and its
    // length must still be alive then. Binding the same number again replaces the entry.
    st->parameters[number] = {static_cast<const char*>(value), length, column_size};
    return SQL_SUCCESS;
  }

  SQLRETURN prepare(SQLHSTMT h, SQLCHAR* text, SQLINTEGER) override {
    Statement* st = statement(h);
    if (!st) return SQL_INVALID_HANDLE;
    st->prepared = reinterpret_cast<const char*>(text);
    return SQL_SUCCESS;
  }

  SQLRETURN exec_direct(SQLHSTMT h, SQLCHAR* text, SQLINTEGER) override {
    Statement* st = statement(h);
    if (!st) return SQL_INVALID_HANDLE;
    run(*st, reinterpret_cast<const char*>(text));
    return SQL_SUCCESS;
  }

  SQLRETURN execute(SQLHSTMT h) override {
    Statement* st = statement(h);
    if (!st) return SQL_INVALID_HANDLE;
    // A statement that has been executed needs SQL_CLOSE before it can be executed again.
    // exec_direct() has no such check.
    if (!st->prepared || st->executed) return SQL_ERROR;  // function sequence error
    run(*st, *st->prepared);
    return SQL_SUCCESS;
  }

  SQLRETURN bind_col(SQLHSTMT h, SQLUSMALLINT number, SQLSMALLINT, SQLPOINTER buffer, SQLLEN length,
                     SQLLEN* indicator) override {
    Statement* st = statement(h);
    if (!st) return SQL_INVALID_HANDLE;
    st->columns[number] = {static_cast<char*>(buffer), length, indicator};
    return SQL_SUCCESS;
  }

  SQLRETURN fetch(SQLHSTMT h) override {
    Statement* st = statement(h);
    if (!st || !st->executed) return st ? SQL_ERROR : SQL_INVALID_HANDLE;
    if (st->next >= st->rows.size()) return SQL_NO_DATA;
    const Row& row = st->rows[st->next++];
    SQLRETURN result = SQL_SUCCESS;
    for (auto& [number, b] : st->columns) {
      // A bound column that the row does not have is passed over, leaving its buffer and indicator
      // as they were.
      if (number < 1 || static_cast<std::size_t>(number) > row.size()) continue;
      const std::optional<std::string>& v = row[static_cast<std::size_t>(number - 1)];
      if (!v) {
        *b.indicator = SQL_NULL_DATA;
        continue;
      }
      // One byte is kept for the terminator, so length must be at least 1. With length 64 a value
      // of 70 bytes is cut to 63, the indicator still says 70, and the fetch answers
      // SQL_SUCCESS_WITH_INFO.
      std::size_t room = static_cast<std::size_t>(b.length) - 1;
      std::size_t k = std::min(room, v->size());
      std::memcpy(b.buffer, v->data(), k);
      b.buffer[k] = '\0';
      *b.indicator = static_cast<SQLLEN>(v->size());
      if (v->size() > room) result = SQL_SUCCESS_WITH_INFO;
    }
    return result;
  }

  SQLRETURN free_stmt(SQLHSTMT h, SQLUSMALLINT option) override {
    Statement* st = statement(h);
    if (!st) return SQL_INVALID_HANDLE;
    switch (option) {
      case SQL_DROP:
        open_.erase(st);
        delete st;
        break;
      // Drops the result but keeps the prepared text and the bindings, so that a cached statement
      // can be executed again.
      case SQL_CLOSE:
        st->rows.clear();
        st->next = 0;
        st->executed = false;
        break;
      case SQL_UNBIND:
        st->columns.clear();
        break;
      case SQL_RESET_PARAMS:
        st->parameters.clear();
        break;
      default:
        break;
    }
    return SQL_SUCCESS;
  }

  // The connection's query timeout, the only attribute the components read: none.
  SQLRETURN get_connect_attr(SQLHDBC connection, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER,
                             SQLINTEGER*) override {
    if (connection != conn_handle()) return SQL_INVALID_HANDLE;
    if (attribute != SQL_ATTR_QUERY_TIMEOUT || !value) return SQL_ERROR;
    *static_cast<SQLULEN*>(value) = 0;
    return SQL_SUCCESS;
  }

 private:
  struct Binding {
    char* buffer = nullptr;
    SQLLEN length = 0;
    SQLLEN* indicator = nullptr;
  };
  struct Parameter {
    const char* value = nullptr;
    SQLLEN* length = nullptr;
    SQLULEN column_size = 0;
  };
  struct Statement {
    std::optional<std::string> prepared;  // the text of SQLPrepare
    std::map<int, Binding> columns;
    std::map<int, Parameter> parameters;
    std::vector<Row> rows;
    std::size_t next = 0;
    bool executed = false;
  };

  // Executes `text` with the bound parameters: the responder's rows.
  void run(Statement& st, const std::string& text) {
    Executed e;
    e.text = text;
    // The map yields the parameters by number, whatever order they were bound in. Each length is
    // used as a byte count, so it must not be negative.
    for (auto& [number, p] : st.parameters) {
      e.values.emplace_back(p.value, static_cast<std::size_t>(*p.length));
      e.column_sizes.push_back(static_cast<long>(p.column_size));
    }
    executed.push_back(e);
    if (responder) st.rows = responder(e);
    st.next = 0;
    st.executed = true;
  }

  // Looks the pointer up before anything dereferences it, so a null, dropped or foreign handle
  // gives null.
  Statement* statement(SQLHSTMT h) const {
    auto* st = static_cast<Statement*>(h);
    return open_.count(st) ? st : nullptr;
  }

  std::set<Statement*> open_;  // owned: allocated and not (successfully) dropped
};

// The order of the members matters: each layer refers to the one above it here, so the driver is
// built first and destroyed last.
struct Stack {
  FakeDriver driver;
  interposer::FaultInjector faults{driver};
  EventLog log{faults};

  Stack() { interposer::install(&log); }
  ~Stack() { interposer::install(nullptr); }
};

Stack& stack() {
  static Stack s;
  return s;
}

// Installed before main(): every call of the process reaches the fake.
[[maybe_unused]] const bool g_installed = (stack(), true);

}  // namespace

void reset() {
  Stack& s = stack();
  s.driver.forget();
  s.driver.responder = nullptr;
  s.faults.reset();
  s.log.events.clear();
  clear_reports();
}

void restart() {
  // The responder stays too, so a cached statement that is executed again still gets its rows.
  Stack& s = stack();
  s.driver.executed.clear();
  s.faults.reset();
  s.log.events.clear();
  clear_reports();
}

void respond(Responder r) { stack().driver.responder = std::move(r); }

void fail(Call c, int occurrence, SQLRETURN result) {
  // The third value tells whether the calls after the matching one fail as well.
  stack().faults.add({c, static_cast<std::uint64_t>(occurrence), false, result});
}

void fail_call_number(int n, SQLRETURN result) {
  stack().faults.add({std::nullopt, static_cast<std::uint64_t>(n), false, result});
}

void fail_from_call_number(int n, SQLRETURN result) {
  stack().faults.add({std::nullopt, static_cast<std::uint64_t>(n), true, result});
}

const std::vector<Event>& events() { return stack().log.events; }
const std::vector<Executed>& executed() { return stack().driver.executed; }
int calls(Call c) {
  // The log lies above the injector, so calls that were made to fail are counted too.
  return static_cast<int>(
      std::count_if(events().begin(), events().end(), [c](const Event& e) { return e.call == c; }));
}
int total_calls() { return static_cast<int>(events().size()); }
int open_statements() { return stack().driver.open_statements(); }
SQLHENV env_handle() { return &env_token; }
SQLHDBC conn_handle() { return &conn_token; }

}  // namespace stockloc::fake

// The diagnostic of every failed call, for SQLNOTE.
extern "C" __attribute__((visibility("default"))) SQLRETURN SQLGetDiagRec(
    SQLSMALLINT, SQLHANDLE, SQLSMALLINT record, SQLCHAR* sqlstate, SQLINTEGER* native,
    SQLCHAR* message, SQLSMALLINT length, SQLSMALLINT* text_length) {
  if (record > 1) return SQL_NO_DATA;
  std::strcpy(reinterpret_cast<char*>(sqlstate), "HY000");
  *native = 0;
  const char* text = "injected failure";
  // The text has 16 characters, so the buffer needs at least 17 bytes to end in a terminator.
  std::strncpy(reinterpret_cast<char*>(message), text, static_cast<std::size_t>(length));
  *text_length = static_cast<SQLSMALLINT>(std::strlen(text));
  return SQL_SUCCESS;
}
