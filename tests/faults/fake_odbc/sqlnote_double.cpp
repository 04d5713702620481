// SQLNOTE of the fake suite root: hands each report to the fake ODBC layer of the test
// executable that loaded it, and answers what that layer says.
#include <dlfcn.h>

#include "stockloc_suite.h"

extern "C" STOCKLOC_EXPORT int SQLNOTE(SQLHSTMT* statement_handle, SQLHENV* env_handle,
                                       SQLHDBC* conn_handle) {
  using Hook = int (*)(SQLHSTMT*, SQLHENV*, SQLHDBC*);
  static Hook hook = reinterpret_cast<Hook>(dlsym(RTLD_DEFAULT, "stockloc_fake_sqlnote"));
  return hook ? hook(statement_handle, env_handle, conn_handle) : 1;
}
