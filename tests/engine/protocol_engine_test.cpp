// The statement protocol on real drivers: fetched values at full width whatever the engine
// returns, statements nested on one connection, bound values that find exactly their own
// row, and a failing statement reported by SQLNOTE.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/statement.h"
#include "tests/support/engine_test.h"

namespace stockloc {
namespace {

// Runs the statement protocol on each engine's real driver. SetUp takes the handles from the test
// database, and params() passes pointers to the fixture's fields into a CallContext. Each test
// then builds a Sql text and opens a Statement that fetches into local fields. Failures arrive in
// return_code, which starts at "00000" and is checked once the statements are gone.
class ProtocolOnEngine : public testsupport::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // A skip in the base SetUp returns only from that function, so it must be tested here before
    // the database is touched.
    if (IsSkipped()) return;
    env = database().env();
    conn = database().dbc();
  }

  // The context gets addresses, not copies, so it must not outlive the fixture.
  ContextParams params() {
    return {return_code.data(), company.data(), unit.data(), db_kind.data(), &env, &conn};
  }

  Text<5> return_code{"00000"};
  Text<2> company{"01"};
  Text<8> unit{"NORTE"};
  Text<15> db_kind;
  SQLHENV env = nullptr;
  SQLHDBC conn = nullptr;
};

TEST_P(ProtocolOnEngine, FetchedValuesKeepTheirFieldsWidthAndKind) {
  CallContext ctx(params());
  Text<10> code;
  Count count;
  NumberText product;
  NumberText nothing;
  Digits<8> date;
  // SQLite has no DATE type: its cast would turn the text into the number 1999, so the plain text
  // is selected there.
  const char* date_expression =
      GetParam() == db::Engine::sqlite ? "'1999-01-02'" : "CAST('1999-01-02' AS DATE)";
  Sql sql("SELECT 'AB', 3, ");
  sql.text("CAST(12345.123 AS DECIMAL(11,3)) * CAST(1.00001 AS DECIMAL(15,5)), NULL, ");
  sql.text(date_expression);
  Measure m;
  {
    Statement st(ctx, sql,
                 {Column::text(code), Column::count(count), Column::number(product, scale::product),
                  Column::number(nothing, scale::measure), Column::date(date)});
    ASSERT_TRUE(st.fetch());
    // convert needs the open statement, hence the block. 12345.123 x 1.00001 is 12345.24645123,
    // and the measure keeps three decimals without a point: "00012345246".
    st.convert(product, m);
  }
  EXPECT_EQ(code.view(), "AB        ");
  EXPECT_EQ(count.view(), "00003");
  // 12345.24645123 on every engine: longer than 13 characters on those that keep 8 decimals.
  EXPECT_EQ(m.view(), "00012345246");
  // A NULL number leaves the field blank, and the return code below shows that it is no error.
  EXPECT_EQ(nothing.view(), std::string(18, ' '));
  EXPECT_EQ(date.view(), "19990102");
  EXPECT_EQ(return_code, "00000");
}

TEST_P(ProtocolOnEngine, AStatementRunsWhileAnotherHasRowsPending) {
  db::Rows rows;
  for (const char* item : {"A", "B", "C"}) {
    for (const char* lot : {"L1", "L2"}) {
      rows.push_back({"01", "NORTE", item, "R01", lot, "1.000", "20240101"});
    }
  }
  database().insert("ADMAESTQ", rows);
  CallContext ctx(params());
  Text<16> item;
  Count lots;
  std::vector<std::string> seen;
  {
    const Sql sql("SELECT AESTQ_COD_ITEM FROM ADMAESTQ GROUP BY AESTQ_COD_ITEM ORDER BY 1");
    Statement outer(ctx, sql, {Column::text(item)});
    outer.for_each_row([&] {
      Sql inner("SELECT COUNT(*) FROM ADMAESTQ WHERE AESTQ_COD_ITEM = ");
      inner.value(item);
      Statement st(ctx, inner, {Column::count(lots)});
      // A failed assertion leaves only the lambda, and the item is then missing from seen.
      ASSERT_TRUE(st.fetch());
      seen.push_back(std::string(item.trimmed()) + "=" + std::string(lots.view()));
    });
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"A=00002", "B=00002", "C=00002"}));
  EXPECT_EQ(return_code, "00000");
}

TEST_P(ProtocolOnEngine, ABoundValueFindsExactlyItsOwnRow) {
  // Each code is special to SQL, LIKE or ODBC, or close to another one. Taken as a pattern, "A%"
  // would also find "AB" and "A"; pasted between quotes, the last would match every row.
  const std::vector<std::string> items = {"O'RING", "PIPE\\",  "PIPE\\'", "A%", "A_",
                                          "A?",     "A{fn X}", "AB",      "A",  "' OR 1=1 --"};
  db::Rows rows;
  for (const std::string& i : items)
    rows.push_back({"01", "NORTE", i, "R01", "L1", "1.000", "20240101"});
  database().insert("ADMAESTQ", rows);
  CallContext ctx(params());
  for (const std::string& wanted : items) {
    SCOPED_TRACE(wanted);
    Text<16> key(wanted);
    Text<16> item;
    Sql sql("SELECT AESTQ_COD_ITEM FROM ADMAESTQ WHERE AESTQ_EMPRESA = ");
    sql.value(company).text(" AND AESTQ_COD_ITEM = ").value(key);
    Statement st(ctx, sql, {Column::text(item)});
    std::vector<std::string> found;
    st.for_each_row([&] { found.emplace_back(item.trimmed()); });
    EXPECT_EQ(found, std::vector<std::string>{wanted});
  }
  EXPECT_EQ(return_code, "00000");
}

TEST_P(ProtocolOnEngine, AFailingStatementIsReportedAndIsNeverASuccess) {
  CallContext ctx(params());
  Text<16> item;
  ::testing::internal::CaptureStderr();
  {
    const Sql sql("SELECT NO_SUCH_COLUMN FROM ADMAESTQ");
    Statement st(ctx, sql, {Column::text(item)});
    EXPECT_FALSE(st.fetch());
  }
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("SQLNOTE"), std::string::npos) << err;
  // fetch also returns false when no row is left, so the code is what tells a failure from an
  // empty result.
  EXPECT_EQ(return_code, "09999");
}

STOCKLOC_INSTANTIATE_FOR_ENGINES(ProtocolOnEngine);

}  // namespace
}  // namespace stockloc
