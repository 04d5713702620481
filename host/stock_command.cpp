// stockloc stock FUNCTION [options]: one call of STKAVAIL.
//
// Defaults: blank codes and filters, no location class (blank: every kind of location),
// access_flag "N" (no access restriction), blank employee registration.
#include <iostream>

#include "host/commands.h"
#include "host/failure.h"
#include "host/field_input.h"
#include "host/session.h"

namespace stockloc::host {

namespace {

constexpr std::string_view kFunctions = "123456";

const std::vector<OptionSpec>& options() {
    static const std::vector<OptionSpec> specs = with_common_options({
        {"item-code", "TEXT", "item_code, text 16 (functions 1, 2, 3, 6)"},
        {"group-code", "TEXT", "group_code, text 10: sales family (4) or commodity code (5)"},
        {"location", "TEXT",
         "location, text 10: one location (1, 2, 6), or a filter with % and _ (3 to 5)"},
        {"lot", "TEXT", "lot, text 15: one lot (2), or a filter with % and _ (3 to 5)"},
        {"location-class", "0-7",
         "location_class: which kinds of location count (3 to 5; default blank = all)"},
        {"access-flag", "S|N",
         "access_flag: S = only locations the employee may use (3; default N)"},
        {"employee-registration", "TEXT", "employee_registration, text 15"},
    });
    return specs;
}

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

template <std::size_t N>
Text<N> text_option(const Arguments& arguments, std::string_view option, std::string_view shown,
                    std::string_view field) {
    if (auto value = arguments.value(option)) return text_field<N>({shown, field}, *value);
    return Text<N>();
}

}  // namespace

int run_stock(std::span<const std::string> words) {
    const Arguments arguments = parse_arguments(words, options());
    if (arguments.given("help")) {
        print_help();
        return kExitOk;
    }
    const SessionOptions session_options = read_session_options(arguments);
    if (arguments.positional().size() != 1)
        usage_error("stock takes one function code (" + std::string(kFunctions) + ")");
    Text<STOCKLOC_FUNCTION_CODE_LEN> function_code =
        choice_field({"FUNCTION", "function_code"}, arguments.positional().front(), kFunctions,
                     "a function of STKAVAIL (1 to 6)");
    auto group_code =
        text_option<STOCKLOC_GROUP_LEN>(arguments, "group-code", "--group-code", "group_code");
    auto item_code =
        text_option<STOCKLOC_ITEM_LEN>(arguments, "item-code", "--item-code", "item_code");
    auto location =
        text_option<STOCKLOC_LOCATION_LEN>(arguments, "location", "--location", "location");
    auto lot = text_option<STOCKLOC_LOT_LEN>(arguments, "lot", "--lot", "lot");
    Text<STOCKLOC_LOCATION_CLASS_LEN> location_class;
    if (auto value = arguments.value("location-class"))
        location_class = choice_field({"--location-class", "location_class"}, *value, "01234567",
                                      "a location class (0 to 7)");
    Text<STOCKLOC_FLAG_LEN> access_flag("N");
    if (auto value = arguments.value("access-flag"))
        access_flag = flag_field({"--access-flag", "access_flag"}, *value);
    auto employee = text_option<STOCKLOC_EMPLOYEE_LEN>(
        arguments, "employee-registration", "--employee-registration", "employee_registration");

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

    Session session(session_options, kStkavail);
    session.add_context_inputs(report);
    Digits<STOCKLOC_ENTRY_DATE_LEN> entry_date;
    Digits<STOCKLOC_MEASURE_LEN, STOCKLOC_MEASURE_DECIMALS> quantity;
    Digits<STOCKLOC_RETURN_CODE_LEN> return_code;
    auto company = session.company();
    auto unit = session.unit();
    auto db_kind = session.db_kind();
    auto stkavail = reinterpret_cast<stockloc_stkavail_fn>(session.entry());
    report.result = stkavail(function_code.data(), group_code.data(), item_code.data(),
                             location.data(), lot.data(), entry_date.data(), quantity.data(),
                             location_class.data(), access_flag.data(), employee.data(),
                             return_code.data(), company.data(), unit.data(), db_kind.data(),
                             session.connection().env_handle(),
                             session.connection().conn_handle());
    report.return_code = std::string(return_code.view());

    // The fields the function writes (only when its query delivered a row).
    const char function = function_code.view().front();
    if (function == '2')
        report.outputs.push_back(date_value("entry_date", entry_date.view()));
    if (function >= '2' && function <= '5')
        report.outputs.push_back(
            measure_value("quantity", quantity.value(), STOCKLOC_MEASURE_DECIMALS));
    if (session.json())
        print_json(std::cout, report);
    else
        print_text(std::cout, report);
    return report.ok() ? kExitOk : kExitCodeSet;
}

}  // namespace stockloc::host
