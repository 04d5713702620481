// Calls from a component to the programs of the suite: SQLNOTE after a failed ODBC call,
// NUMPARSE for every numeric column (through Statement::number, which judges its answer),
// and the programs that RSVCHECK consults.
//
// Each call resolves its entry through the cache (suite_entry.h) and stores the entry's
// result in call_status. A program that cannot be loaded is not called: call_status
// becomes -1 and the return code "09999" (unless a code is already set).
#pragma once

#include <sql.h>

#include <tuple>

#include "common/call_context.h"
#include "common/fields.h"
#include "common/suite_entry.h"

namespace stockloc {

inline constexpr std::int16_t kSkippedCall = -1;

// Calls `fn`, the entry of `entry`, with `args` through the host's observer and timer.
template <class Fn, class... Args>
int hooked_call(const SuiteEntry<Fn>& entry, Fn fn, Args... args) {
  struct Call {
    Fn fn;
    std::tuple<Args...> args;
    ProgramTimer timer;
    static int direct(void* c) {
      Call& k = *static_cast<Call*>(c);
      return std::apply(k.fn, k.args);
    }
    static int timed(void* c) { return static_cast<Call*>(c)->timer(&Call::direct, c); }
  } call{fn, {args...}, entry.timer()};
  int (*make)(void*) = call.timer ? &Call::timed : &Call::direct;
  if (ProgramObserver observer = entry.observer()) {
    void* arguments[] = {static_cast<void*>(args)...};
    return observer(entry.name(), arguments, static_cast<int>(sizeof...(Args)), make, &call);
  }
  return make(&call);
}

// Calls `entry` with `args` (through the host's observer and timer when it has them); false
// when it could not be loaded.
template <class Fn, class... Args>
bool call_program(CallContext& ctx, SuiteEntry<Fn>& entry, Args... args) {
  Fn fn = entry.get();
  if (!fn) {
    ctx.record(kSkippedCall);
    ctx.fail_read();
    return false;
  }
  if (entry.hooked()) [[unlikely]] {
    ctx.record(hooked_call(entry, fn, args...));
    return true;
  }
  ctx.record(fn(args...));
  return true;
}

// Reports the failed ODBC call of `statement_handle` through SQLNOTE; its result replaces
// the failed call's in call_status.
void report_failure(CallContext& ctx, SQLHSTMT* statement_handle);

}  // namespace stockloc
