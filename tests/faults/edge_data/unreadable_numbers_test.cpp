// Numbers that the schemas accept but that are no numbers to read: NaN in PostgreSQL's
// NUMERIC, and on SQLite (whose DECIMAL and INTEGER columns keep what they are given) text
// with a thousands separator, a word, a blob, and infinities. Wherever the entries read one,
// the read fails: "09999" and one line on standard error naming the column and showing its
// text, never the answer that a zero ("no limit", "no stock") would give. MariaDB in strict
// mode refuses every one of them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "stockloc.h"
#include "tests/lococcup/occupancy_call.h"
#include "tests/rsvcheck/order_check.h"
#include "tests/stkavail/stkavail_call.h"
#include "tests/support/engine_test.h"

namespace stockloc::edge_data {
namespace {

struct BadNumber {
  std::string sql;    // as written in a statement
  std::string shown;  // as the driver returns it
  bool positive;      // compares above zero
  bool summed;        // what the engine's SUM makes of it is no number either
};

// Where a bad number goes, how it is taken away again, and the call that reads it.
struct Place {
  std::string what;
  std::string column;  // as the report names it
  std::string put;     // "?" stands for the number
  std::string restore;
  std::string (*call)(SQLHENV, SQLHDBC);
  bool integer_column;
  bool needs_positive;  // the statement reads only values above zero
  bool sums;            // the statement reads the number's SUM
};

std::string order(const std::string& number, SQLHENV env, SQLHDBC dbc) {
  return testing::OrderCheck(number).run(RSVCHECK, env, dbc);
}

const std::vector<Place>& places() {
  static const std::vector<Place> v = {
      // Order 10 answers "01494" with R06's maximum weight of 100.000.
      {"maximum weight of R06, order 10", "ALOCA_MAX_PESO",
       "UPDATE GRLALOCA SET ALOCA_MAX_PESO = ? WHERE ALOCA_LOCALIZACAO = 'R06'",
       "UPDATE GRLALOCA SET ALOCA_MAX_PESO = 100.000 WHERE ALOCA_LOCALIZACAO = 'R06'",
       [](SQLHENV env, SQLHDBC dbc) { return order("0000000010", env, dbc); }, false, false, false},
      // Order 8 answers "01498" with R04's maximum of 2 items.
      {"maximum items of R04, order 8", "ALOCA_MAX_ITENS",
       "UPDATE GRLALOCA SET ALOCA_MAX_ITENS = ? WHERE ALOCA_LOCALIZACAO = 'R04'",
       "UPDATE GRLALOCA SET ALOCA_MAX_ITENS = 2 WHERE ALOCA_LOCALIZACAO = 'R04'",
       [](SQLHENV env, SQLHDBC dbc) { return order("0000000008", env, dbc); }, true, false, false},
      // Order 14 answers "00000": 50 of PECA-F reserved, 60 available.
      {"a stock row of PECA-F in EXP-01, order 14", "SUM(AESTQ_QTD_ESTOQUE)",
       "INSERT INTO ADMAESTQ (AESTQ_EMPRESA, AESTQ_UNIDADE, AESTQ_COD_ITEM, AESTQ_LOCALIZACAO, "
       "AESTQ_LOTE, AESTQ_QTD_ESTOQUE, AESTQ_DATA_ENTRADA) VALUES ('01', 'NORTE   ', "
       "'PECA-F          ', 'EXP-01    ', 'BAD            ', ?, '20240101')",
       "DELETE FROM ADMAESTQ WHERE AESTQ_LOTE = 'BAD'",
       [](SQLHENV env, SQLHDBC dbc) { return order("0000000014", env, dbc); }, false, true, true},
      {"the quantity of a lot, STKAVAIL 2", "AESTQ_QTD_ESTOQUE",
       "INSERT INTO ADMAESTQ (AESTQ_EMPRESA, AESTQ_UNIDADE, AESTQ_COD_ITEM, AESTQ_LOCALIZACAO, "
       "AESTQ_LOTE, AESTQ_QTD_ESTOQUE, AESTQ_DATA_ENTRADA) VALUES ('01', 'NORTE   ', "
       "'BAD-Q           ', 'EXP-01    ', 'BAD            ', ?, '20240101')",
       "DELETE FROM ADMAESTQ WHERE AESTQ_LOTE = 'BAD'",
       [](SQLHENV env, SQLHDBC dbc) {
         auto c = stkavail_test::StkavailCall::of("2", "", "BAD-Q", "EXP-01", "BAD");
         c.run(STKAVAIL, &env, &dbc);
         return c.code();
       },
       false, true, false},
      // LOCOCCUP "B" for one more PECA-A at R06 passes with its unit weight of 1.5 kg.
      {"unit weight of PECA-A, LOCOCCUP B", "AITCD_PESO",
       "UPDATE ENGAITCD SET AITCD_PESO = ? WHERE AITCD_COD_ITEM = 'PECA-A'",
       "UPDATE ENGAITCD SET AITCD_PESO = 1.50000 WHERE AITCD_COD_ITEM = 'PECA-A'",
       [](SQLHENV env, SQLHDBC dbc) {
         testing_lococcup::OccupancyCall c;
         c.function_code.set("B");
         c.item_code.set("PECA-A");
         c.location.set("R06");
         c.quantity.set(testing_lococcup::number("1"));
         c.weight.set(testing_lococcup::number("100"));
         c.env = env;
         c.dbc = dbc;
         c.run(LOCOCCUP);
         return std::string(c.code());
       },
       false, false, false},
  };
  return v;
}

std::vector<BadNumber> bad_numbers(db::Engine engine) {
  switch (engine) {
    case db::Engine::sqlite:
      // SQLite's SUM reads text and blobs as the number they begin with (0 when none).
      return {{"'100,000'", "100,000", true, false},
              {"'abc'", "abc", true, false},
              {"X'41'", "X'41'", true, false},
              {"1e999", "Inf", true, true},
              {"-1e999", "-Inf", false, true}};
    case db::Engine::postgresql:
      return {{"'NaN'", "NaN", true, true}};
    case db::Engine::mariadb:
      return {{"'NaN'", "", true, true},
              {"'100,000'", "", true, true},
              {"'abc'", "", true, true},
              {"X'41'", "", true, true},
              {"1e999", "", true, true}};
  }
  return {};
}

std::string with_number(std::string sql, const std::string& number) {
  sql.replace(sql.find('?'), 1, number);
  return sql;
}

class UnreadableNumbers : public testsupport::EngineTest {};

TEST_P(UnreadableNumbers, AreAFailedReadWithOneLineNamingTheColumn) {
  database().load_sample();
  const db::Engine engine = GetParam().engine;
  int cases = 0;
  for (const Place& place : places()) {
    for (const BadNumber& bad : bad_numbers(engine)) {
      SCOPED_TRACE(place.what + " = " + bad.sql);
      if (engine == db::Engine::mariadb) {
        // Strict mode: the number cannot be stored, so there is nothing unreadable to read.
        EXPECT_THROW(database().execute(with_number(place.put, bad.sql)), db::Error);
        database().execute(place.restore);
        continue;
      }
      // PostgreSQL's INTEGER holds no NaN; a read of values above zero never meets -Inf.
      if (engine == db::Engine::postgresql && place.integer_column) continue;
      if (place.needs_positive && !bad.positive) continue;
      if (place.sums && !bad.summed) continue;
      database().execute(with_number(place.put, bad.sql));
      ::testing::internal::CaptureStderr();
      const std::string code = place.call(database().env(), database().dbc());
      const std::string err = ::testing::internal::GetCapturedStderr();
      database().execute(place.restore);
      ++cases;
      EXPECT_EQ(code, "09999");
      const std::string line = place.column + ": \"" + bad.shown + "\" is not";
      EXPECT_NE(err.find(line), std::string::npos) << err;
      EXPECT_EQ(err.find("SQLNOTE"), std::string::npos) << "no ODBC call failed: " << err;
    }
  }
  // With every number put back, each call answers as the sample says.
  for (const Place& place : places()) {
    const std::string code = place.call(database().env(), database().dbc());
    EXPECT_NE(code, "09999") << place.what;
  }
  RecordProperty("cases", cases);
}

STOCKLOC_INSTANTIATE_FOR_ENGINES(UnreadableNumbers);

}  // namespace
}  // namespace stockloc::edge_data
