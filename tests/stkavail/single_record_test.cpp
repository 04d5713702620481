// Functions "1", "2" and "6" and the unknown codes, on every engine.
#include <string>

#include "tests/stkavail/stock_fixture.h"

namespace stockloc::stkavail_test {
namespace {

struct RecordCase {
  std::string function_code;
  std::string item_code;
  std::string location;
  std::string lot;
  std::string code;      // return code
  std::string date;      // entry_date after the call
  std::string quantity;  // quantity after the call
};

std::ostream& operator<<(std::ostream& os, const RecordCase& c) {
  return os << "function " << c.function_code << " item \"" << c.item_code << "\" location \""
            << c.location << "\" lot \"" << c.lot << "\"";
}

class SingleRecord : public StockTest {};

TEST_P(SingleRecord, AnswersEachCase) {
  const std::string untouched_date(kUntouchedDate), untouched_quantity(kUntouchedQuantity);
  const std::vector<RecordCase> cases{
      // another item at the location: any record counts, quantity 0 included
      {"1", "PECA-A", "A01", "", "00339", untouched_date, untouched_quantity},
      {"1", "PECA-A", "B02", "", "00000", untouched_date, untouched_quantity},
      {"1", "PECA-A", "Z01", "", "00339", untouched_date, untouched_quantity},
      {"1", "PECA-A", "", "", "00000", untouched_date, untouched_quantity},
      {"1", "PECA-A", "A01", "LOT1", "00339", untouched_date, untouched_quantity},
      // entry date and quantity of a lot: only a record above zero
      {"2", "PECA-A", "A01", "LOT1", "00000", "31122023", "00000010125"},
      {"2", "PECA-A", "L01", "LOT3", "00000", "06062023", "00000160000"},
      {"2", "PECA-N", "A01", "LOT9", "00000", "00000000", "00000001000"},
      {"2", "PECA-A", "A01", "LOT2", "00340", untouched_date, untouched_quantity},
      {"2", "PECA-A", "A01", "LOT3", "00340", untouched_date, untouched_quantity},
      {"2", "PECA-A", "A01", "LOT9", "00340", untouched_date, untouched_quantity},
      {"2", "PECA-A", "A02", "LOT3", "00340", untouched_date, untouched_quantity},
      // the item stocked at the location
      {"6", "PECA-A", "A01", "", "00000", untouched_date, untouched_quantity},
      {"6", "PECA-A", "Z01", "", "00000", untouched_date, untouched_quantity},
      {"6", "PECA-Z", "Z01", "", "00340", untouched_date, untouched_quantity},
      {"6", "PECA-B", "L01", "", "00340", untouched_date, untouched_quantity},
      {"6", "PECA-A", "", "", "00340", untouched_date, untouched_quantity},
  };
  for (const RecordCase& c : cases) {
    StkavailCall call;
    call.function_code.set(c.function_code);
    call.item_code.set(c.item_code);
    call.location.set(c.location);
    call.lot.set(c.lot);
    run(call);
    EXPECT_EQ(call.code(), c.code) << c;
    EXPECT_EQ(call.date_digits(), c.date) << c;
    EXPECT_EQ(call.quantity_digits(), c.quantity) << c;
  }
}

TEST_P(SingleRecord, OtherUnitsAndCompaniesAreNotLookedAt) {
  StkavailCall call;
  call.function_code.set("6");
  call.item_code.set("PECA-A");
  call.location.set("A01");
  call.unit.set("OESTE");
  run(call);
  EXPECT_EQ(call.code(), "00340");

  call.function_code.set("2");
  call.unit.set("SUL");
  call.lot.set("LOT1");
  run(call);
  EXPECT_EQ(call.code(), "00000");
  EXPECT_EQ(call.quantity_digits(), "00005000000");
}

// An unknown function code runs nothing: only the return code is written.
TEST_P(SingleRecord, UnknownFunctionChangesNothingButTheReturnCode) {
  for (const char* code : {" ", "7", "a", "0", "'"}) {
    StkavailCall call;
    call.function_code.set(code);
    call.location.set("A01");
    const std::string before = call.all_fields();
    run(call);
    EXPECT_EQ(call.code(), "00000") << "function \"" << code << "\"";
    EXPECT_EQ(call.all_fields(), before) << "function \"" << code << "\"";
  }
}

// The static cursor of "SQLSERVER" + six spaces is an option every driver here accepts.
TEST_P(SingleRecord, SqlServerKindAnswersAlike) {
  StkavailCall call;
  call.function_code.set("2");
  call.location.set("A01");
  call.lot.set("LOT1");
  call.db_kind.set("SQLSERVER");
  run(call);
  EXPECT_EQ(call.code(), "00000");
  EXPECT_EQ(call.quantity_digits(), "00000010125");
}

STOCKLOC_INSTANTIATE_FOR_ENGINES(SingleRecord);

}  // namespace
}  // namespace stockloc::stkavail_test
