// What no driver shows on demand, on the fake ODBC layer: a fetch or an execute that fails,
// a total that delivers no row, an unknown function making no call at all, and the exact
// statement that reaches the driver.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/faults/fake_odbc/fake_odbc.h"
#include "tests/faults/fake_odbc/fake_root.h"
#include "tests/stkavail/stkavail_call.h"

namespace stockloc::stkavail_test {
namespace {

using fake::Call;

class Failures : public ::testing::Test {
 protected:
  void SetUp() override {
    fake::reset();
    entry = fake::root_entry<stockloc_stkavail_fn>("PGMS/STK/STKAVAIL.so", "STKAVAIL");
  }

  // Every statement answers one row: a code, or a date and a quantity, or a total.
  void answer_one_row() {
    fake::respond([](const fake::Executed& e) {
      if (e.text.rfind("SELECT SUM(", 0) == 0) return std::vector<fake::Row>{{"12.5"}};
      if (e.text.rfind("SELECT AESTQ_DATA_ENTRADA", 0) == 0)
        return std::vector<fake::Row>{{"20231231", "4.25"}};
      return std::vector<fake::Row>{{"PECA-B"}};
    });
  }

  void run(StkavailCall& call) { call.run(entry, &env, &conn); }

  stockloc_stkavail_fn entry = nullptr;
  SQLHENV env = fake::env_handle();
  SQLHDBC conn = fake::conn_handle();
};

struct FailureCase {
  std::string function_code;
  Call failing;
  SQLRETURN result;
  std::string code;
};

std::ostream& operator<<(std::ostream& os, const FailureCase& c) {
  return os << "function " << c.function_code << ", " << fake::name(c.failing) << " returning "
            << c.result;
}

// A failed read answers "09999", never a successful check nor "nothing found" ("00340",
// "00532"): those mean that the statement ran and delivered no row. The outputs keep the
// caller's values.
TEST_F(Failures, AFailedReadIsNeverASuccess) {
  const std::vector<FailureCase> cases{
      {"1", Call::fetch, SQL_ERROR, "09999"},
      {"1", Call::exec_direct, SQL_ERROR, "09999"},
      {"1", Call::fetch, SQL_SUCCESS_WITH_INFO, "09999"},
      {"1", Call::alloc_stmt, SQL_ERROR, "09999"},
      {"1", Call::bind_col, SQL_ERROR, "09999"},
      {"2", Call::fetch, SQL_ERROR, "09999"},
      {"2", Call::exec_direct, SQL_ERROR, "09999"},
      {"2", Call::fetch, SQL_SUCCESS_WITH_INFO, "09999"},
      {"2", Call::alloc_stmt, SQL_ERROR, "09999"},
      {"2", Call::bind_col, SQL_ERROR, "09999"},
      {"2", Call::bind_parameter, SQL_ERROR, "09999"},
      {"6", Call::fetch, SQL_ERROR, "09999"},
      {"6", Call::exec_direct, SQL_ERROR, "09999"},
      {"6", Call::alloc_stmt, SQL_ERROR, "09999"},
      {"6", Call::bind_col, SQL_ERROR, "09999"},
      {"3", Call::fetch, SQL_ERROR, "09999"},
      {"3", Call::exec_direct, SQL_ERROR, "09999"},
      {"3", Call::bind_col, SQL_ERROR, "09999"},
      {"4", Call::fetch, SQL_SUCCESS_WITH_INFO, "09999"},
      {"4", Call::alloc_stmt, SQL_ERROR, "09999"},
      {"5", Call::fetch, SQL_ERROR, "09999"},
      {"5", Call::bind_parameter, SQL_ERROR, "09999"},
  };
  for (const FailureCase& c : cases) {
    fake::reset();
    answer_one_row();
    fake::fail(c.failing, 1, c.result);
    StkavailCall call;
    call.function_code.set(c.function_code);
    run(call);
    EXPECT_EQ(call.code(), c.code) << c;
    EXPECT_EQ(call.date_digits(), kUntouchedDate) << c;
    EXPECT_EQ(call.quantity_digits(), kUntouchedQuantity) << c;
    EXPECT_FALSE(fake::reports().empty()) << c;
    EXPECT_EQ(fake::open_statements(), 0) << c;
  }
}

// The same statements, answered, for comparison with the failures above.
TEST_F(Failures, AnsweredRowsAreRead) {
  answer_one_row();
  StkavailCall lot_entry;
  lot_entry.function_code.set("2");
  run(lot_entry);
  EXPECT_EQ(lot_entry.code(), "00000");
  EXPECT_EQ(lot_entry.date_digits(), "31122023");
  EXPECT_EQ(lot_entry.quantity_digits(), "00000004250");

  StkavailCall other_item;
  other_item.function_code.set("1");
  run(other_item);
  EXPECT_EQ(other_item.code(), "00339");

  StkavailCall total;
  run(total);
  EXPECT_EQ(total.code(), "00000");
  EXPECT_EQ(total.quantity_digits(), "00000012500");
  EXPECT_TRUE(fake::reports().empty());
}

// No engine answers an aggregate without a row; a driver that does leaves "00532".
TEST_F(Failures, ATotalWithoutARowIsNoTotal) {
  for (const char* function_code : {"3", "4", "5"}) {
    fake::reset();
    StkavailCall call;
    call.function_code.set(function_code);
    run(call);
    EXPECT_EQ(call.code(), "00532") << "function " << function_code;
    EXPECT_EQ(call.quantity_digits(), kUntouchedQuantity) << "function " << function_code;
    EXPECT_TRUE(fake::reports().empty()) << "function " << function_code;
  }
}

TEST_F(Failures, AnUnknownFunctionMakesNoCall) {
  for (const char* function_code : {" ", "7", "a"}) {
    fake::reset();
    StkavailCall call;
    call.function_code.set(function_code);
    run(call);
    EXPECT_EQ(call.code(), "00000") << "function \"" << function_code << "\"";
    EXPECT_EQ(fake::total_calls(), 0) << "function \"" << function_code << "\"";
  }
}

// What the driver receives for a total with every filter: the text with its markers, and
// each value at the width of its field.
TEST_F(Failures, TheDriverReceivesMarkersAndPaddedValues) {
  answer_one_row();
  StkavailCall call;
  call.location.set("A%");
  call.lot.set("%");
  call.location_class.set("0");
  call.access_flag.set("S");
  call.employee_registration.set("MAT-A");
  run(call);
  ASSERT_EQ(fake::executed().size(), 1u);
  const fake::Executed& e = fake::executed()[0];
  EXPECT_EQ(
      e.text,
      "SELECT SUM(AESTQ_QTD_ESTOQUE) FROM ADMAESTQ,GRLALOCA WHERE AESTQ_EMPRESA = ? "
      "AND AESTQ_UNIDADE = ? AND AESTQ_COD_ITEM = ? AND  AESTQ_LOCALIZACAO LIKE ? ESCAPE '!' AND "
      "AESTQ_QTD_ESTOQUE > 0 AND ALOCA_EMPRESA = AESTQ_EMPRESA AND ALOCA_UNIDADE = "
      "AESTQ_UNIDADE AND ALOCA_LOCALIZACAO = AESTQ_LOCALIZACAO  AND ALOCA_BLOQUEADO = "
      "'N'  AND EXISTS (SELECT * FROM GRLALOOR,GRLAMATR WHERE EMPRESA = ALOCA_EMPRESA "
      "AND UNIDADE = ALOCA_UNIDADE AND LOCAL_ESTOQUE = ALOCA_LOCALIZACAO AND ORGAO = "
      "AMATR_ORGAO AND AMATR_MATRICULA = ?) ");
  EXPECT_EQ(e.values, (std::vector<std::string>{"01", "NORTE   ", "PECA-A          ", "A%",
                                                "MAT-A          "}));
  EXPECT_EQ(e.column_sizes, (std::vector<long>{2, 8, 16, 10, 15}));
}

// A value holding a NUL byte never reaches the driver.
TEST_F(Failures, AValueWithANulByteIsNotSent) {
  answer_one_row();
  StkavailCall call;
  call.function_code.set("1");
  call.item_code.set(std::string("PECA-A\0", 7));
  run(call);
  EXPECT_EQ(call.code(), "09999");
  EXPECT_EQ(fake::calls(Call::exec_direct), 0);
}

}  // namespace
}  // namespace stockloc::stkavail_test
