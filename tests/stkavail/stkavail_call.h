// The sixteen fields of one STKAVAIL call, as a host holds them, with a default for each.
// Outputs start with values no answer gives, so a field left alone is seen as such.
#pragma once

#include <sql.h>

#include <string>
#include <string_view>

#include "common/fields.h"
#include "stockloc.h"

namespace stockloc::stkavail_test {

inline constexpr std::string_view kUntouchedDate = "77777777";
inline constexpr std::string_view kUntouchedQuantity = "88888888888";

struct StkavailCall {
  Text<STOCKLOC_FUNCTION_CODE_LEN> function_code{"3"};
  Text<STOCKLOC_GROUP_LEN> group_code;
  Text<STOCKLOC_ITEM_LEN> item_code{"PECA-A"};
  Text<STOCKLOC_LOCATION_LEN> location;
  Text<STOCKLOC_LOT_LEN> lot;
  Text<STOCKLOC_ENTRY_DATE_LEN> entry_date{kUntouchedDate};
  Text<STOCKLOC_MEASURE_LEN> quantity{kUntouchedQuantity};
  Text<STOCKLOC_LOCATION_CLASS_LEN> location_class{"6"};
  Text<STOCKLOC_FLAG_LEN> access_flag{"N"};
  Text<STOCKLOC_EMPLOYEE_LEN> employee_registration;
  Text<STOCKLOC_RETURN_CODE_LEN> return_code{"12345"};
  Text<STOCKLOC_COMPANY_LEN> company{"01"};
  Text<STOCKLOC_UNIT_LEN> unit{"NORTE"};
  Text<STOCKLOC_DB_KIND_LEN> db_kind;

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
    return entry(function_code.data(), group_code.data(), item_code.data(), location.data(),
                 lot.data(), entry_date.data(), quantity.data(), location_class.data(),
                 access_flag.data(), employee_registration.data(), return_code.data(),
                 company.data(), unit.data(), db_kind.data(), env, conn);
  }

  std::string code() const { return std::string(return_code.view()); }
  std::string quantity_digits() const { return std::string(quantity.view()); }
  std::string date_digits() const { return std::string(entry_date.view()); }

  // Every field, for comparing a whole call before and after.
  std::string all_fields() const {
    std::string s;
    for (std::string_view v :
         {function_code.view(), group_code.view(), item_code.view(), location.view(), lot.view(),
          entry_date.view(), quantity.view(), location_class.view(), access_flag.view(),
          employee_registration.view(), company.view(), unit.view(), db_kind.view()})
      s.append(v).push_back('|');
    return s;
  }
};

}  // namespace stockloc::stkavail_test
