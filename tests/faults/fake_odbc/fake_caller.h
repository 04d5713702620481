// The six context fields of a caller of the statement protocol on the fake ODBC layer, with
// the fake's handles.
#pragma once

#include <sql.h>

#include "common/call_context.h"
#include "common/fields.h"
#include "tests/faults/fake_odbc/fake_odbc.h"

namespace stockloc::fake {

struct Caller {
  Text<5> return_code{"00000"};
  Text<2> company{"01"};
  Text<8> unit{"NORTE"};
  Text<15> db_kind;
  SQLHENV env = env_handle();
  SQLHDBC conn = conn_handle();

  ContextParams params() {
    return {return_code.data(), company.data(), unit.data(), db_kind.data(), &env, &conn};
  }
};

}  // namespace stockloc::fake
