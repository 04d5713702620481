/*
 * Turns the options of an order check into fixed-width fields and makes one call of RSVCHECK with
 * them. The two read functions come first and throw a usage error for a value that does not fit,
 * so check_order receives fields already in shape. It calls the entry on copies and packs the
 * answer into a CallReport. The session passed in has to be one made for RSVCHECK, because its
 * entry pointer is cast to that signature without a check.
 */
#include "host/order_check.h"

#include <string>

#include "host/field_input.h"

namespace stockloc::host {

// The names are repeated as plain strings in read_order_request, so renaming an option means
// changing both.
const std::vector<OptionSpec> kOrderRequestOptions = {
    {"location-filter", "TEXT",
     "location_filter, text 10: the locations whose stock counts (blank = all; % and _ match)"},
    {"access-flag", "S|N", "access_flag: S = only locations the employee may use (default N)"},
    {"location-submit-flag", "S|N",
     "location_submit_flag: S = submit each location to AUXPROGC (default N)"},
    {"user-context", "TEXT", "user_context, text 8 (default blank)"},
    {"employee-registration", "TEXT", "employee_registration, text 15 (default blank)"},
};

// Starts from the defaults of OrderRequest. The two flags pass their current value as the
// fallback, which keeps the default "N" in the struct alone; the text fields fall back to blank.
OrderRequest read_order_request(const Arguments& arguments) {
  OrderRequest request;
  request.location_filter = option_field(arguments, "location-filter", "location_filter",
                                         &text_field<STOCKLOC_LOCATION_LEN>);
  request.access_flag =
      option_field(arguments, "access-flag", "access_flag", &flag_field, request.access_flag);
  request.location_submit_flag =
      option_field(arguments, "location-submit-flag", "location_submit_flag", &flag_field,
                   request.location_submit_flag);
  request.user_context = option_field(arguments, "user-context", "user_context",
                                      &text_field<STOCKLOC_USER_CONTEXT_LEN>);
  request.employee_registration =
      option_field(arguments, "employee-registration", "employee_registration",
                   &text_field<STOCKLOC_EMPLOYEE_LEN>);
  return request;
}

// "123" becomes "0000000123"; an empty text, a letter or an eleventh digit is a usage error that
// names `option`.
OrderNumber read_order_number(std::string_view option, std::string_view text) {
  return whole_field<STOCKLOC_ORDER_NUMBER_LEN>({option, "order_number"}, text);
}

CallReport check_order(Session& session, const OrderNumber& order, const OrderRequest& request) {
  // Every field a copy of its own: the entry gets the caller's fields, never the request's.
  OrderNumber order_number = order;
  OrderRequest fields = request;
  Digits<STOCKLOC_RETURN_CODE_LEN> return_code;
  auto company = session.company();
  auto unit = session.unit();
  auto db_kind = session.db_kind();
  auto rsvcheck = reinterpret_cast<stockloc_rsvcheck_fn>(session.entry());
  const int result = rsvcheck(
      order_number.data(), fields.location_filter.data(), fields.access_flag.data(),
      fields.location_submit_flag.data(), fields.user_context.data(),
      fields.employee_registration.data(), return_code.data(), company.data(), unit.data(),
      db_kind.data(), session.connection().env_handle(), session.connection().conn_handle());

  CallReport report;
  report.entry = "RSVCHECK";
  // Taken from the caller's order and request, not from the copies, so the report shows what was
  // asked even if the entry wrote to its fields.
  report.inputs = {
      {"order_number", std::string(order.view())},
      {"location_filter", std::string(request.location_filter.trimmed())},
      {"access_flag", std::string(request.access_flag.trimmed())},
      {"location_submit_flag", std::string(request.location_submit_flag.trimmed())},
      {"user_context", std::string(request.user_context.trimmed())},
      {"employee_registration", std::string(request.employee_registration.trimmed())},
  };
  session.add_context_inputs(report);
  report.return_code = std::string(return_code.view());
  report.result = result;
  return report;
}

}  // namespace stockloc::host
