// One call of RSVCHECK with the fields of a request, as a host would make it.
#pragma once

#include <string>

#include "common/fields.h"
#include "stockloc.h"
#include "tests/support/test_database.h"

namespace stockloc::testing {

struct OrderCheck {
  Text<STOCKLOC_ORDER_NUMBER_LEN> order_number;
  Text<STOCKLOC_LOCATION_LEN> location_filter;
  Text<STOCKLOC_FLAG_LEN> access_flag{"N"};
  Text<STOCKLOC_FLAG_LEN> location_submit_flag{"N"};
  Text<STOCKLOC_USER_CONTEXT_LEN> user_context;
  Text<STOCKLOC_EMPLOYEE_LEN> employee_registration{"MAT-A"};
  Text<STOCKLOC_RETURN_CODE_LEN> return_code{"?????"};
  Text<STOCKLOC_COMPANY_LEN> company{"01"};
  Text<STOCKLOC_UNIT_LEN> unit{"NORTE"};
  Text<STOCKLOC_DB_KIND_LEN> db_kind;

  explicit OrderCheck(const std::string& order) : order_number(order) {}

  // A check of the sample data set, with its request fields.
  explicit OrderCheck(const db::SampleOrder& o) : order_number(o.order_number) {
    location_filter.set(o.location_filter);
    access_flag.set(o.access_flag);
    employee_registration.set(o.employee_registration);
  }

  // The return code the check answers, on the handles at these addresses.
  std::string run_with(stockloc_rsvcheck_fn entry, SQLHENV* env, SQLHDBC* dbc) {
    entry(order_number.data(), location_filter.data(), access_flag.data(),
          location_submit_flag.data(), user_context.data(), employee_registration.data(),
          return_code.data(), company.data(), unit.data(), db_kind.data(), env, dbc);
    return std::string(return_code.view());
  }
  std::string run(stockloc_rsvcheck_fn entry, SQLHENV env, SQLHDBC dbc) {
    return run_with(entry, &env, &dbc);
  }
  std::string run(stockloc_rsvcheck_fn entry, testsupport::TestDatabase& db) {
    return run_with(entry, db.env_handle(), db.conn_handle());
  }
};

}  // namespace stockloc::testing
