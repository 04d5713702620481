/*
 * Records the ODBC statements of real calls, replays them in several ways and times all of these
 * in turn, reporting the median of each. The replays share the binding helpers and differ in how
 * long a statement handle lives: for one statement, or for as long as a map keyed by statement
 * text keeps it. measure_floor drives it all: it records every key first, runs the replays once
 * untimed, then times them. Bound buffers and recorded values are handed to the driver by address,
 * so both must outlive the execution and fetches that use them.
 */
#include "bench/harness/floor.h"

#include <sqlext.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <functional>
#include <stdexcept>

#include "bench/harness/report.h"
#include "bench/odbc/odbc_layers.h"

namespace stockloc::bench {

namespace {

using interposer::monotonic_ns;

// A replay that binds a 17th column throws. A value too long for its buffer, terminator included,
// is cut and reported as SQL_SUCCESS_WITH_INFO, which must() accepts.
constexpr std::size_t kColumns = 16;
constexpr SQLLEN kColumnBuffer = 256;

// Column targets and parameter lengths of one statement.
struct Buffers {
  std::array<std::array<char, kColumnBuffer>, kColumns> columns{};
  std::array<SQLLEN, kColumns> indicators{};
  std::vector<SQLLEN> lengths;
};

void must(SQLRETURN r, const char* what) {
  // SQL_NO_DATA is no failure here: the recorded fetches may include the one that found the end of
  // the rows.
  if (r != SQL_SUCCESS && r != SQL_SUCCESS_WITH_INFO && r != SQL_NO_DATA)
    throw std::runtime_error(std::string("replay: ") + what + " failed");
}

void bind_values(SQLHSTMT h, const interposer::RecordedStatement& s, Buffers& b) {
  // Sized before the loop because each binding keeps the address of its element; growing the
  // vector between bindings would leave the earlier ones pointing to freed memory.
  b.lengths.resize(s.values.size());
  for (std::size_t i = 0; i < s.values.size(); ++i) {
    const auto& v = s.values[i];
    // NULL is sent as SQL_NULL_DATA with no data pointer, an empty string as length 0 with one.
    // The data stays in the recording and is read at execution, so `s` must live until then.
    b.lengths[i] = v.value ? static_cast<SQLLEN>(v.value->size()) : SQL_NULL_DATA;
    must(
        SQLBindParameter(h, static_cast<SQLUSMALLINT>(i + 1), SQL_PARAM_INPUT, SQL_C_CHAR, SQL_CHAR,
                         v.column_size, 0, v.value ? const_cast<char*>(v.value->data()) : nullptr,
                         b.lengths[i], &b.lengths[i]),
        "SQLBindParameter");
  }
}

void bind_column(SQLHSTMT h, std::size_t number, Buffers& b) {
  // ODBC numbers result columns from 1, hence the shift by one in the array index; the test must
  // come before that index is formed.
  if (number == 0 || number > kColumns) throw std::runtime_error("replay: too many columns");
  must(SQLBindCol(h, static_cast<SQLUSMALLINT>(number), SQL_C_CHAR, b.columns[number - 1].data(),
                  kColumnBuffer, &b.indicators[number - 1]),
       "SQLBindCol");
}

// Takes its argument by value because nth_element reorders it. An even count gives the upper of
// the two middle values: for 4, 1, 3, 2 it is 3. No samples give 0.
double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
  return v[v.size() / 2];
}

// The statement option `n` (0-based) of `s` as the protocol sets it: the static cursor first
// when the statement has two (db_kind "SQLSERVER"), then no row limit (SQL_MAX_ROWS 0).
void set_option(SQLHSTMT h, const interposer::RecordedStatement& s, std::size_t n) {
  std::size_t options = 0;
  for (const interposer::CallResult& call : s.calls)
    options += call.function == OdbcFunction::set_stmt_option ? 1 : 0;
  if (options == 2 && n == 0)
    must(SQLSetStmtOption(h, SQL_CURSOR_TYPE, SQL_CURSOR_STATIC), "SQLSetStmtOption");
  else
    must(SQLSetStmtOption(h, SQL_MAX_ROWS, 0), "SQLSetStmtOption");
}

}  // namespace

