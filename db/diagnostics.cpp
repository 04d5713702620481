/*
 * Turns a failed ODBC result into a thrown Error: check() lets successes pass, and fail() joins
 * the handle's diagnostic records into one message, keeping the state and native code of the
 * first.
 */
#include "db/diagnostics.h"

#include <sqlext.h>

#include <string>

#include "db/error.h"

namespace stockloc::db {

void check(SQLRETURN rc, SQLSMALLINT handle_type, SQLHANDLE handle, std::string_view what) {
  if (!succeeded(rc)) fail(handle_type, handle, what);
}

void fail(SQLSMALLINT handle_type, SQLHANDLE handle, std::string_view what) {
  std::string message(what);
  std::string first_state;
  long first_native = 0;
  // Records count from 1 and end at the first unsuccessful read. A null handle has none, so the
  // loop is skipped and the fallback below supplies "HY000".
  for (SQLSMALLINT record = 1; handle != SQL_NULL_HANDLE; ++record) {
    SQLCHAR state[SQL_SQLSTATE_SIZE + 1] = {};
    SQLINTEGER native = 0;
    SQLCHAR text[SQL_MAX_MESSAGE_LENGTH] = {};
    SQLSMALLINT text_length = 0;
    const SQLRETURN rc =
        SQLGetDiagRec(handle_type, handle, record, state, &native, text, sizeof text, &text_length);
    if (!succeeded(rc)) break;
    const std::string state_text(reinterpret_cast<const char*>(state));
    if (first_state.empty()) {
      first_state = state_text;
      first_native = native;
    }
    message += record == 1 ? ": " : "; ";
    message += "[" + state_text + "] native " + std::to_string(native) + ": " +
               reinterpret_cast<const char*>(text);
  }
  if (first_state.empty()) {
    first_state = "HY000";
    message += ": no diagnostics";
  }
  throw Error(first_state, first_native, message);
}

}  // namespace stockloc::db
