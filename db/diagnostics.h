// Turning a failed ODBC call into an Error that carries the driver's diagnostics.
#pragma once

#include <sql.h>

#include <string_view>

namespace stockloc::db {

// Throws Error for every result but SQL_SUCCESS and SQL_SUCCESS_WITH_INFO, with what = the
// operation that failed, and the diagnostic records of the handle.
void check(SQLRETURN rc, SQLSMALLINT handle_type, SQLHANDLE handle, std::string_view what);

[[noreturn]] void fail(SQLSMALLINT handle_type, SQLHANDLE handle, std::string_view what);

inline bool succeeded(SQLRETURN rc) { return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO; }

}  // namespace stockloc::db
