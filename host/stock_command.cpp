// stockloc stock FUNCTION [options]: one call of STKAVAIL.
//
// Defaults: blank codes and filters, no location class (blank: every kind of location),
// access_flag "N" (no access restriction), blank employee registration.
#include <iostream>
#include <optional>

#include "host/commands.h"
#include "host/failure.h"
#include "host/field_input.h"
#include "host/session.h"

namespace stockloc::host {

namespace {

// Runs one stock query from the command line: the words become fixed-width fields, the fields go
// by address to the loaded entry, and the answer is printed as a report. run_stock() drives it in
// a fixed order: parse, convert the options, record the inputs, open the session, call, then add
// the outputs that belong to the function. The option table feeds both the parser and the help
// text, so the two name the same options. All field conversions come before the session is opened.
constexpr std::string_view kFunctions = "123456";

// The table is built on the first call and kept for the life of the process, so the returned
// reference stays valid for the parser and for print_help().
const std::vector<OptionSpec>& options() {
  static const std::vector<OptionSpec> option_table = with_common_options({
      {"item-code", "TEXT", "item_code, text 16 (functions 1, 2, 3, 6)"},
      {"group-code", "TEXT", "group_code, text 10: sales family (4) or commodity code (5)"},
      {"location", "TEXT",
       "location, text 10: one location (1, 2, 6), or a filter with % and _ (3 to 5)"},
      {"lot", "TEXT", "lot, text 15: one lot (2), or a filter with % and _ (3 to 5)"},
      {"location-class", "0-7",
       "location_class: which kinds of location count (3 to 5; default blank = all)"},
      {"access-flag", "S|N", "access_flag: S = only locations the employee may use (3; default N)"},
      {"employee-registration", "TEXT", "employee_registration, text 15"},
  });
  return option_table;
}

// Only the option list is generated here. The function and location class texts are written by
// hand and have to change together with kFunctions and the "01234567" choice in run_stock().
void print_help() {
  std::cout << "usage: stockloc stock FUNCTION [options]\n"
               "Answers one question about an item's stock (STKAVAIL).\n"
               "FUNCTION (function_code):\n"
               "  1 another item at the location      2 entry date and quantity of a lot\n"
               "  3 total stock of the item           4 total stock of a sales family\n"
               "  5 total stock of a commodity code   6 the item has stock at the location\n"
               "Location classes: 0 not blocked, 1 generic S, 2 not kind E, 3 not kind P,\n"
               "  4 kind E, 5 not kind E (blocked too; the location itself excluded),\n"
               "  6 every location, 7 not blocked for MRP.\n\n"
            << describe_options(options());
}

}  // namespace

int run_stock(std::span<const std::string> words) {
  const std::optional<CommandLine> command = read_command_line(words, options(), print_help);
  // An empty result means there is no call to make, and the command ends with success before any
  // field is read.
  if (!command) return kExitOk;
  const Arguments& arguments = command->arguments;
  Text<STOCKLOC_FUNCTION_CODE_LEN> function_code =
      function_code_argument(arguments, "stock", kFunctions, "a function of STKAVAIL (1 to 6)");
  auto group_code =
      option_field(arguments, "group-code", "group_code", &text_field<STOCKLOC_GROUP_LEN>);
  auto item_code =
      option_field(arguments, "item-code", "item_code", &text_field<STOCKLOC_ITEM_LEN>);
  auto location =
      option_field(arguments, "location", "location", &text_field<STOCKLOC_LOCATION_LEN>);
  auto lot = option_field(arguments, "lot", "lot", &text_field<STOCKLOC_LOT_LEN>);
  auto location_class = option_field(
      arguments, "location-class", "location_class", [](FieldName name, std::string_view value) {
        return choice_field(name, value, "01234567", "a location class (0 to 7)");
      });
  // Unlike the other options, this one passes a default of its own, so the entry gets "N" rather
  // than a blank when the option is absent.
  auto access_flag = option_field(arguments, "access-flag", "access_flag", &flag_field,
                                  Text<STOCKLOC_FLAG_LEN>("N"));
  auto employee = option_field(arguments, "employee-registration", "employee_registration",
                               &text_field<STOCKLOC_EMPLOYEE_LEN>);

  CallReport report;
  report.entry = "STKAVAIL";
  report.function = std::string(function_code.view());
  report.inputs = {
      {"function_code", report.function},
      {"group_code", std::string(group_code.trimmed())},
      {"item_code", std::string(item_code.trimmed())},
      {"location", std::string(location.trimmed())},
      {"lot", std::string(lot.trimmed())},
      {"location_class", std::string(location_class.trimmed())},
      {"access_flag", std::string(access_flag.view())},
      {"employee_registration", std::string(employee.trimmed())},
  };

  // The session supplies the entry pointer, the context fields and both ODBC handles, so it has to
  // stay alive until the call has returned.
  Session session(command->session, kStkavail);
  session.add_context_inputs(report);
  Digits<STOCKLOC_ENTRY_DATE_LEN> entry_date;
  Digits<STOCKLOC_MEASURE_LEN, STOCKLOC_MEASURE_DECIMALS> quantity;
  Digits<STOCKLOC_RETURN_CODE_LEN> return_code;
  auto company = session.company();
  auto unit = session.unit();
  auto db_kind = session.db_kind();
  // The cast removes any type check between the library's symbol and this signature. The fourteen
  // character fields also share one type, so two swapped arguments would compile: the order must
  // follow STOCKLOC_STKAVAIL_PARAMS, then the context fields.
  auto stkavail = reinterpret_cast<stockloc_stkavail_fn>(session.entry());
  report.result = stkavail(function_code.data(), group_code.data(), item_code.data(),
                           location.data(), lot.data(), entry_date.data(), quantity.data(),
                           location_class.data(), access_flag.data(), employee.data(),
                           return_code.data(), company.data(), unit.data(), db_kind.data(),
                           session.connection().env_handle(), session.connection().conn_handle());
  report.return_code = std::string(return_code.view());

  // The fields the function writes (only when its query delivered a row).
  const char function = function_code.view().front();
  if (function == '2') report.outputs.push_back(date_value("entry_date", entry_date.view()));
  // Function 2 reports both date and quantity, 3 to 5 the quantity alone, 1 and 6 neither. A field
  // "00001250500" has three implied decimals and stands for 1250.5.
  if (function >= '2' && function <= '5')
    report.outputs.push_back(
        measure_value("quantity", quantity.value(), STOCKLOC_MEASURE_DECIMALS));
  print_report(std::cout, report, session.json());
  // The report is printed before the status is chosen, so a failed check still shows its inputs
  // and return code.
  return report.ok() ? kExitOk : kExitCodeSet;
}

}  // namespace stockloc::host
