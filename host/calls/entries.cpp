#include "host/calls/entries.h"

#include <stdexcept>
#include <type_traits>
#include <utility>

#include "host/session/session.h"
#include "stockloc.h"

namespace stockloc::host {

namespace {

// The context fields every entry takes last.
constexpr FieldSpec kReturnCodeField{
    .name = "return_code", .kind = FieldKind::code, .width = STOCKLOC_RETURN_CODE_LEN};
constexpr FieldSpec kCompanyField{.name = "company",
                                  .kind = FieldKind::text,
                                  .width = STOCKLOC_COMPANY_LEN,
                                  .option = "company",
                                  .fallback = "01"};
constexpr FieldSpec kUnitField{.name = "unit",
                               .kind = FieldKind::text,
                               .width = STOCKLOC_UNIT_LEN,
                               .option = "unit",
                               .fallback = "NORTE",
                               .help = "unit of the company"};
constexpr FieldSpec kDbKindField{
    .name = "db_kind",
    .kind = FieldKind::text,
    .width = STOCKLOC_DB_KIND_LEN,
    .option = "db-kind",
    .help =
        "database kind (default: the engine in capitals, SQLITE, POSTGRESQL, MARIADB; "
        "SQLSERVER selects the SQL Server statement option)"};

constexpr FieldSpec kRsvcheckFields[] = {
    {.name = "order_number",
     .kind = FieldKind::digits,
     .width = STOCKLOC_ORDER_NUMBER_LEN,
     .argument = "ORDER"},
    {.name = "location_filter",
     .kind = FieldKind::text,
     .width = STOCKLOC_LOCATION_LEN,
     .option = "location-filter",
     .help = "the locations whose stock counts (blank = all; % and _ match)"},
    {.name = "access_flag",
     .kind = FieldKind::flag,
     .width = STOCKLOC_FLAG_LEN,
     .option = "access-flag",
     .fallback = "N",
     .help = "S = only locations the employee may use"},
    {.name = "location_submit_flag",
     .kind = FieldKind::flag,
     .width = STOCKLOC_FLAG_LEN,
     .option = "location-submit-flag",
     .fallback = "N",
     .help = "S = submit each location to AUXPROGC"},
    {.name = "user_context",
     .kind = FieldKind::text,
     .width = STOCKLOC_USER_CONTEXT_LEN,
     .option = "user-context"},
    {.name = "employee_registration",
     .kind = FieldKind::text,
     .width = STOCKLOC_EMPLOYEE_LEN,
     .option = "employee-registration"},
    kReturnCodeField,
    kCompanyField,
    kUnitField,
    kDbKindField,
};

constexpr FieldSpec kStkavailFields[] = {
    {.name = "function_code",
     .kind = FieldKind::choice,
     .width = STOCKLOC_FUNCTION_CODE_LEN,
     .argument = "FUNCTION",
     .choices = "123456",
     .what = "a function of STKAVAIL (1 to 6)"},
    {.name = "group_code",
     .kind = FieldKind::text,
     .width = STOCKLOC_GROUP_LEN,
     .option = "group-code",
     .help = "sales family (4) or commodity code (5)",
     .required_for = "45"},
    {.name = "item_code",
     .kind = FieldKind::text,
     .width = STOCKLOC_ITEM_LEN,
     .option = "item-code",
     .required_for = "1236"},
    {.name = "location",
     .kind = FieldKind::text,
     .width = STOCKLOC_LOCATION_LEN,
     .option = "location",
     .help = "one location (1, 2, 6), or a filter with % and _ (3 to 5)",
     .required_for = "126"},
    {.name = "lot",
     .kind = FieldKind::text,
     .width = STOCKLOC_LOT_LEN,
     .option = "lot",
     .help = "one lot (2), or a filter with % and _ (3 to 5)",
     .required_for = "2"},
    {.name = "entry_date",
     .kind = FieldKind::date,
     .width = STOCKLOC_ENTRY_DATE_LEN,
     .output_for = "2"},
    {.name = "quantity",
     .kind = FieldKind::decimal,
     .width = STOCKLOC_MEASURE_LEN,
     .decimals = STOCKLOC_MEASURE_DECIMALS,
     .output_for = "2345"},
    {.name = "location_class",
     .kind = FieldKind::choice,
     .width = STOCKLOC_LOCATION_CLASS_LEN,
     .option = "location-class",
     .help = "which kinds of location count (3 to 5; blank = every kind)",
     .choices = "01234567",
     .what = "a location class (0 to 7)"},
    {.name = "access_flag",
     .kind = FieldKind::flag,
     .width = STOCKLOC_FLAG_LEN,
     .option = "access-flag",
     .fallback = "N",
     .help = "S = only locations the employee may use (3)"},
    {.name = "employee_registration",
     .kind = FieldKind::text,
     .width = STOCKLOC_EMPLOYEE_LEN,
     .option = "employee-registration",
     .help = "the employee whose access counts (3 with --access-flag S)"},
    kReturnCodeField,
    kCompanyField,
    kUnitField,
    kDbKindField,
};

constexpr FieldSpec kLococcupFields[] = {
    {.name = "function_code",
     .kind = FieldKind::choice,
     .width = STOCKLOC_FUNCTION_CODE_LEN,
     .argument = "FUNCTION",
     .choices = "123456ABCDEFGHI",
     .what = "a function of LOCOCCUP (1 to 6, A to I)"},
    {.name = "item_code",
     .kind = FieldKind::text,
     .width = STOCKLOC_ITEM_LEN,
     .option = "item-code",
     .required_for = "5ABCDEGH"},
    {.name = "location",
     .kind = FieldKind::text,
     .width = STOCKLOC_LOCATION_LEN,
     .option = "location",
     .required_for = "1356ABCDEFGHI"},
    {.name = "lot", .kind = FieldKind::text, .width = STOCKLOC_LOT_LEN, .option = "lot"},
    {.name = "quantity",
     .kind = FieldKind::signed_decimal,
     .width = STOCKLOC_MEASURE_LEN,
     .decimals = STOCKLOC_MEASURE_DECIMALS,
     .option = "quantity",
     .fallback = "0",
     .help = "to place (B), lots to add (E), items to add (I)",
     .required_for = "BEI"},
    {.name = "unique_flag",
     .kind = FieldKind::flag,
     .width = STOCKLOC_FLAG_LEN,
     .option = "unique-flag",
     .fallback = "N",
     .help = "S = single-use location"},
    {.name = "mixed_items_flag",
     .kind = FieldKind::flag,
     .width = STOCKLOC_FLAG_LEN,
     .option = "mixed-items-flag",
     .fallback = "S",
     .help = "S = several items may share"},
    {.name = "items",
     .kind = FieldKind::digits,
     .width = STOCKLOC_COUNT_LEN,
     .option = "items",
     .fallback = "0",
     .help = "the maximum of distinct items (0 = none)",
     .output_for = "3"},
    {.name = "mixed_lots_flag",
     .kind = FieldKind::flag,
     .width = STOCKLOC_FLAG_LEN,
     .option = "mixed-lots-flag",
     .fallback = "S",
     .help = "S = several lots may share"},
    {.name = "lots",
     .kind = FieldKind::digits,
     .width = STOCKLOC_COUNT_LEN,
     .option = "lots",
     .fallback = "0",
     .help = "the maximum of lots (0 = none)",
     .output_for = "56"},
    {.name = "weight",
     .kind = FieldKind::decimal,
     .width = STOCKLOC_MEASURE_LEN,
     .decimals = STOCKLOC_MEASURE_DECIMALS,
     .option = "weight",
     .fallback = "0",
     .help = "the maximum weight (B; 0 = none)",
     .output_for = "1"},
    {.name = "volume",
     .kind = FieldKind::decimal,
     .width = STOCKLOC_MEASURE_LEN,
     .decimals = STOCKLOC_MEASURE_DECIMALS,
     .option = "volume",
     .fallback = "0",
     .help = "the maximum volume (B; 0 = none)",
     .output_for = "1"},
    {.name = "area",
     .kind = FieldKind::decimal,
     .width = STOCKLOC_MEASURE_LEN,
     .decimals = STOCKLOC_MEASURE_DECIMALS,
     .option = "area",
     .fallback = "0",
     .help = "the maximum area (B; 0 = none)",
     .output_for = "1"},
    kReturnCodeField,
    kCompanyField,
    kUnitField,
    kDbKindField,
};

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

CallReport call_entry(Session& session, Connection& connection, const EntryTable& entry,
                      FieldRecord& record) {
  if (record.fields().data() != entry.fields.data())
    throw std::logic_error("a record of another entry's table");
  session.complete(record, connection);
  void* function = session.entry(entry.program);
  SQLHENV* env = connection.env_handle();
  SQLHDBC* dbc = connection.conn_handle();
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
