// The filter builders of the stock totals: whatever the caller's fields hold, the text of a
// piece is one of the fixed texts (it depends on the class, the access flag and where "%",
// "_" and spaces stand, never on other characters), each value is bound as the field or the
// pattern trimmed (a LIKE pattern with "!" doubled), and there is one marker per value.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "common/fields.h"
#include "common/statement_builder.h"
#include "stkavail/filters.h"
#include "stockloc.h"

using namespace stockloc;
using namespace stockloc::stkavail;

namespace {

constexpr std::size_t kInput = STOCKLOC_LOCATION_CLASS_LEN + STOCKLOC_LOCATION_LEN +
                               STOCKLOC_LOT_LEN + STOCKLOC_FLAG_LEN + STOCKLOC_EMPLOYEE_LEN;

struct Fields {
  char location_class[STOCKLOC_LOCATION_CLASS_LEN];
  char location[STOCKLOC_LOCATION_LEN];
  char lot[STOCKLOC_LOT_LEN];
  char access_flag[STOCKLOC_FLAG_LEN];
  char employee[STOCKLOC_EMPLOYEE_LEN];
};

Sql build(Fields& f) {
  TextRef<STOCKLOC_LOCATION_CLASS_LEN> location_class(f.location_class);
  TextRef<STOCKLOC_LOCATION_LEN> location(f.location);
  TextRef<STOCKLOC_LOT_LEN> lot(f.lot);
  TextRef<STOCKLOC_FLAG_LEN> access_flag(f.access_flag);
  TextRef<STOCKLOC_EMPLOYEE_LEN> employee(f.employee);
  Sql sql;
  sql.append(build_location_condition(location_class, location))
      .append(build_lot_condition(lot))
      .append(build_class_condition(location_class))
      .append(build_access_condition(access_flag, employee));
  return sql;
}

// Every character but a space, "%" and "_" made "X".
void calm(char* p, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i)
    if (p[i] != ' ' && p[i] != '%' && p[i] != '_') p[i] = 'X';
}

std::string trimmed(std::string_view v) {
  return std::string(v.substr(0, v.find_last_not_of(' ') + 1));
}

// A LIKE pattern is bound with its escape character "!" doubled.
std::string escaped(std::string_view v) {
  std::string out;
  for (char c : v) {
    if (c == '!') out += '!';
    out += c;
  }
  return out;
}

bool bound_as(std::string_view value, std::string_view field) {
  return value == field || value == trimmed(field) || value == escaped(field) ||
         value == escaped(trimmed(field));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Fields f;
  std::memset(&f, ' ', sizeof f);
  std::memcpy(&f, data, size < kInput ? size : kInput);
  static_assert(sizeof(Fields) == kInput);

  const Sql sql = build(f);
  Fields harmless = f;
  calm(harmless.location, sizeof harmless.location);
  calm(harmless.lot, sizeof harmless.lot);
  calm(harmless.employee, sizeof harmless.employee);
  const Sql reference = build(harmless);

  if (sql.str() != reference.str()) __builtin_trap();
  if (sql.values().size() != reference.values().size()) __builtin_trap();
  std::size_t markers = 0;
  for (char c : sql.str()) {
    if (c == '?') ++markers;
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7f)
      __builtin_trap();
  }
  if (markers != sql.values().size()) __builtin_trap();
  for (const SqlValue& v : sql.values()) {
    const bool known = bound_as(v.value, {f.location, sizeof f.location}) ||
                       bound_as(v.value, {f.lot, sizeof f.lot}) ||
                       bound_as(v.value, {f.employee, sizeof f.employee});
    if (!known) __builtin_trap();
  }
  return 0;
}
