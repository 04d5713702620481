#include "host/calls/entries.h"

#include <array>
#include <span>
#include <stdexcept>
#include <type_traits>
#include <utility>

#include "common/entry_params.h"
#include "stockloc.h"

namespace stockloc::host {

namespace {

// What the host adds to each parameter of an entry's list (common/entry_params.h): the
// option or word that fills it, its default, its help, the functions that need or write it.
// The name, width and decimals come from the list, and so does the kind, which a use may
// only refine: a text to a choice of characters, digits to a date.

// The context fields every entry takes last.
constexpr FieldSpec kContextUses[] = {
    {.name = "return_code"},
    {.name = "company", .option = "company", .fallback = "01"},
    {.name = "unit", .option = "unit", .fallback = "NORTE", .help = "unit of the company"},
    {.name = "db_kind",
     .option = "db-kind",
     .help = "database kind (default: the engine in capitals, SQLITE, POSTGRESQL, MARIADB; "
             "SQLSERVER selects the SQL Server statement option)"},
};

constexpr FieldSpec kRsvcheckUses[] = {
    {.name = "order_number", .argument = "ORDER"},
    {.name = "location_filter",
     .option = "location-filter",
     .help = "the locations whose stock counts (blank = all; % and _ match)"},
    {.name = "access_flag",
     .option = "access-flag",
     .fallback = "N",
     .help = "S = only locations the employee may use"},
    {.name = "location_submit_flag",
     .option = "location-submit-flag",
     .fallback = "N",
     .help = "S = submit each location to AUXPROGC"},
    {.name = "user_context", .option = "user-context"},
    {.name = "employee_registration", .option = "employee-registration"},
};

constexpr FieldSpec kStkavailUses[] = {
    {.name = "function_code",
     .kind = FieldKind::choice,
     .argument = "FUNCTION",
     .choices = "123456",
     .what = "a function of STKAVAIL (1 to 6)"},
    {.name = "group_code",
     .option = "group-code",
     .help = "sales family (4) or commodity code (5)",
     .required_for = "45"},
    {.name = "item_code", .option = "item-code", .required_for = "1236"},
    {.name = "location",
     .option = "location",
     .help = "one location (1, 2, 6), or a filter with % and _ (3 to 5)",
     .required_for = "126"},
    {.name = "lot",
     .option = "lot",
     .help = "one lot (2), or a filter with % and _ (3 to 5)",
     .required_for = "2"},
    {.name = "entry_date", .kind = FieldKind::date, .output_for = "2"},
    {.name = "quantity", .output_for = "2345"},
    {.name = "location_class",
     .kind = FieldKind::choice,
     .option = "location-class",
     .help = "which kinds of location count (3 to 5; blank = every kind)",
     .choices = "01234567",
     .what = "a location class (0 to 7)"},
    {.name = "access_flag",
     .option = "access-flag",
     .fallback = "N",
     .help = "S = only locations the employee may use (3)"},
    {.name = "employee_registration",
     .option = "employee-registration",
     .help = "the employee whose access counts (3 with --access-flag S)"},
};

constexpr FieldSpec kLococcupUses[] = {
    {.name = "function_code",
     .kind = FieldKind::choice,
     .argument = "FUNCTION",
     .choices = "123456ABCDEFGHI",
     .what = "a function of LOCOCCUP (1 to 6, A to I)"},
    {.name = "item_code", .option = "item-code", .required_for = "5ABCDEGH"},
    {.name = "location", .option = "location", .required_for = "1356ABCDEFGHI"},
    {.name = "lot", .option = "lot"},
    {.name = "quantity",
     .option = "quantity",
     .fallback = "0",
     .help = "to place (B), lots to add (E), items to add (I)",
     .required_for = "BEI"},
    {.name = "unique_flag",
     .option = "unique-flag",
     .fallback = "N",
     .help = "S = single-use location"},
    {.name = "mixed_items_flag",
     .option = "mixed-items-flag",
     .fallback = "S",
     .help = "S = several items may share"},
    {.name = "items",
     .option = "items",
     .fallback = "0",
     .help = "the maximum of distinct items (0 = none)",
     .output_for = "3"},
    {.name = "mixed_lots_flag",
     .option = "mixed-lots-flag",
     .fallback = "S",
     .help = "S = several lots may share"},
    {.name = "lots",
     .option = "lots",
     .fallback = "0",
     .help = "the maximum of lots (0 = none)",
     .output_for = "56"},
    {.name = "weight",
     .option = "weight",
     .fallback = "0",
     .help = "the maximum weight (B; 0 = none)",
     .output_for = "1"},
    {.name = "volume",
     .option = "volume",
     .fallback = "0",
     .help = "the maximum volume (B; 0 = none)",
     .output_for = "1"},
    {.name = "area",
     .option = "area",
     .fallback = "0",
     .help = "the maximum area (B; 0 = none)",
     .output_for = "1"},
};

// The host's kind of a parameter of the list, when its use does not refine it.
constexpr FieldKind listed_kind(const ParamSpec& p) {
  switch (p.kind) {
    case ParamKind::TEXT:
      return FieldKind::text;
    case ParamKind::FLAG:
      return FieldKind::flag;
    case ParamKind::DIGITS:
      return p.decimals > 0 ? FieldKind::decimal : FieldKind::digits;
    case ParamKind::SIGNED_DIGITS:
      return FieldKind::signed_decimal;
    case ParamKind::RETURN_CODE:
      return FieldKind::code;
  }
  return FieldKind::text;
}

// The table of an entry: its list, each parameter with the host's use of it (the entry's
// own uses, then the context's, one per parameter in the list's order). A use that names
// another parameter, gives a width, or changes the kind other than by refining it does not
// compile.
template <std::size_t N>
consteval std::array<FieldSpec, N> described(const std::array<ParamSpec, N>& params,
                                             std::span<const FieldSpec> own) {
  if (own.size() + std::size(kContextUses) != N) throw "one use per parameter";
  std::array<FieldSpec, N> table{};
  for (std::size_t i = 0; i < N; ++i) {
    const ParamSpec& p = params[i];
    FieldSpec f = i < own.size() ? own[i] : kContextUses[i - own.size()];
    if (f.name != p.name) throw "a use of another parameter";
    if (f.width != 0 || f.decimals != 0) throw "the width is the list's";
    if (f.kind == FieldKind::text) {
      f.kind = listed_kind(p);
    } else if (!(f.kind == FieldKind::choice && p.kind == ParamKind::TEXT) &&
               !(f.kind == FieldKind::date && p.kind == ParamKind::DIGITS)) {
      throw "a kind the list does not give";
    }
    f.width = p.width;
    f.decimals = p.decimals;
    table[i] = f;
  }
  return table;
}

constexpr auto kRsvcheckFields = described(kRsvcheckParams, kRsvcheckUses);
constexpr auto kStkavailFields = described(kStkavailParams, kStkavailUses);
constexpr auto kLococcupFields = described(kLococcupParams, kLococcupUses);

// An entry of N character fields and the two handles, called with the record's fields.
template <std::size_t>
using CharField = char*;
template <class Indexes>
struct EntryOf;
template <std::size_t... I>
struct EntryOf<std::index_sequence<I...>> {
  using type = int (*)(CharField<I>..., SQLHENV*, SQLHDBC*);
  static int call(void* entry, FieldRecord& record, SQLHENV* env, SQLHDBC* dbc) {
    return reinterpret_cast<type>(entry)(record.data(I)..., env, dbc);
  }
};
template <std::size_t N>
using EntryFunction = EntryOf<std::make_index_sequence<N>>;

// The tables are the entries' parameter lists: as many fields as the header's signatures.
static_assert(
    std::is_same_v<EntryFunction<std::size(kRsvcheckFields)>::type, stockloc_rsvcheck_fn>);
static_assert(
    std::is_same_v<EntryFunction<std::size(kStkavailFields)>::type, stockloc_stkavail_fn>);
static_assert(
    std::is_same_v<EntryFunction<std::size(kLococcupFields)>::type, stockloc_lococcup_fn>);

}  // namespace

const EntryTable kRsvcheckEntry{kRsvcheck, kRsvcheckFields, ""};
const EntryTable kStkavailEntry{kStkavail, kStkavailFields, kStkavailFields[0].choices};
const EntryTable kLococcupEntry{kLococcup, kLococcupFields, kLococcupFields[0].choices};

std::string_view record_function(const EntryTable& entry, const FieldRecord& record) {
  if (entry.functions.empty()) return {};
  return record.value("function_code");
}

CallReport call_entry(const EntryTable& entry, void* function, FieldRecord& record, SQLHENV* env,
                      SQLHDBC* dbc) {
  if (record.fields().data() != entry.fields.data())
    throw std::logic_error("a record of another entry's table");
  int result = 0;
  switch (entry.fields.size()) {
    case std::size(kRsvcheckFields):
      result = EntryFunction<std::size(kRsvcheckFields)>::call(function, record, env, dbc);
      break;
    case std::size(kStkavailFields):
      result = EntryFunction<std::size(kStkavailFields)>::call(function, record, env, dbc);
      break;
    case std::size(kLococcupFields):
      result = EntryFunction<std::size(kLococcupFields)>::call(function, record, env, dbc);
      break;
    default:
      throw std::logic_error("no entry takes " + std::to_string(entry.fields.size()) + " fields");
  }
  CallReport report;
  report.entry = std::string(entry.program.entry);
  report.function = std::string(record_function(entry, record));
  report_fields(record, report.function, report);
  report.result = result;
  return report;
}

}  // namespace stockloc::host
