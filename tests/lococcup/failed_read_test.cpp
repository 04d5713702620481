// LOCOCCUP on the fake ODBC layer: what no real driver shows on demand. Functions that do
// nothing make no ODBC call at all; a read that fails at any step answers "09999" and never
// a passing check or a zero measurement; the statements sent.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "stockloc.h"
#include "tests/faults/fake_odbc/fake_odbc.h"
#include "tests/faults/fake_odbc/fake_root.h"
#include "tests/lococcup/occupancy_call.h"

namespace stockloc::testing_lococcup {
namespace {

using namespace std::literals;

using fake::Call;

stockloc_lococcup_fn lococcup() {
  static stockloc_lococcup_fn fn =
      fake::root_entry<stockloc_lococcup_fn>("PGMS/STK/LOCOCCUP.so", "LOCOCCUP");
  return fn;
}

bool contains(const std::string& text, const char* part) {
  return text.find(part) != std::string::npos;
}

// Rows that make every statement deliver something: items, counts, measures, totals.
std::vector<fake::Row> answer(const fake::Executed& e) {
  if (contains(e.text, "SELECT AESTQ_COD_ITEM,COUNT(*)")) return {{"ITEM-A", "2"}, {"ITEM-B", "1"}};
  if (contains(e.text, "COUNT(*)")) return {{"1"}};
  if (contains(e.text, "FROM ENGAITCD WHERE")) return {{"1.00000", "1.00000", "1.00000"}};
  if (contains(e.text, "SUM(")) return {{"10.5", "20.5", "30.5"}};
  if (contains(e.text, "GROUP BY")) return {{"ITEM-B"}, {"ITEM-C"}};
  return {};  // the presence checks find nothing
}

// A call whose flags make the function read the database and whose limits pass when the
// reads succeed.
OccupancyCall reading_call(const char* function) {
  OccupancyCall c;
  c.function_code.set(function);
  c.env = fake::env_handle();
  c.dbc = fake::conn_handle();
  c.unique_flag.set("N");
  c.mixed_items_flag.set("S");
  c.mixed_lots_flag.set("S");
  c.items.set(number("99"));
  c.lots.set(number("99"));
  c.quantity.set(number("1"));
  c.weight.set(number("1000"));
  c.volume.set(number("1000"));
  c.area.set(number("1000"));
  return c;
}

class OccupancyOnFake : public ::testing::Test {
 protected:
  void SetUp() override {
    fake::reset();
    fake::respond(answer);
  }
  static OccupancyCall call(const char* function) { return reading_call(function); }
};

TEST_F(OccupancyOnFake, NoWorkMeansNoDatabaseAndNoParameterChanged) {
  for (const char* code : {"2", "4", "7", "a", "i", " ", "0", "J"}) {
    fake::reset();
    OccupancyCall c = call(code);
    const OccupancyCall before = c;
    c.run(lococcup());
    EXPECT_EQ(c.code(), "00000"sv) << code;
    EXPECT_EQ(fake::total_calls(), 0) << code;
    EXPECT_EQ(c.items.view(), before.items.view()) << code;
    EXPECT_EQ(c.lots.view(), before.lots.view()) << code;
    EXPECT_EQ(c.weight.view(), before.weight.view()) << code;
    EXPECT_EQ(c.volume.view(), before.volume.view()) << code;
    EXPECT_EQ(c.area.view(), before.area.view()) << code;
    EXPECT_EQ(c.quantity.view(), before.quantity.view()) << code;
  }
}

TEST_F(OccupancyOnFake, EveryFunctionPassesWhenItsReadsSucceed) {
  for (const char* code : {"1", "3", "5", "6", "A", "B", "C", "D", "E", "F", "G", "H", "I"}) {
    OccupancyCall c = call(code);
    c.run(lococcup());
    EXPECT_EQ(c.code(), "00000"sv) << code;
  }
}

// Which call of kind `step`, counted from the start of a clean run of `function`, is the
// first one of its `statement`-th statement; 0 when there is none.
int first_call_of_statement(const char* function, Call step, int statement) {
  fake::reset();
  fake::respond(answer);
  OccupancyCall c = reading_call(function);
  c.run(lococcup());
  int seen = 0;
  int current = 1;
  for (const fake::Event& e : fake::events()) {
    if (e.call == step && ++seen && current == statement) return seen;
    if (e.call == Call::free_stmt) ++current;
  }
  return 0;
}

// Each function that reads, failing at each step of each of its statements.
TEST_F(OccupancyOnFake, AFailedReadAnswers09999) {
  struct Function {
    const char* code;
    int statements;
  };
  const Function functions[] = {{"1", 1}, {"3", 1}, {"5", 1}, {"6", 1}, {"A", 2},
                                {"B", 2}, {"C", 1}, {"D", 1}, {"E", 1}, {"F", 1},
                                {"G", 1}, {"H", 1}, {"I", 1}};
  const Call steps[] = {Call::alloc_stmt, Call::bind_parameter, Call::exec_direct, Call::bind_col,
                        Call::fetch};
  for (const Function& f : functions) {
    for (int statement = 1; statement <= f.statements; ++statement) {
      for (Call step : steps) {
        const std::string where = std::string(f.code) + " statement " + std::to_string(statement) +
                                  " " + fake::name(step);
        const int occurrence = first_call_of_statement(f.code, step, statement);
        ASSERT_GT(occurrence, 0) << where;
        fake::reset();
        fake::respond(answer);
        fake::fail(step, occurrence);
        OccupancyCall c = call(f.code);
        c.run(lococcup());
        EXPECT_EQ(c.code(), "09999"sv) << where;
        EXPECT_EQ(fake::open_statements(), 0) << where;
        EXPECT_GE(fake::reports().size(), 1u) << where;
        const std::string code = f.code;
        if (code == "1") {
          EXPECT_EQ(c.weight.view(), "00000000000"sv) << where;
          EXPECT_EQ(c.volume.view(), "00000000000"sv) << where;
          EXPECT_EQ(c.area.view(), "00000000000"sv) << where;
        }
        if (code == "3") {
          EXPECT_EQ(c.items.view(), "00000"sv) << where;
        }
        if (code == "5" || code == "6") {
          EXPECT_EQ(c.lots.view(), "00000"sv) << where;
        }
      }
    }
  }
}

// A counting loop whose fetch fails after some rows: the partial count is not taken for
// the answer, and the check it feeds does not pass.
TEST_F(OccupancyOnFake, AFetchFailingAfterRowsAnswers09999) {
  for (const char* code : {"3", "6", "C", "I"}) {
    fake::reset();
    fake::respond(answer);
    fake::fail(Call::fetch, 2);
    OccupancyCall c = call(code);
    c.run(lococcup());
    EXPECT_EQ(c.code(), "09999"sv) << code;
    if (std::string(code) == "3") {
      EXPECT_EQ(c.items.view(), "00000"sv);
    }
    if (std::string(code) == "6") {
      EXPECT_EQ(c.lots.view(), "00000"sv);
    }
  }
}

// A fetch that returns SQL_SUCCESS_WITH_INFO (a value cut) is a failed read too.
TEST_F(OccupancyOnFake, AFetchWithInfoAnswers09999) {
  for (const char* code : {"1", "B", "3", "5"}) {
    fake::reset();
    fake::respond(answer);
    fake::fail(Call::fetch, 1, SQL_SUCCESS_WITH_INFO);
    OccupancyCall c = call(code);
    c.run(lococcup());
    EXPECT_EQ(c.code(), "09999"sv) << code;
  }
}

// A failed drop is reported but is no failed read: the check keeps what it found.
TEST_F(OccupancyOnFake, AFailedDropDoesNotChangeTheAnswer) {
  fake::respond([](const fake::Executed& e) {
    return contains(e.text, "GROUP BY") ? std::vector<fake::Row>{}
                                        : std::vector<fake::Row>{{"ITEM-B"}};
  });
  fake::fail(Call::free_stmt, 1);
  OccupancyCall c = call("G");
  c.run(lococcup());
  EXPECT_EQ(c.code(), "01497"sv);
}

// The statement each step sends, with its values at full width.
TEST_F(OccupancyOnFake, SendsEachStepsStatement) {
  const std::string where_location =
      " FROM ADMAESTQ WHERE AESTQ_EMPRESA = ? AND AESTQ_UNIDADE = ? AND AESTQ_LOCALIZACAO = ?";
  const std::string company = "01", unit = "NORTE   ", location = "L-01      ";
  const std::string item = "ITEM-A          ", lot = "LOT-1          ";
  struct Expected {
    const char* code;
    const char* unique_flag;
    const char* mixed_items_flag;
    const char* mixed_lots_flag;
    std::string text;
    std::vector<std::string> values;
  };
  const std::vector<Expected> cases = {
      {"F", "N", "N", "N", "SELECT AESTQ_COD_ITEM" + where_location, {company, unit, location}},
      {"G",
       "N",
       "N",
       "N",
       "SELECT AESTQ_COD_ITEM" + where_location + " AND AESTQ_COD_ITEM <> ?",
       {company, unit, location, item}},
      {"H",
       "N",
       "N",
       "N",
       "SELECT AESTQ_COD_ITEM" + where_location + " AND AESTQ_COD_ITEM = ? AND AESTQ_LOTE <> ?",
       {company, unit, location, item, lot}},
      {"C",
       "N",
       "S",
       "N",
       "SELECT AESTQ_COD_ITEM" + where_location +
           " AND AESTQ_COD_ITEM <> ? GROUP BY AESTQ_COD_ITEM",
       {company, unit, location, item}},
      {"3",
       "N",
       "N",
       "N",
       "SELECT AESTQ_COD_ITEM" + where_location + " GROUP BY AESTQ_COD_ITEM",
       {company, unit, location}},
      {"D",
       "N",
       "N",
       "S",
       "SELECT COUNT(*)" + where_location + " AND AESTQ_COD_ITEM = ? AND AESTQ_LOTE <> ?",
       {company, unit, location, item, lot}},
      {"5",
       "N",
       "N",
       "N",
       "SELECT COUNT(*) FROM ADMAESTQ WHERE AESTQ_EMPRESA = ? AND AESTQ_UNIDADE = ? AND "
       "AESTQ_COD_ITEM = ? AND AESTQ_LOCALIZACAO = ?",
       {company, unit, item, location}},
      {"6",
       "N",
       "N",
       "N",
       "SELECT AESTQ_COD_ITEM,COUNT(*)" + where_location + " GROUP BY AESTQ_COD_ITEM",
       {company, unit, location}},
      {"1",
       "N",
       "N",
       "N",
       "SELECT SUM(AITCD_PESO * AESTQ_QTD_ESTOQUE),SUM(AITCD_VOLUME * AESTQ_QTD_ESTOQUE),"
       "SUM(AITCD_AREA * AESTQ_QTD_ESTOQUE) FROM ADMAESTQ,ENGAITCD WHERE AESTQ_EMPRESA = ? AND "
       "AESTQ_UNIDADE = ? AND AESTQ_LOCALIZACAO = ? AND AITCD_COD_ITEM = AESTQ_COD_ITEM",
       {company, unit, location}},
      {"B",
       "N",
       "N",
       "N",
       "SELECT AITCD_VOLUME,AITCD_PESO,AITCD_AREA FROM ENGAITCD WHERE AITCD_COD_ITEM = ?",
       {item}},
  };
  for (const Expected& k : cases) {
    fake::reset();
    OccupancyCall c = call(k.code);
    c.unique_flag.set(k.unique_flag);
    c.mixed_items_flag.set(k.mixed_items_flag);
    c.mixed_lots_flag.set(k.mixed_lots_flag);
    c.run(lococcup());
    ASSERT_EQ(fake::executed().size(), 1u) << k.code;
    EXPECT_EQ(fake::executed()[0].text, k.text) << k.code;
    EXPECT_EQ(fake::executed()[0].values, k.values) << k.code;
  }
}

}  // namespace
}  // namespace stockloc::testing_lococcup