// The handles belong to the connection, so this object must be destroyed before the connection
// closes; declare it after the connection.
PreparedStatements::~PreparedStatements() {
  for (auto& [text, h] : prepared_) SQLFreeHandle(SQL_HANDLE_STMT, h);
}

SQLHSTMT PreparedStatements::get(const interposer::RecordedStatement& s) {
  // The text alone is the key: a later statement with the same text gets the handle with the
  // options of the first use, whatever its own recording shows.
  auto found = prepared_.find(s.text);
  if (found != prepared_.end()) return found->second;
  SQLHSTMT h = SQL_NULL_HSTMT;
  must(SQLAllocHandle(SQL_HANDLE_STMT, dbc_, &h), "SQLAllocHandle");
  std::size_t option = 0;
  for (const interposer::CallResult& call : s.calls)
    if (call.function == OdbcFunction::set_stmt_option) set_option(h, s, option++);
  must(SQLPrepare(h, reinterpret_cast<SQLCHAR*>(const_cast<char*>(s.text.c_str())), SQL_NTS),
       "SQLPrepare");
  prepared_.emplace(s.text, h);
  return h;
}

CachedStatements::~CachedStatements() {
  for (auto& [text, h] : kept_) SQLFreeStmt(h, SQL_DROP);
}

SQLHSTMT CachedStatements::take(const interposer::RecordedStatement& s) {
  auto found = kept_.find(s.text);
  if (found != kept_.end()) {
    // A kept handle has a timeout of its own and would not follow a change on the connection. If
    // the connection's value cannot be read, the handle keeps the one it has.
    SQLULEN timeout = 0;
    if (SQLGetConnectAttr(dbc_, SQL_ATTR_QUERY_TIMEOUT, &timeout, 0, nullptr) == SQL_SUCCESS)
      must(SQLSetStmtOption(found->second, SQL_QUERY_TIMEOUT, timeout), "SQLSetStmtOption");
    return found->second;
  }
  SQLHSTMT h = SQL_NULL_HSTMT;
  must(SQLAllocStmt(dbc_, &h), "SQLAllocStmt");
  // The options of a first use, as recorded before its SQLPrepare; a record of a later use
  // shows none, and the protocol then set no row limit alone (the static cursor is for
  // db_kind SQLSERVER, which the benchmark does not run).
  std::size_t options = 0;
  // Options set after SQLPrepare do not count: option, option, prepare gives 2, while option,
  // prepare, option gives 1.
  for (const interposer::CallResult& call : s.calls) {
    if (call.function == OdbcFunction::prepare) break;
    options += call.function == OdbcFunction::set_stmt_option ? 1 : 0;
  }
  // Without a recorded SQLPrepare the loop above runs to the end and may count options of a later
  // use, so the count is trusted only together with this flag.
  const bool first_use = std::any_of(s.calls.begin(), s.calls.end(), [](const auto& call) {
    return call.function == OdbcFunction::prepare;
  });
  if (first_use && options == 2)
    must(SQLSetStmtOption(h, SQL_CURSOR_TYPE, SQL_CURSOR_STATIC), "SQLSetStmtOption");
  must(SQLSetStmtOption(h, SQL_MAX_ROWS, 0), "SQLSetStmtOption");
  must(SQLPrepare(h, reinterpret_cast<SQLCHAR*>(const_cast<char*>(s.text.c_str())), SQL_NTS),
       "SQLPrepare");
  kept_.emplace(s.text, h);
  return h;
}

