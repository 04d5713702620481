// One call of RSVCHECK with the fields of a request, as a host would make it.
#pragma once

#include <string>

#include "common/entry_params.h"
#include "common/fields.h"
#include "stockloc.h"
#include "tests/support/test_database.h"

namespace stockloc::testing {

struct OrderCheck {
  STOCKLOC_RSVCHECK_PARAMS(STOCKLOC_TEXT_FIELD)
  STOCKLOC_CONTEXT_PARAMS(STOCKLOC_TEXT_FIELD)

  explicit OrderCheck(const std::string& order) {
    order_number.set(order);
    access_flag.set("N");
    location_submit_flag.set("N");
    employee_registration.set("MAT-A");
    return_code.set("?????");
    company.set("01");
    unit.set("NORTE");
  }

  // A check of the sample data set, with its request fields.
  explicit OrderCheck(const db::SampleOrder& o) : OrderCheck(o.order_number) {
    location_filter.set(o.location_filter);
    access_flag.set(o.access_flag);
    employee_registration.set(o.employee_registration);
  }

  // The return code the check answers, on the handles at these addresses.
  std::string run_with(stockloc_rsvcheck_fn entry, SQLHENV* env, SQLHDBC* dbc) {
    entry(STOCKLOC_RSVCHECK_PARAMS(STOCKLOC_FIELD_ARGUMENT)
              STOCKLOC_CONTEXT_PARAMS(STOCKLOC_FIELD_ARGUMENT) env,
          dbc);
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
