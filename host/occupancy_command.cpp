// stockloc occupancy FUNCTION --location LOCATION [options]: one call of LOCOCCUP.
//
// Defaults: blank item and lot, quantity 0, unique_flag "N", mixed_items_flag and
// mixed_lots_flag "S", items and lots 0 (no maximum), weight, volume and area 0 (no maximum):
// a location without rules until the options give it some.
#include <iostream>

#include "host/commands.h"
#include "host/failure.h"
#include "host/field_input.h"
#include "host/session.h"

namespace stockloc::host {

namespace {

using Quantity = SignedDigits<STOCKLOC_MEASURE_LEN, STOCKLOC_MEASURE_DECIMALS>;
using MeasureField = Digits<STOCKLOC_MEASURE_LEN, STOCKLOC_MEASURE_DECIMALS>;
using CountField = Digits<STOCKLOC_COUNT_LEN>;

constexpr std::string_view kFunctions = "123456ABCDEFGHI";

const std::vector<OptionSpec>& options() {
    static const std::vector<OptionSpec> specs = with_common_options({
        {"location", "TEXT", "location, text 10 (required)"},
        {"item-code", "TEXT", "item_code, text 16"},
        {"lot", "TEXT", "lot, text 15"},
        {"quantity", "NUMBER",
         "quantity, signed digits 11.3: to place (B), lots to add (E), items to add (I)"},
        {"unique-flag", "S|N", "unique_flag: S = single-use location (default N)"},
        {"mixed-items-flag", "S|N", "mixed_items_flag: S = several items may share (default S)"},
        {"items", "COUNT", "items, digits 5: the maximum of distinct items (default 0 = none)"},
        {"mixed-lots-flag", "S|N", "mixed_lots_flag: S = several lots may share (default S)"},
        {"lots", "COUNT", "lots, digits 5: the maximum of lots (default 0 = none)"},
        {"weight", "NUMBER", "weight, digits 11.3: the maximum weight (B; default 0 = none)"},
        {"volume", "NUMBER", "volume, digits 11.3: the maximum volume (B; default 0 = none)"},
        {"area", "NUMBER", "area, digits 11.3: the maximum area (B; default 0 = none)"},
    });
    return specs;
}

void print_help() {
    std::cout
        << "usage: stockloc occupancy FUNCTION --location LOCATION [options]\n"
           "Measures a location or checks a placement against its rules (LOCOCCUP).\n"
           "FUNCTION (function_code):\n"
           "  1 total weight, volume and area      3 distinct items      5 lots of the item\n"
           "  6 most lots of one item   2, 4 nothing\n"
           "  A items and lots checks   B capacity for quantity   C items checks\n"
           "  D lots checks   E lots to add   F location empty   G no other item\n"
           "  H no other lot   I items to add\n\n"
        << describe_options(options());
}

template <class Field>
Field optional_field(const Arguments& arguments, std::string_view option, Field fallback,
                     Field (*convert)(FieldName, std::string_view), std::string_view option_text,
                     std::string_view field) {
    if (auto value = arguments.value(option)) return convert({option_text, field}, *value);
    return fallback;
}

}  // namespace

int run_occupancy(std::span<const std::string> words) {
    const Arguments arguments = parse_arguments(words, options());
    if (arguments.given("help")) {
        print_help();
        return kExitOk;
    }
    const SessionOptions session_options = read_session_options(arguments);
    if (arguments.positional().size() != 1)
        usage_error("occupancy takes one function code (" + std::string(kFunctions) + ")");
    Text<STOCKLOC_FUNCTION_CODE_LEN> function_code = choice_field(
        {"FUNCTION", "function_code"}, arguments.positional().front(), kFunctions,
        "a function of LOCOCCUP (1 to 6, A to I)");
    const auto location_text = arguments.value("location");
    if (!location_text) usage_error("occupancy needs --location");

    auto location = text_field<STOCKLOC_LOCATION_LEN>({"--location", "location"}, *location_text);
    auto item_code = optional_field(arguments, "item-code", Text<STOCKLOC_ITEM_LEN>(),
                                    &text_field<STOCKLOC_ITEM_LEN>, "--item-code", "item_code");
    auto lot = optional_field(arguments, "lot", Text<STOCKLOC_LOT_LEN>(),
                              &text_field<STOCKLOC_LOT_LEN>, "--lot", "lot");
    auto quantity = optional_field(
        arguments, "quantity", Quantity(),
        &decimal_field<STOCKLOC_MEASURE_LEN, STOCKLOC_MEASURE_DECIMALS, true>, "--quantity",
        "quantity");
    auto unique_flag = optional_field(arguments, "unique-flag", Text<1>("N"), &flag_field,
                                      "--unique-flag", "unique_flag");
    auto mixed_items_flag = optional_field(arguments, "mixed-items-flag", Text<1>("S"),
                                           &flag_field, "--mixed-items-flag", "mixed_items_flag");
    auto items = optional_field(arguments, "items", CountField(),
                                &whole_field<STOCKLOC_COUNT_LEN>, "--items", "items");
    auto mixed_lots_flag = optional_field(arguments, "mixed-lots-flag", Text<1>("S"),
                                          &flag_field, "--mixed-lots-flag", "mixed_lots_flag");
    auto lots = optional_field(arguments, "lots", CountField(), &whole_field<STOCKLOC_COUNT_LEN>,
                               "--lots", "lots");
    constexpr auto measure = &decimal_field<STOCKLOC_MEASURE_LEN, STOCKLOC_MEASURE_DECIMALS, false>;
    auto weight = optional_field(arguments, "weight", MeasureField(), measure, "--weight", "weight");
    auto volume = optional_field(arguments, "volume", MeasureField(), measure, "--volume", "volume");
    auto area = optional_field(arguments, "area", MeasureField(), measure, "--area", "area");

    CallReport report;
    report.entry = "LOCOCCUP";
    report.function = std::string(function_code.view());
    report.inputs = {
        {"function_code", report.function},
        {"item_code", std::string(item_code.trimmed())},
        {"location", std::string(location.trimmed())},
        {"lot", std::string(lot.trimmed())},
        {"quantity", std::string(quantity.view())},
        {"unique_flag", std::string(unique_flag.view())},
        {"mixed_items_flag", std::string(mixed_items_flag.view())},
        {"items", std::string(items.view())},
        {"mixed_lots_flag", std::string(mixed_lots_flag.view())},
        {"lots", std::string(lots.view())},
        {"weight", std::string(weight.view())},
        {"volume", std::string(volume.view())},
        {"area", std::string(area.view())},
    };

    Session session(session_options, kLococcup);
    session.add_context_inputs(report);
    Digits<STOCKLOC_RETURN_CODE_LEN> return_code;
    auto company = session.company();
    auto unit = session.unit();
    auto db_kind = session.db_kind();
    auto lococcup = reinterpret_cast<stockloc_lococcup_fn>(session.entry());
    report.result = lococcup(function_code.data(), item_code.data(), location.data(), lot.data(),
                             quantity.data(), unique_flag.data(), mixed_items_flag.data(),
                             items.data(), mixed_lots_flag.data(), lots.data(), weight.data(),
                             volume.data(), area.data(), return_code.data(), company.data(),
                             unit.data(), db_kind.data(), session.connection().env_handle(),
                             session.connection().conn_handle());
    report.return_code = std::string(return_code.view());

    // The fields the function writes.
    switch (function_code.view().front()) {
        case '1':
            report.outputs = {measure_value("weight", weight.value(), STOCKLOC_MEASURE_DECIMALS),
                              measure_value("volume", volume.value(), STOCKLOC_MEASURE_DECIMALS),
                              measure_value("area", area.value(), STOCKLOC_MEASURE_DECIMALS)};
            break;
        case '3': report.outputs = {count_value("items", items.value())}; break;
        case '5':
        case '6': report.outputs = {count_value("lots", lots.value())}; break;
        default: break;
    }
    if (session.json())
        print_json(std::cout, report);
    else
        print_text(std::cout, report);
    return report.ok() ? kExitOk : kExitCodeSet;
}

}  // namespace stockloc::host
