// The sixteen fields of one STKAVAIL call, as a host holds them, with a default for each.
// Outputs start with values no answer gives, so a field left alone is seen as such.
#pragma once

#include <sql.h>

#include <string>
#include <string_view>

#include "common/entry_params.h"
#include "common/fields.h"
#include "stockloc.h"

namespace stockloc::stkavail_test {

inline constexpr std::string_view kUntouchedDate = "77777777";
inline constexpr std::string_view kUntouchedQuantity = "88888888888";

struct StkavailCall {
  STOCKLOC_STKAVAIL_PARAMS(STOCKLOC_TEXT_FIELD)
  STOCKLOC_CONTEXT_PARAMS(STOCKLOC_TEXT_FIELD)

  StkavailCall() {
    function_code.set("3");
    item_code.set("PECA-A");
    entry_date.set(kUntouchedDate);
    quantity.set(kUntouchedQuantity);
    location_class.set("6");
    access_flag.set("N");
    return_code.set("12345");
    company.set("01");
    unit.set("NORTE");
  }

  // A call of `function` with the given keys and the defaults for the rest.
  static StkavailCall of(std::string_view function, std::string_view group, std::string_view item,
                         std::string_view location, std::string_view lot) {
    StkavailCall c;
    c.function_code.set(function);
    c.group_code.set(group);
    c.item_code.set(item);
    c.location.set(location);
    c.lot.set(lot);
    return c;
  }

  int run(stockloc_stkavail_fn entry, SQLHENV* env, SQLHDBC* conn) {
    return entry(STOCKLOC_STKAVAIL_PARAMS(STOCKLOC_FIELD_ARGUMENT)
                     STOCKLOC_CONTEXT_PARAMS(STOCKLOC_FIELD_ARGUMENT) env,
                 conn);
  }

  std::string code() const { return std::string(return_code.view()); }
  std::string quantity_digits() const { return std::string(quantity.view()); }
  std::string date_digits() const { return std::string(entry_date.view()); }

  // Every field but the return code, for comparing a whole call before and after.
  std::string all_fields() const {
    std::string s;
#define STOCKLOC_FIELD_VIEW(name, kind, width, decimals, direction) \
  if (std::string_view(#name) != "return_code") s.append(name.view()).push_back('|');
    STOCKLOC_STKAVAIL_PARAMS(STOCKLOC_FIELD_VIEW)
    STOCKLOC_CONTEXT_PARAMS(STOCKLOC_FIELD_VIEW)
#undef STOCKLOC_FIELD_VIEW
    return s;
  }
};

}  // namespace stockloc::stkavail_test
