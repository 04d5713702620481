// What every call of an entry carries: the six context parameters that end every
// parameter list, the status of the last outside call, and the return code rules.
//
// A CallContext views the caller's fields; it lives for one call of an entry and is never
// kept. The return code travels by reference: a program that an entry calls with the same
// six parameters writes the caller's code directly.
#pragma once

#include <cstdint>
#include <exception>
#include <string_view>

#include "common/fields.h"
#include "stockloc.h"

namespace stockloc {

using ReturnCodeRef = TextRef<STOCKLOC_RETURN_CODE_LEN>;

struct ContextParams {
  char* return_code;
  char* company;
  char* unit;
  char* db_kind;
  SQLHENV* env_handle;
  SQLHDBC* conn_handle;
};

class CallContext {
 public:
  explicit CallContext(const ContextParams& p)
      : params(p),
        return_code(p.return_code),
        company(p.company),
        unit(p.unit),
        db_kind(p.db_kind) {}

  ContextParams params;  // passed on unchanged to every program called
  ReturnCodeRef return_code;
  TextRef<STOCKLOC_COMPANY_LEN> company;
  TextRef<STOCKLOC_UNIT_LEN> unit;
  TextRef<STOCKLOC_DB_KIND_LEN> db_kind;

  // Result of the most recent outside call (ODBC function, SQLNOTE, NUMPARSE or a
  // program of the suite); the entry returns it.
  std::int16_t call_status = 0;

  // No check has failed so far: the guard of every step.
  bool ok() const { return return_code == STOCKLOC_RC_OK; }
  void set_code(std::string_view code) { return_code.set(code); }

  // A read or a load failed: the answer can no longer be "no check failed". A code that
  // is already set stays.
  void fail_read() {
    if (ok()) set_code(STOCKLOC_RC_READ_FAILED);
  }

  // "SQLSERVER" followed by six spaces, exactly.
  bool wants_static_cursor() const { return db_kind == "SQLSERVER"; }

  void record(int result) { call_status = static_cast<std::int16_t>(result); }
};

// Runs one call of an entry: sets "00000", runs the flow, returns the last call status.
// Nothing escapes: an unexpected failure (memory) is reported and answered "09999".
template <class Flow>
int run_entry(const char* entry_name, const ContextParams& params, Flow&& flow) noexcept;

void report_unexpected(const char* entry_name, const char* what) noexcept;

template <class Flow>
int run_entry(const char* entry_name, const ContextParams& params, Flow&& flow) noexcept {
  CallContext ctx(params);
  ctx.set_code(STOCKLOC_RC_OK);
  try {
    flow(ctx);
  } catch (const std::exception& e) {
    report_unexpected(entry_name, e.what());
    ctx.fail_read();
  } catch (...) {
    report_unexpected(entry_name, "unknown failure");
    ctx.fail_read();
  }
  return ctx.call_status;
}

}  // namespace stockloc
