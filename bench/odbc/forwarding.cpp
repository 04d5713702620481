/*
 * Stands between the components and the driver manager by exporting seven ODBC functions under
 * their real names. Each export notes what recording needs, then goes through one template that
 * counts the call, times it or toggles callgrind, and returns the driver manager's result
 * unchanged. The flags, the tally and the recorded statements are process-wide and have no
 * locking. Recording must be on before parameters are bound, because bindings are noted only while
 * it is on.
 */
#include "bench/odbc/forwarding.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_TOGGLE_COLLECT
#endif

namespace stockloc::bench {

namespace {

// The real functions, one slot per export. The signatures are written by hand and must match the
// driver manager's, as the cast in `resolve` checks nothing.
struct RealOdbc {
  SQLRETURN (*alloc_stmt)(SQLHDBC, SQLHSTMT*);
  SQLRETURN (*set_stmt_option)(SQLHSTMT, SQLUSMALLINT, SQLULEN);
  SQLRETURN(*bind_parameter)
  (SQLHSTMT, SQLUSMALLINT, SQLSMALLINT, SQLSMALLINT, SQLSMALLINT, SQLULEN, SQLSMALLINT, SQLPOINTER,
   SQLLEN, SQLLEN*);
  SQLRETURN (*exec_direct)(SQLHSTMT, SQLCHAR*, SQLINTEGER);
  SQLRETURN (*bind_col)(SQLHSTMT, SQLUSMALLINT, SQLSMALLINT, SQLPOINTER, SQLLEN, SQLLEN*);
  SQLRETURN (*fetch)(SQLHSTMT);
  SQLRETURN (*free_stmt)(SQLHSTMT, SQLUSMALLINT);
};

template <class Fn>
void resolve(void* dm, Fn& slot, const char* name) {
  slot = reinterpret_cast<Fn>(dlsym(dm, name));
  // Stops the process at once, so that no null slot is ever called.
  if (!slot) {
    std::fprintf(stderr, "bench: %s not found in libodbc.so.2\n", name);
    std::abort();
  }
}

// Filled on the first call and kept. The library handle is never closed, so the pointers stay
// valid until the process ends. The exports evaluate this before `forward` starts its clock, so
// loading the library is not booked as driver time.
const RealOdbc& real() {
  static const RealOdbc r = [] {
    void* dm = dlopen("libodbc.so.2", RTLD_NOW | RTLD_LOCAL);
    if (!dm) {
      std::fprintf(stderr, "bench: cannot open libodbc.so.2: %s\n", dlerror());
      std::abort();
    }
    RealOdbc f{};
    resolve(dm, f.alloc_stmt, "SQLAllocStmt");
    resolve(dm, f.set_stmt_option, "SQLSetStmtOption");
    resolve(dm, f.bind_parameter, "SQLBindParameter");
    resolve(dm, f.exec_direct, "SQLExecDirect");
    resolve(dm, f.bind_col, "SQLBindCol");
    resolve(dm, f.fetch, "SQLFetch");
    resolve(dm, f.free_stmt, "SQLFreeStmt");
    return f;
  }();
  return r;
}

OdbcTally tally;
bool timing = true;
bool recording = false;
bool toggle_driver = false;
std::vector<RecordedStatement> recorded;

// Parameters bound to each statement handle, read when the statement executes.
struct BoundParameter {
  // Both pointers are the caller's own addresses, so its buffers must still be alive when the
  // statement executes.
  const char* data;
  SQLLEN* length;
  SQLLEN buffer_length;
  SQLULEN column_size;
};
std::map<SQLHSTMT, std::map<SQLUSMALLINT, BoundParameter>> bound;

// Counts before calling, so failed calls count too. Toggling takes precedence over timing: while
// it is on, `inside_ns` does not grow. The second toggle restores the state the caller had set.
template <class Fn, class... Args>
SQLRETURN forward(OdbcCall c, Fn fn, Args... args) {
  ++tally.calls[static_cast<std::size_t>(c)];
  if (toggle_driver) {
    CALLGRIND_TOGGLE_COLLECT;
    SQLRETURN result = fn(args...);
    CALLGRIND_TOGGLE_COLLECT;
    return result;
  }
  if (!timing) return fn(args...);
  std::uint64_t start = now_ns();
  SQLRETURN result = fn(args...);
  tally.inside_ns += now_ns() - start;
  return result;
}

SQLRETURN nothing(SQLHSTMT) { return SQL_SUCCESS; }

}  // namespace

const char* odbc_call_name(OdbcCall c) {
  // Indexed by the enum's value, so the names must keep the order of OdbcCall.
  static const char* const names[] = {"SQLAllocStmt",  "SQLSetStmtOption", "SQLBindParameter",
                                      "SQLExecDirect", "SQLBindCol",       "SQLFetch",
                                      "SQLFreeStmt"};
  return names[static_cast<std::size_t>(c)];
}

std::uint64_t OdbcTally::total_calls() const {
  std::uint64_t n = 0;
  for (std::uint64_t c : calls) n += c;
  return n;
}

const OdbcTally& odbc_tally() { return tally; }
void reset_odbc_tally() { tally = OdbcTally{}; }
void set_odbc_timing(bool on) { timing = on; }
void set_driver_collection_toggled(bool on) { toggle_driver = on; }

std::uint64_t now_ns() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::uint64_t>(ts.tv_sec) * 1000000000ULL +
         static_cast<std::uint64_t>(ts.tv_nsec);
}