void replay(SQLHDBC dbc, const std::vector<interposer::RecordedStatement>& statements) {
  // One set of buffers serves all the statements, since each handle is dropped before the next
  // statement binds.
  Buffers b;
  for (const interposer::RecordedStatement& s : statements) {
    SQLHSTMT h = SQL_NULL_HSTMT;
    std::size_t column = 0, option = 0;
    bool bound = false;
    for (const interposer::CallResult& call : s.calls) {
      switch (call.function) {
        case OdbcFunction::alloc_stmt:
          must(SQLAllocStmt(dbc, &h), "SQLAllocStmt");
          break;
        case OdbcFunction::set_stmt_option:
          set_option(h, s, option++);
          break;
        case OdbcFunction::bind_parameter:
          // With three values and three recorded bindings, the first binding makes all three
          // SQLBindParameter calls and the other two make none, so the total matches the
          // recording.
          if (!bound) bind_values(h, s, b);  // every value at the first binding
          bound = true;
          break;
        case OdbcFunction::exec_direct:
          must(SQLExecDirect(h, reinterpret_cast<SQLCHAR*>(const_cast<char*>(s.text.c_str())),
                             SQL_NTS),
               "SQLExecDirect");
          break;
        case OdbcFunction::bind_col:
          // The column number is the position among the recorded SQLBindCol calls, so columns
          // count as bound in order from 1.
          bind_column(h, ++column, b);
          break;
        case OdbcFunction::fetch:
          must(SQLFetch(h), "SQLFetch");
          break;
        case OdbcFunction::free_stmt:
          SQLFreeStmt(h, SQL_DROP);
          h = SQL_NULL_HSTMT;
          break;
        // Other functions are skipped, SQLPrepare and SQLExecute among them, so this replay suits
        // recordings of calls that use SQLExecDirect.
        default:
          break;
      }
    }
    // Drops a statement whose recording ends without SQLFreeStmt; the handle reset above keeps one
    // already freed from being dropped twice.
    if (h != SQL_NULL_HSTMT) SQLFreeStmt(h, SQL_DROP);
  }
}

namespace {

// One use of a prepared statement as the recording made it: its values bound, executed, its
// columns bound and its rows fetched as often as they were.
void execute_recorded(SQLHSTMT h, const interposer::RecordedStatement& s, Buffers& b) {
  // Rebinding on every use is required: a kept handle may still refer to the values and buffers of
  // its previous use.
  bind_values(h, s, b);
  must(SQLExecute(h), "SQLExecute");
  std::size_t column = 0;
  // Only column bindings and fetches are taken from the recording, so it works for statements
  // recorded through SQLExecDirect as well as through SQLExecute.
  for (const interposer::CallResult& call : s.calls) {
    if (call.function == OdbcFunction::bind_col) bind_column(h, ++column, b);
    if (call.function == OdbcFunction::fetch) must(SQLFetch(h), "SQLFetch");
  }
}

}  // namespace

void replay_prepared(PreparedStatements& prepared,
                     const std::vector<interposer::RecordedStatement>& statements) {
  Buffers b;
  for (const interposer::RecordedStatement& s : statements) {
    if (s.text.empty()) continue;
    SQLHSTMT h = prepared.get(s);
    execute_recorded(h, s, b);
    // Closes the cursor, without which the handle could not be executed again; the bindings stay
    // until the next use replaces them.
    must(SQLFreeStmt(h, SQL_CLOSE), "SQLFreeStmt");
  }
}

void replay_cached(CachedStatements& cached,
                   const std::vector<interposer::RecordedStatement>& statements) {
  Buffers b;
  for (const interposer::RecordedStatement& s : statements) {
    if (s.text.empty()) continue;
    SQLHSTMT h = cached.take(s);
    execute_recorded(h, s, b);
    // Unbinding and resetting also remove the handle's pointers to `b` and to the recorded values
    // before they go away.
    for (const int option : {SQL_CLOSE, SQL_UNBIND, SQL_RESET_PARAMS})
      must(SQLFreeStmt(h, static_cast<SQLUSMALLINT>(option)), "SQLFreeStmt");
  }
}

