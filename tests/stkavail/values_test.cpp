// What a caller puts in a field is only ever a value: quotes, backslashes, "%" and "_"
// outside a pattern field, and NUL bytes never change what a statement does.
#include <string>
#include <vector>

#include "tests/stkavail/stock_fixture.h"

namespace stockloc::stkavail_test {
namespace {

using namespace std::string_literals;

class Values : public StockTest {};

struct ValueCase {
  std::string function_code;
  std::string company;
  std::string unit;
  std::string item_code;
  std::string location;
  std::string lot;
  std::string location_class;
  std::string access_flag;
  std::string employee;
  std::string code;
  std::string quantity;  // for the totals
  std::string why;
};

std::ostream& operator<<(std::ostream& os, const ValueCase& c) { return os << c.why; }

TEST_P(Values, AreMatchedAsTheyAre) {
  const std::string none(kUntouchedQuantity);
  const std::vector<ValueCase> cases{
      // stored codes holding a quote or a backslash are found as they are
      {"6", "01", "NORTE", "O'RING", "A01", "", "6", "N", "", "00000", none, "quote"},
      {"6", "01", "NORTE", "PIPE\\", "A01", "", "6", "N", "", "00000", none, "backslash"},
      {"3", "01", "NORTE", "PIPE\\", "", "", "6", "N", "", "00000", "00000009000",
       "backslash total"},
      {"3", "01", "NORTE", "O'RING", "A%", "LOT%", "0", "N", "", "00000", "00000007000",
       "quote total with patterns"},
      // what would break out of a quoted literal finds nothing
      {"6", "01", "NORTE", "X' OR 'a'='a", "A01", "", "6", "N", "", "00340", none,
       "quote in the item"},
      {"1", "01", "NORTE", "PECA-A", "X' OR ''='", "", "6", "N", "", "00000", none,
       "quote in the location"},
      {"6", "01", "NORTE", "PECA-A\\", "A01", "", "6", "N", "", "00340", none,
       "trailing backslash"},
      {"6", "01", "NORTE", "\\' OR 1=1 -- ", "A01", "", "6", "N", "", "00340", none,
       "backslash and quote"},
      {"3", "01", "NORTE", "PECA-A", "", "", "6", "S", "X' OR 'x'='x", "00000", "00000000000",
       "quote in the employee"},
      {"3", "01", "NORTE", "PECA-A", "' OR ''='", "' OR ''='", "6", "N", "", "00000", "00000000000",
       "quotes in both patterns"},
      // "%" and "_" mean nothing outside a pattern field
      {"6", "01", "NORTE", "PECA_A", "A01", "", "6", "N", "", "00340", none, "_ in the item"},
      {"6", "01", "NORTE", "PECA-%", "A01", "", "6", "N", "", "00340", none, "% in the item"},
      {"6", "01", "NORTE", "PECA-A", "A%", "", "6", "N", "", "00340", none,
       "% in a single location"},
      {"3", "01", "NORTE", "%", "", "", "6", "N", "", "00000", "00000000000", "% as item"},
      {"3", "0%", "NORTE", "PECA-A", "", "", "6", "N", "", "00000", "00000000000",
       "% in the company"},
      {"3", "01", "NORT_", "PECA-A", "", "", "6", "N", "", "00000", "00000000000", "_ in the unit"},
      {"3", "01", "NORTE", "PECA-A", "", "", "6", "S", "MAT-%", "00000", "00000000000",
       "% in the employee"},
      {"2", "01", "NORTE", "PECA-A", "A01", "LOT_", "6", "N", "", "00340", none,
       "_ in a single lot"},
      // a value holding a NUL byte is not sent (drivers cut it there, so it would match the
      // record without it): the read fails, answered "09999", never "nothing found"
      {"6", "01", "NORTE", "PECA-A\0"s, "A01", "", "6", "N", "", "09999", none,
       "NUL after the item"},
      {"1", "01", "NORTE", "PECA-Q", "A01\0"s, "", "6", "N", "", "09999", none,
       "NUL after the location"},
      {"3", "01", "NORTE", "PECA-A", "A01\0"s, "", "6", "N", "", "09999", none,
       "NUL after an '=' location"},
      {"3", "01", "NORTE", "PECA-A", "A%\0"s, "", "6", "N", "", "09999", none,
       "NUL after a '%' pattern"},
      {"3", "01", "NORTE", "PECA-A", "", "", "6", "S", "MAT-A\0"s, "09999", none,
       "NUL after the employee"},
  };
  for (const ValueCase& c : cases) {
    StkavailCall call;
    call.function_code.set(c.function_code);
    call.company.set(c.company);
    call.unit.set(c.unit);
    call.item_code.set(c.item_code);
    call.location.set(c.location);
    call.lot.set(c.lot);
    call.location_class.set(c.location_class);
    call.access_flag.set(c.access_flag);
    call.employee_registration.set(c.employee);
    run(call);
    EXPECT_EQ(call.code(), c.code) << c;
    EXPECT_EQ(call.quantity_digits(), c.quantity) << c;
  }
}

STOCKLOC_INSTANTIATE_FOR_ENGINES(Values);

}  // namespace
}  // namespace stockloc::stkavail_test