// Measured on the first call and cached. The volatile pointer keeps the compiler from inlining or
// dropping the do-nothing calls.
double timed_call_overhead_ns() {
  static const double overhead = [] {
    // A do-nothing function called through the timed path and directly; the difference,
    // less the time the timed path books as inside, is what timing adds outside.
    SQLRETURN (*volatile target)(SQLHSTMT) = nothing;
    constexpr int kCalls = 200000;
    double best = 1e9;
    // Takes the least of five rounds, since interruptions mostly add time.
    for (int round = 0; round < 5; ++round) {
      // The rounds go through the real counting path, so the tally and the timing flag are put
      // back afterwards; otherwise 200000 false fetches a round would stay in the tally.
      OdbcTally saved = tally;
      bool was_timing = timing;
      timing = true;
      tally.inside_ns = 0;
      std::uint64_t t0 = now_ns();
      for (int i = 0; i < kCalls; ++i) forward(OdbcCall::fetch, target, nullptr);
      std::uint64_t t1 = now_ns();
      std::uint64_t inside = tally.inside_ns;
      for (int i = 0; i < kCalls; ++i) target(nullptr);
      std::uint64_t t2 = now_ns();
      tally = saved;
      timing = was_timing;
      // With 20 ms timed, 8 ms booked inside and 1 ms for the direct calls, 11 ms over 200000
      // calls gives 55 ns.
      double per_call = (static_cast<double>(t1 - t0) - static_cast<double>(inside) -
                         static_cast<double>(t2 - t1)) /
                        kCalls;
      if (per_call < best) best = per_call;
    }
    // Noise can push the difference below zero, which would add to own time instead of reducing
    // it.
    return best < 0 ? 0.0 : best;
  }();
  return overhead;
}

// Switching off keeps what was recorded; only clear_recorded_statements empties the list.
void set_odbc_recording(bool on) { recording = on; }
const std::vector<RecordedStatement>& recorded_statements() { return recorded; }
void clear_recorded_statements() { recorded.clear(); }

}  // namespace stockloc::bench

using stockloc::bench::forward;
using stockloc::bench::OdbcCall;
using stockloc::bench::real;

// C linkage keeps the names unmangled and default visibility exports them, both needed for a
// lookup by name to find them.
#define BENCH_EXPORT extern "C" __attribute__((visibility("default")))

BENCH_EXPORT SQLRETURN SQLAllocStmt(SQLHDBC conn, SQLHSTMT* out) {
  return forward(OdbcCall::alloc_stmt, real().alloc_stmt, conn, out);
}

BENCH_EXPORT SQLRETURN SQLSetStmtOption(SQLHSTMT s, SQLUSMALLINT option, SQLULEN value) {
  return forward(OdbcCall::set_stmt_option, real().set_stmt_option, s, option, value);
}

BENCH_EXPORT SQLRETURN SQLBindParameter(SQLHSTMT s, SQLUSMALLINT number, SQLSMALLINT io,
                                        SQLSMALLINT c_type, SQLSMALLINT sql_type,
                                        SQLULEN column_size, SQLSMALLINT digits, SQLPOINTER value,
                                        SQLLEN buffer_length, SQLLEN* length) {
  // Notes the addresses only, as the value may be filled in later. Binding the same number again
  // replaces the entry.
  if (stockloc::bench::recording)
    stockloc::bench::bound[s][number] = {static_cast<const char*>(value), length, buffer_length,
                                         column_size};
  return forward(OdbcCall::bind_parameter, real().bind_parameter, s, number, io, c_type, sql_type,
                 column_size, digits, value, buffer_length, length);
}

BENCH_EXPORT SQLRETURN SQLExecDirect(SQLHSTMT s, SQLCHAR* text, SQLINTEGER length) {
  using namespace stockloc::bench;
  // Copied before forwarding, so a statement the server rejects is recorded too.
  if (recording) {
    RecordedStatement r;
    r.text = length == SQL_NTS ? std::string(reinterpret_cast<const char*>(text))
                               : std::string(reinterpret_cast<const char*>(text),
                                             static_cast<std::size_t>(length));
    for (const auto& [number, p] : bound[s]) {
      // A length of 4 in a 10-byte buffer takes 4 bytes; a null length pointer or a negative
      // length, such as SQL_NTS, takes all 10.
      SQLLEN n = p.length && *p.length >= 0 ? *p.length : p.buffer_length;
      // The map yields numbers in ascending order, so this only grows the list. With parameters 1
      // and 3 bound, the second value stays empty.
      r.values.resize(number);
      r.values[number - 1] = {std::string(p.data, static_cast<std::size_t>(n)), p.column_size};
    }
    recorded.push_back(std::move(r));
  }
  return forward(OdbcCall::exec_direct, real().exec_direct, s, text, length);
}

BENCH_EXPORT SQLRETURN SQLBindCol(SQLHSTMT s, SQLUSMALLINT column, SQLSMALLINT c_type,
                                  SQLPOINTER target, SQLLEN buffer_length, SQLLEN* indicator) {
  return forward(OdbcCall::bind_col, real().bind_col, s, column, c_type, target, buffer_length,
                 indicator);
}

BENCH_EXPORT SQLRETURN SQLFetch(SQLHSTMT s) { return forward(OdbcCall::fetch, real().fetch, s); }

BENCH_EXPORT SQLRETURN SQLFreeStmt(SQLHSTMT s, SQLUSMALLINT option) {
  // Dropping ends the handle, and a later statement may get the same address; without the erase it
  // would inherit these bindings. SQL_CLOSE keeps them, as the statement can run again.
  if (stockloc::bench::recording && option == SQL_DROP) stockloc::bench::bound.erase(s);
  return forward(OdbcCall::free_stmt, real().free_stmt, s, option);
}
