// Records every statement that passes through it and hands each, once it is dropped, to a
// sink: the text as executed, the values bound to it, every call made on it with its ODBC
// result and the time it took below this layer, and the rows it fetched. For statement
// traces (the host's --trace), plan checks and tests.
//
//   class Trace : public interposer::StatementSink {
//     void statement(const interposer::RecordedStatement& s) override {
//       std::fprintf(out, "%s  [%.3f ms]\n", s.display().c_str(), s.elapsed_ns / 1e6);
//     }
//   };
//   Trace trace;
//   interposer::StatementRecorder recorder(interposer::driver_manager(), trace);
//   interposer::ScopedLayer installed(recorder);
//
// A statement runs from SQLAllocStmt to SQLFreeStmt(SQL_DROP) on one handle; a failed
// allocation starts one on the null handle, which the calls on the null handle join. A handle
// executed a second time before its drop hands the first execution over and starts another.
// Statements never dropped reach the sink through flush(). The sink is called on the thread
// that drops the statement, outside the recorder's lock, one statement per call; keep it
// quick (it runs inside the component's call). Safe when several threads call at once.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "interposer/odbc_layer.h"

namespace stockloc::interposer {

// A value as the driver read it when the statement executed.
struct BoundValue {
  std::optional<std::string> value;  // none: NULL
  SQLULEN column_size = 0;
};

// One call made on the statement.
struct CallResult {
  OdbcFunction function;
  SQLRETURN result;
  std::uint64_t elapsed_ns;  // below this layer
};

using FetchedRow = std::vector<std::optional<std::string>>;  // bound columns in order; none: NULL

struct RecordedStatement {
  std::string text;                // as given to SQLExecDirect (empty: never executed)
  std::vector<BoundValue> values;  // parameter 1 first; a number never bound holds NULL
  std::vector<CallResult> calls;   // in order, from the allocation to the drop
  std::vector<FetchedRow> rows;    // every row a fetch delivered (SQL_SUCCESS or with info)
  std::uint64_t elapsed_ns = 0;    // the calls' times summed

  // The text with each ? marker (outside quoted literals) replaced by its bound value in
  // single quotes, quotes inside it doubled, or NULL: "... WHERE K = 'PECA-A    '".
  std::string display() const;
  // The text with each ? marker outside quoted literals replaced by marker(n), n from 0.
  std::string with_markers(const std::function<std::string(std::size_t n)>& marker) const;
  // Bound value n as display() writes it: in single quotes, quotes inside it doubled, or NULL.
  std::string value_literal(std::size_t n) const;
  // True when a call answered neither SQL_SUCCESS, SQL_SUCCESS_WITH_INFO nor SQL_NO_DATA.
  bool failed() const;
};

class StatementSink {
 public:
  virtual ~StatementSink() = default;
  virtual void statement(const RecordedStatement& s) = 0;
};

// A sink that keeps every statement, for tests and checks.
class StatementList final : public StatementSink {
 public:
  void statement(const RecordedStatement& s) override;
  std::vector<RecordedStatement> take();  // what was kept, emptied
  std::size_t size() const;

 private:
  mutable std::mutex mutex_;
  std::vector<RecordedStatement> kept_;
};

class StatementRecorder final : public LayerWrapper {
 public:
  StatementRecorder(OdbcLayer& target, StatementSink& sink) : LayerWrapper(target), sink_(sink) {}

  // Hands every statement not yet dropped to the sink and forgets it.
  void flush();

  SQLRETURN alloc_stmt(SQLHDBC connection, SQLHSTMT* statement) override;
  SQLRETURN set_stmt_option(SQLHSTMT statement, SQLUSMALLINT option, SQLULEN value) override;
  SQLRETURN bind_parameter(SQLHSTMT statement, SQLUSMALLINT number, SQLSMALLINT io_type,
                           SQLSMALLINT c_type, SQLSMALLINT sql_type, SQLULEN column_size,
                           SQLSMALLINT decimal_digits, SQLPOINTER value, SQLLEN buffer_length,
                           SQLLEN* length) override;
  SQLRETURN prepare(SQLHSTMT statement, SQLCHAR* text, SQLINTEGER text_length) override;
  SQLRETURN exec_direct(SQLHSTMT statement, SQLCHAR* text, SQLINTEGER text_length) override;
  SQLRETURN execute(SQLHSTMT statement) override;
  SQLRETURN bind_col(SQLHSTMT statement, SQLUSMALLINT number, SQLSMALLINT c_type, SQLPOINTER buffer,
                     SQLLEN buffer_length, SQLLEN* indicator) override;
  SQLRETURN fetch(SQLHSTMT statement) override;
  SQLRETURN free_stmt(SQLHSTMT statement, SQLUSMALLINT option) override;

 private:
  struct Parameter {
    const char* value;
    SQLLEN buffer_length;
    SQLLEN* length;
    SQLULEN column_size;
  };
  struct Column {
    const char* buffer;
    SQLLEN buffer_length;
    SQLLEN* indicator;
  };
  struct Open {
    RecordedStatement record;
    std::string prepared;  // the text SQLPrepare gave the handle, executed by SQLExecute
    std::map<SQLUSMALLINT, Parameter> parameters;
    std::map<SQLUSMALLINT, Column> columns;
  };

  // Runs the call below, timed, and adds its result to the statement of `handle`.
  template <class Forward>
  SQLRETURN timed(OdbcFunction f, SQLHSTMT handle, Forward forward);
  void add_call(SQLHSTMT handle, const CallResult& call);
  void deliver(std::vector<RecordedStatement> done);
  // Starts the record of an execution of `text` on `open` (the one before it is over, into
  // `done`), with the values bound now.
  static void begin_execution(Open& open, std::string text, std::vector<RecordedStatement>& done);

  StatementSink& sink_;
  std::mutex mutex_;
  std::map<SQLHSTMT, Open> open_;
};

}  // namespace stockloc::interposer
