// The exported ODBC functions: each hands its call to the installed layer. Their
// definitions meet the driver manager's declarations of <sql.h> and <sqlext.h>, so an entry
// of the list whose parameters differ fails to compile here.
#include "common/odbc_functions.h"
#include "interposer/odbc_layer.h"

#define STOCKLOC_INTERPOSER_EXPORT(name, member, result, params, args)           \
  extern "C" __attribute__((visibility("default"))) result SQL_API name params { \
    return stockloc::interposer::installed().member args;                        \
  }
STOCKLOC_ODBC_FUNCTIONS(STOCKLOC_INTERPOSER_EXPORT)
#undef STOCKLOC_INTERPOSER_EXPORT
