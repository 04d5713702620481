// Stand-in for the suite's SQLNOTE: reports a failed ODBC call.
//
// Writes each diagnostic record of the failed call, statement first, then connection, then
// environment, as one line on standard error, and returns 1 so that the caller never takes
// a failed fetch for a row. The diagnostic function is taken from the process, like the
// components take theirs, so the records come from the driver manager that owns the handles.
#include <dlfcn.h>
#include <sql.h>

#include <cstdio>

#include "stockloc_suite.h"

namespace {

using GetDiagRec = SQLRETURN (*)(SQLSMALLINT, SQLHANDLE, SQLSMALLINT, SQLCHAR*, SQLINTEGER*,
                                 SQLCHAR*, SQLSMALLINT, SQLSMALLINT*);

GetDiagRec diag_function() {
  static GetDiagRec fn = [] {
    void* f = dlsym(RTLD_DEFAULT, "SQLGetDiagRec");
    if (!f) {
      if (void* dm = dlopen("libodbc.so.2", RTLD_NOW | RTLD_LOCAL)) f = dlsym(dm, "SQLGetDiagRec");
    }
    return reinterpret_cast<GetDiagRec>(f);
  }();
  return fn;
}

int report_records(GetDiagRec diag, SQLSMALLINT type, SQLHANDLE handle, const char* what) {
  if (!diag || !handle) return 0;
  int lines = 0;
  for (SQLSMALLINT record = 1;; ++record) {
    SQLCHAR state[6] = {0};
    SQLINTEGER native = 0;
    SQLCHAR message[1024] = {0};
    SQLSMALLINT length = 0;
    SQLRETURN r = diag(type, handle, record, state, &native, message,
                       static_cast<SQLSMALLINT>(sizeof message), &length);
    if (r != SQL_SUCCESS && r != SQL_SUCCESS_WITH_INFO) break;
    std::fprintf(stderr, "SQLNOTE: %s [%s] native %ld: %s\n", what,
                 reinterpret_cast<const char*>(state), static_cast<long>(native),
                 reinterpret_cast<const char*>(message));
    ++lines;
  }
  return lines;
}

}  // namespace

extern "C" STOCKLOC_EXPORT int SQLNOTE(SQLHSTMT* statement_handle, SQLHENV* env_handle,
                                       SQLHDBC* conn_handle) {
  GetDiagRec diag = diag_function();
  int lines = 0;
  if (statement_handle)
    lines += report_records(diag, SQL_HANDLE_STMT, *statement_handle, "statement");
  if (conn_handle) lines += report_records(diag, SQL_HANDLE_DBC, *conn_handle, "connection");
  if (env_handle) lines += report_records(diag, SQL_HANDLE_ENV, *env_handle, "environment");
  if (lines == 0) std::fprintf(stderr, "SQLNOTE: a database call failed (no diagnostic record)\n");
  return 1;
}