namespace {

std::vector<interposer::RecordedStatement> recorded_call(const Case& c, std::size_t n) {
  // Discards whatever was recorded earlier, so that the result holds this call's statements alone.
  take_recorded_statements();
  set_odbc_recording(true);
  c.run(n);
  set_odbc_recording(false);
  return take_recorded_statements();
}

// The pointers refer into `statements`, which must outlive the result and stay unchanged
// meanwhile.
std::vector<const interposer::RecordedStatement*> executed(
    const std::vector<interposer::RecordedStatement>& statements) {
  std::vector<const interposer::RecordedStatement*> out;
  for (const interposer::RecordedStatement& s : statements)
    if (!s.text.empty()) out.push_back(&s);
  return out;
}

// Both paths send the same statements with the same values and read the same rows.
void check_same_statements(const Case& c,
                           const std::vector<interposer::RecordedStatement>& on_fresh,
                           const std::vector<interposer::RecordedStatement>& on_cached) {
  // The sizes are compared first, and `same` in the loop conditions stops at the first difference,
  // so no index runs past the shorter list. The ODBC functions used are not compared, as the two
  // paths differ there.
  const auto fresh = executed(on_fresh), cached = executed(on_cached);
  bool same = fresh.size() == cached.size();
  for (std::size_t i = 0; same && i < fresh.size(); ++i) {
    same = fresh[i]->text == cached[i]->text && fresh[i]->rows == cached[i]->rows &&
           fresh[i]->values.size() == cached[i]->values.size();
    for (std::size_t v = 0; same && v < fresh[i]->values.size(); ++v)
      same = fresh[i]->values[v].value == cached[i]->values[v].value;
  }
  if (!same)
    throw std::runtime_error(c.entry + " " + c.function +
                             " sent other statements on the cached path than on the fresh one");
}

}  // namespace

