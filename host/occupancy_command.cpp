// stockloc occupancy FUNCTION --location LOCATION [options]: one call of LOCOCCUP.
//
// Defaults: blank item and lot, quantity 0, unique_flag "N", mixed_items_flag and
// mixed_lots_flag "S", items and lots 0 (no maximum), weight, volume and area 0 (no maximum):
// a location without rules until the options give it some.
#include <iostream>
#include <optional>

#include "host/commands.h"
#include "host/failure.h"
#include "host/field_input.h"
#include "host/session.h"

namespace stockloc::host {

namespace {

// function_code_argument accepts these characters as FUNCTION and turns any other word into a
// usage error. The list is spelled out again in print_help and, for functions that write fields,
// in the switch of run_occupancy, so a new code has to be added in each place that applies.
constexpr std::string_view kFunctions = "123456ABCDEFGHI";

// Built on the first call, so it does not depend on the order in which globals of other source
// files are initialised. The same table feeds the parser and the help. Its names are plain strings
// repeated in the lookups of run_occupancy, and the compiler does not check that the two agree.
const std::vector<OptionSpec>& options() {
  static const std::vector<OptionSpec> option_table = with_common_options({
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
  return option_table;
}

// Handed to read_command_line as a callback. The option list comes from the table, but the
// function list is written by hand and has to follow kFunctions.
void print_help() {
  std::cout << "usage: stockloc occupancy FUNCTION --location LOCATION [options]\n"
               "Measures a location or checks a placement against its rules (LOCOCCUP).\n"
               "FUNCTION (function_code):\n"
               "  1 total weight, volume and area      3 distinct items      5 lots of the item\n"
               "  6 most lots of one item   2, 4 nothing\n"
               "  A items and lots checks   B capacity for quantity   C items checks\n"
               "  D lots checks   E lots to add   F location empty   G no other item\n"
               "  H no other lot   I items to add\n\n"
            << describe_options(options());
}

}  // namespace

// Works in three stages: every option is converted to its field, then the session is opened and
// the entry called once, then the fields the function wrote are read back. A bad value leaves as
// an exception during the first stage, so a usage error needs no database.
int run_occupancy(std::span<const std::string> words) {
  const std::optional<CommandLine> command = read_command_line(words, options(), print_help);
  // An empty result means there is nothing left to run, which counts as success.
  if (!command) return kExitOk;
  const Arguments& arguments = command->arguments;
  Text<STOCKLOC_FUNCTION_CODE_LEN> function_code = function_code_argument(
      arguments, "occupancy", kFunctions, "a function of LOCOCCUP (1 to 6, A to I)");
  // Looked up by hand because option_field would quietly use its blank fallback for a missing
  // option, and this one is required. The dereference below relies on usage_error not returning.
  const auto location_text = arguments.value("location");
  if (!location_text) usage_error("occupancy needs --location");

  auto location = text_field<STOCKLOC_LOCATION_LEN>({"--location", "location"}, *location_text);
  auto item_code =
      option_field(arguments, "item-code", "item_code", &text_field<STOCKLOC_ITEM_LEN>);
  auto lot = option_field(arguments, "lot", "lot", &text_field<STOCKLOC_LOT_LEN>);
  // The one signed measure. With digits 11.3 there is room for 8 integer digits and 3 decimals:
  // 1250.5 fits, while 1250.5001 and 123456789 are usage errors.
  auto quantity =
      option_field(arguments, "quantity", "quantity",
                   &decimal_field<STOCKLOC_MEASURE_LEN, STOCKLOC_MEASURE_DECIMALS, true>);
  // The fallback is given explicitly because the default one is an empty field, which is neither
  // "S" nor "N". A fallback skips flag_field, so a wrong letter here would reach the entry
  // unchecked.
  auto unique_flag =
      option_field(arguments, "unique-flag", "unique_flag", &flag_field, Text<1>("N"));
  auto mixed_items_flag =
      option_field(arguments, "mixed-items-flag", "mixed_items_flag", &flag_field, Text<1>("S"));
  auto items = option_field(arguments, "items", "items", &whole_field<STOCKLOC_COUNT_LEN>);
  auto mixed_lots_flag =
      option_field(arguments, "mixed-lots-flag", "mixed_lots_flag", &flag_field, Text<1>("S"));
  auto lots = option_field(arguments, "lots", "lots", &whole_field<STOCKLOC_COUNT_LEN>);
  // Shared by the three maxima, which take no sign: "--weight -5" is refused where "--quantity -5"
  // is accepted.
  constexpr auto measure = &decimal_field<STOCKLOC_MEASURE_LEN, STOCKLOC_MEASURE_DECIMALS, false>;
  auto weight = option_field(arguments, "weight", "weight", measure);
  auto volume = option_field(arguments, "volume", "volume", measure);
  auto area = option_field(arguments, "area", "area", measure);

  CallReport report;
  report.entry = "LOCOCCUP";
  report.function = std::string(function_code.view());
  // Copied before the call, since the entry writes its answers into some of these same buffers.
  // For function 3 with "--items 5" the report keeps "00005" as the input, although the field
  // holds the count of distinct items afterwards. Text fields are shown without padding, numeric
  // ones at full width.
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

  Session session(command->session, kLococcup);
  session.add_context_inputs(report);
  Digits<STOCKLOC_RETURN_CODE_LEN> return_code;
  // Local copies, so the entry gets writable buffers that belong to this call and not the
  // session's own values.
  auto company = session.company();
  auto unit = session.unit();
  auto db_kind = session.db_kind();
  // The cast is not checked by the compiler: it is right only because the session was made for
  // kLococcup above.
  auto lococcup = reinterpret_cast<stockloc_lococcup_fn>(session.entry());
  // The fields go as bare pointers that carry neither name nor width, so two swapped arguments
  // could compile and still give wrong answers. The function's result and the return code it
  // writes are separate values, and both are reported.
  report.result =
      lococcup(function_code.data(), item_code.data(), location.data(), lot.data(), quantity.data(),
               unique_flag.data(), mixed_items_flag.data(), items.data(), mixed_lots_flag.data(),
               lots.data(), weight.data(), volume.data(), area.data(), return_code.data(),
               company.data(), unit.data(), db_kind.data(), session.connection().env_handle(),
               session.connection().conn_handle());
  report.return_code = std::string(return_code.view());

  // The fields the function writes.
  switch (function_code.view().front()) {
    // For this function the three fields that came in as maxima now hold the totals stored at the
    // location.
    case '1':
      report.outputs = {measure_value("weight", weight.value(), STOCKLOC_MEASURE_DECIMALS),
                        measure_value("volume", volume.value(), STOCKLOC_MEASURE_DECIMALS),
                        measure_value("area", area.value(), STOCKLOC_MEASURE_DECIMALS)};
      break;
    case '3':
      report.outputs = {count_value("items", items.value())};
      break;
    // Both answer in the same field: the lots of the given item for 5, the highest number of lots
    // of one item for 6.
    case '5':
    case '6':
      report.outputs = {count_value("lots", lots.value())};
      break;
    // The remaining functions add no outputs; their answer is the return code and the result.
    default:
      break;
  }
  print_report(std::cout, report, session.json());
  // A code other than success is still an answer, so the report is printed first and the status
  // differs from those main gives to exceptions.
  return report.ok() ? kExitOk : kExitCodeSet;
}

}  // namespace stockloc::host
