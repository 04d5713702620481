// The ODBC functions that the components call (common/odbc_functions.h), resolved by name
// once per process.
//
// They are looked up in the process's global scope first, so a component uses the very
// driver manager whose handles the host gave it (and a test executable may provide its
// own, such as the interposer's), then in libodbc.so.2. A function that cannot be found is
// null; calling it through the statement protocol counts as a failed call.
#pragma once

#include "common/odbc_functions.h"

namespace stockloc {

// One pointer per function of the list, named by its member name (alloc_stmt, fetch, ...).
struct OdbcApi {
#define STOCKLOC_ODBC_POINTER(name, member, result, params, args) \
  result(SQL_API* member) params = nullptr;
  STOCKLOC_ODBC_FUNCTIONS(STOCKLOC_ODBC_POINTER)
#undef STOCKLOC_ODBC_POINTER

  // The pointer of a function of the list, untyped (for tests and reports).
  void* address(OdbcFunction f) const;
};

// The table of this component, filled on first use (safe under concurrent first use).
const OdbcApi& odbc_api();

}  // namespace stockloc