// `distinct` must be at least 1: the key is taken modulo it and the statement count is divided by
// it.
FloorFigures measure_floor(const Case& c, SQLHDBC dbc, PreparedStatements& prepared,
                           const CachedPath* cached, EngineLimit* limit, double seconds,
                           std::size_t min_calls, std::size_t distinct) {
  std::vector<std::vector<interposer::RecordedStatement>> recorded(distinct), recorded_cached;
  double statements = 0;
  for (std::size_t n = 0; n < distinct; ++n) {
    recorded[n] = recorded_call(c, n);
    statements += static_cast<double>(executed(recorded[n]).size());
    if (!cached) continue;
    recorded_cached.push_back(recorded_call(cached->call, n));
    check_same_statements(c, recorded[n], recorded_cached.back());
  }
  for (std::size_t n = 0; n < distinct; ++n) {  // warm: every statement prepared once
    replay(dbc, recorded[n]);
    replay_prepared(prepared, recorded[n]);
    if (cached) replay_cached(cached->replay, recorded_cached[n]);
  }
  if (limit) limit->load(recorded);  // runs each call once, its rows compared
  // What is timed, by the key's number: the call and its replays, then the cached path's call
  // and replay, then the engine limit.
  struct Timed {
    std::function<void(std::size_t)> run;
    std::vector<double> us;
  };
  std::vector<Timed> measured;
  // The key number is ignored because prepare(n) has already set the call up, outside the timed
  // part.
  measured.push_back({[&](std::size_t) { c.call(); }, {}});
  measured.push_back({[&](std::size_t n) { replay(dbc, recorded[n]); }, {}});
  measured.push_back({[&](std::size_t n) { replay_prepared(prepared, recorded[n]); }, {}});
  // Positions depend on what is measured: with both options the cached pair is at 3 and 4 and the
  // limit at 5, without the cached path the limit is at 3.
  const std::size_t cached_at = measured.size();
  if (cached) {
    measured.push_back({[&](std::size_t) { cached->call.call(); }, {}});
    measured.push_back(
        {[&](std::size_t n) { replay_cached(cached->replay, recorded_cached[n]); }, {}});
  }
  const std::size_t limit_at = measured.size();
  if (limit) measured.push_back({[&](std::size_t n) { limit->run(n); }, {}});
  // In nanoseconds: 0.5 s is 500,000,000. It is checked only between rounds, so a round that has
  // begun is finished and every entry ends with the same number of samples.
  const std::uint64_t budget = static_cast<std::uint64_t>(seconds * 1e9);
  const std::uint64_t begin = monotonic_ns();
  // They run in turn on the same keys, each first as often as the others: the first finds the
  // keys' pages colder than the ones after it.
  for (std::size_t i = 0; i < min_calls || monotonic_ns() - begin < budget; ++i) {
    const std::size_t n = i % distinct;
    c.prepare(n);
    if (cached) cached->call.prepare(n);
    for (std::size_t k = 0; k < measured.size(); ++k) {
      // Rotates the starting entry: with six entries, round 0 runs 0 to 5 and round 1 runs 1, 2,
      // 3, 4, 5, 0.
      Timed& t = measured[(i + k) % measured.size()];
      const std::uint64_t t0 = monotonic_ns();
      t.run(n);
      // The clock is read before push_back starts, so growth of the vector is not timed. 12,345 ns
      // is stored as 12.345 microseconds.
      t.us.push_back(static_cast<double>(monotonic_ns() - t0) / 1000);
    }
  }
  // The engine, shape and stock rows are left for the caller to fill in.
  FloorFigures f;
  f.entry = c.entry;
  f.function = c.function;
  f.calls = measured[0].us.size();
  f.statements_per_call = statements / static_cast<double>(distinct);
  f.real_us = median(measured[0].us);
  f.replay_us = median(measured[1].us);
  f.prepared_us = median(measured[2].us);
  if (cached) {
    f.cached_us = median(measured[cached_at].us);
    f.cached_replay_us = median(measured[cached_at + 1].us);
  }
  if (limit) f.engine_limit_us = median(measured[limit_at].us);
  // Moved out last, since the replay lambdas refer to `recorded` and must not run afterwards.
  f.recorded = std::move(recorded);
  return f;
}

void write_floor_csv(std::ostream& out, const std::vector<FloorFigures>& rows) {
  out << "engine,shape,stock_rows,entry,function,calls,statements_per_call,real_us,replay_us,"
         "ratio,prepared_us,prepared_saving_pct,cached_us,cached_replay_us,cached_ratio,"
         "engine_limit_us,cached_to_engine_limit\n";
  // A ratio whose divisor is 0, as for a path not measured, is written as 0. With real 120, replay
  // 100 and prepared 80, the ratio is 1.2 and the saving 100 * (1 - 80 / 100) = 20 percent; a
  // slower prepared replay gives a negative saving.
  for (const FloorFigures& f : rows) {
    out << f.engine << ',' << f.shape << ',' << f.stock_rows << ',' << f.entry << ",\""
        << f.function << "\"," << f.calls << ',' << fixed(f.statements_per_call, 1) << ','
        << fixed(f.real_us, 1) << ',' << fixed(f.replay_us, 1) << ','
        << fixed(f.replay_us > 0 ? f.real_us / f.replay_us : 0, 3) << ',' << fixed(f.prepared_us, 1)
        << ',' << fixed(f.replay_us > 0 ? 100 * (1 - f.prepared_us / f.replay_us) : 0, 1) << ','
        << fixed(f.cached_us, 1) << ',' << fixed(f.cached_replay_us, 1) << ','
        << fixed(f.cached_replay_us > 0 ? f.cached_us / f.cached_replay_us : 0, 3) << ','
        << fixed(f.engine_limit_us, 1) << ','
        << fixed(f.engine_limit_us > 0 ? f.cached_us / f.engine_limit_us : 0, 3) << '\n';
  }
}

}  // namespace stockloc::bench
