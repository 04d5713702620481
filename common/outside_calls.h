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

// Calls `entry` with `args` (through the host's timer when it has one); false when it could
// not be loaded.
template <class Fn, class... Args>
bool call_program(CallContext& ctx, SuiteEntry<Fn>& entry, Args... args) {
  Fn fn = entry.get();
  if (!fn) {
    ctx.record(kSkippedCall);
    ctx.fail_read();
    return false;
  }
  if (ProgramTimer timer = entry.timer()) {
    struct Call {
      Fn fn;
      std::tuple<Args...> args;
    } call{fn, {args...}};
    ctx.record(timer(
        [](void* c) {
          Call& k = *static_cast<Call*>(c);
          return std::apply(k.fn, k.args);
        },
        &call));
    return true;
  }
  ctx.record(fn(args...));
  return true;
}

// Reports the failed ODBC call of `statement_handle` through SQLNOTE; its result replaces
// the failed call's in call_status.
void report_failure(CallContext& ctx, SQLHSTMT* statement_handle);

}  // namespace stockloc
