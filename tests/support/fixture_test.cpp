// The engine fixtures and the loader on each engine of the run: a fresh database with the
// schema, codes at full width, the comparisons the components rely on, the sample data set.
#include <gtest/gtest.h>
#include <sqlext.h>

#include <cctype>
#include <cstdlib>
#include <set>
#include <stdexcept>
#include <string>

#include "db/connection_string.h"
#include "db/loader.h"
#include "tests/support/engine_test.h"

namespace stockloc::testsupport {
namespace {

using db::Engine;
using db::redacted;
using db::Rows;
using db::with_attribute;
using db::without_attribute;

// Insists on exactly one row with one column that is not NULL, so a query of the wrong shape ends
// the test with its SQL in the message instead of comparing a stray value.
std::string single_value(TestDatabase& database, const std::string& sql) {
  const Rows rows = database.query(sql);
  if (rows.size() != 1 || rows[0].size() != 1 || !rows[0][0])
    throw std::runtime_error("\"" + sql + "\" did not give one value");
  return *rows[0][0];
}

// The argument is pasted after FROM as it stands, so it may carry several tables and a WHERE
// clause, and the caller does the quoting of literals.
long count(TestDatabase& database, const std::string& from_where) {
  return std::stol(single_value(database, "SELECT COUNT(*) FROM " + from_where));
}

// --- engine list -------------------------------------------------------------------------

TEST(EngineList, NamesAreParsed) {
  const TestEngine sqlite{Engine::sqlite, Reader::owner};
  const TestEngine postgresql{Engine::postgresql, Reader::owner};
  const TestEngine mariadb{Engine::mariadb, Reader::owner};
  const TestEngine standby{Engine::postgresql, Reader::standby};
  const TestEngine read_only{Engine::postgresql, Reader::read_only};
  const TestEngine galera{Engine::mariadb, Reader::galera_node};
  const TestEngine pool{Engine::postgresql, Reader::pool};
  // The expected vectors are in the order of the list, not of the target table:
  // "postgresql,sqlite" gives postgresql first. The blank and the single trailing comma in the
  // fourth case must not produce a target.
  const struct {
    const char* list;
    std::vector<TestEngine> expected;
  } cases[] = {
      {"", {sqlite}},
      {"sqlite", {sqlite}},
      {"postgresql,sqlite", {postgresql, sqlite}},
      {" mariadb , postgresql ,", {mariadb, postgresql}},
      {"sqlite,postgresql,mariadb", {sqlite, postgresql, mariadb}},
      {"postgresql,pg-standby,pg-readonly", {postgresql, standby, read_only}},
      {"galera,mariadb,pg-pool", {galera, mariadb, pool}},
      {"patroni,postgresql", {TestEngine{Engine::postgresql, Reader::patroni}, postgresql}},
      {"mariadb-replica", {TestEngine{Engine::mariadb, Reader::replica}}},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_engine_list(c.list), c.expected) << c.list;
}

TEST(EngineList, UnknownOrRepeatedNamesAreRefused) {
  // Names are matched exactly: "SQLite" fails as unknown, not as a repeat of "sqlite", and
  // "pg_standby" is the spelling used in test names, which the list does not take.
  for (const char* list :
       {"oracle", "sqlite,SQLite", "sqlite,sqlite", "pg", "pg_standby", "pg-standby,pg-standby"})
    EXPECT_THROW(parse_engine_list(list), std::invalid_argument) << list;
}

// A server that cannot be reached fails the test that needs it, with the driver's message.
TEST(TestDatabase, AnUnreachableServerThrows) {
  const struct {
    Engine engine;
    const char* variable;
    const char* value;  // nullptr: not set
    const char* message;
  } cases[] = {
      {Engine::postgresql, "STOCKLOC_TEST_PG", nullptr, "STOCKLOC_TEST_PG is not set"},
      {Engine::postgresql, "STOCKLOC_TEST_PG",
       "Driver=PostgreSQL ANSI;Servername=127.0.0.1;Port=1;Database=x;Uid=postgres",
       "connecting with"},
      {Engine::mariadb, "STOCKLOC_TEST_MARIADB", nullptr, "STOCKLOC_TEST_MARIADB is not set"},
      {Engine::mariadb, "STOCKLOC_TEST_MARIADB",
       "Driver=MariaDB Unicode;Server=127.0.0.1;Port=1;Database=x;Uid=u;Pwd=secret", "Pwd=***"},
  };
  for (const auto& c : cases) {
    const char* saved = std::getenv(c.variable);
    // Copied before the environment is touched, because setenv and unsetenv may invalidate the
    // pointer getenv returned. Afterwards `saved` serves only to tell a variable that was unset
    // from one that was empty.
    const std::string kept = saved ? saved : "";
    if (c.value)
      setenv(c.variable, c.value, 1);
    else
      unsetenv(c.variable);
    try {
      TestDatabase database(c.engine);
      // ADD_FAILURE and not FAIL: FAIL would return from the test here and leave the changed
      // variable in place for the tests that follow.
      ADD_FAILURE() << c.variable << " reached a server";
    } catch (const std::exception& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
      // The last case connects with the password "secret"; the message may show the connection
      // string only with that value masked as "Pwd=***".
      EXPECT_EQ(std::string(e.what()).find("secret"), std::string::npos) << e.what();
    }
    // Restores the variable inside the loop, so each case starts from the environment of the run.
    // One that was not set is removed again, since an empty value is not the same as none.
    if (saved)
      setenv(c.variable, kept.c_str(), 1);
    else
      unsetenv(c.variable);
  }
}

// --- connection strings ------------------------------------------------------------------

TEST(ConnectionString, AttributesAreReplacedOrAdded) {
  // The first case finds "Database" through the key "database" and keeps the spelling of the
  // string. The second ends in ";" and must not get a doubled separator. In the third, the ";"
  // inside "{p;q}" belongs to the password and does not start a new attribute.
  const struct {
    const char* connection;
    const char* key;
    const char* value;
    const char* expected;
  } cases[] = {
      {"Driver=X;Database=a;Uid=u", "database", "b", "Driver=X;Database=b;Uid=u"},
      {"Driver=X;Uid=u;", "Database", "b", "Driver=X;Uid=u;Database=b"},
      {"Driver=X;Pwd={p;q}", "ConnSettings", "SET search_path TO s",
       "Driver=X;Pwd={p;q};ConnSettings=SET search_path TO s"},
      {"Driver=X", "Pwd", "a;b", "Driver=X;Pwd={a;b}"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(with_attribute(c.connection, c.key, c.value), c.expected) << c.connection;
  EXPECT_EQ(without_attribute("Driver=X;DB=a;Uid=u", "db"), "Driver=X;Uid=u");
  // The whole braced value has to go: stopping at the first ";" would leave "cret}" readable.
  EXPECT_EQ(redacted("Driver=X;PWD={se;cret};Uid=u"), "Driver=X;PWD=***;Uid=u");
}

TEST(ConnectionString, DriverDefaultsFillOnlyWhatIsNotSet) {
  // UseServerSidePrepare=0 is expected for the PostgreSQL driver whether it is given by name, in
  // braces or as a library path. A setting already present wins in any letter case, and a string
  // with another driver or only a DSN comes back unchanged.
  const struct {
    const char* connection;
    const char* expected;
  } cases[] = {
      {"Driver=PostgreSQL ANSI;Port=5432",
       "Driver=PostgreSQL ANSI;Port=5432;UseServerSidePrepare=0"},
      {"Driver={PostgreSQL Unicode};Uid=u",
       "Driver={PostgreSQL Unicode};Uid=u;UseServerSidePrepare=0"},
      {"driver=/usr/lib/psqlodbca.so", "driver=/usr/lib/psqlodbca.so;UseServerSidePrepare=0"},
      {"Driver=PostgreSQL ANSI;useserversideprepare=1",
       "Driver=PostgreSQL ANSI;useserversideprepare=1"},
      {"Driver=SQLite3;Database=/tmp/x", "Driver=SQLite3;Database=/tmp/x"},
      {"DSN=stock", "DSN=stock"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(db::with_driver_defaults(c.connection), c.expected) << c.connection;
}

// --- the database of a test, per engine --------------------------------------------------

class Fixture : public EngineTestOf<Engine> {};

TEST_P(Fixture, SchemaHasEveryTableEmpty) {
  // Asks the open connection which engine it talks to, so a connection string that leads to
  // another server than the parameter says is caught here.
  EXPECT_EQ(db::detect_engine(database().dbc()), GetParam());
  // The count needs the table to exist, so 0 stands for both halves of the test: the table was
  // created and holds no row.
  for (const char* table :
       {"VNDAOERE", "ADMAESTQ", "ENGAITCD", "GRLALOCA", "GRLALOOR", "GRLAMATR", "VNDADFIT"})
    EXPECT_EQ(count(database(), table), 0) << table;
}

// A replicated cluster may require a primary key on every table (Galera's
// REQUIRED_PRIMARY_KEY). Where the rows have no natural key the database numbers a surrogate
// itself: rows equal in every column go in, and the loader's rows leave the key out.
TEST_P(Fixture, EveryTableHasAPrimaryKey) {
  for (const char* table :
       {"VNDAOERE", "ADMAESTQ", "ENGAITCD", "GRLALOCA", "GRLALOOR", "GRLAMATR", "VNDADFIT"}) {
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    // The keys are read through the ODBC catalog on the owner's connection, which spares the test
    // a different system table query for each engine.
    ASSERT_TRUE(SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, database().owner_dbc(), &stmt)));
    std::string name = table;
    if (GetParam() == Engine::postgresql)  // folded to lower case, unquoted
      for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Catalog and schema are left null and the name goes with its length. The name is an ordinary
    // argument here, not SQL text, so the server does not fold its case; that is why it was
    // lowered above for PostgreSQL.
    ASSERT_TRUE(SQL_SUCCEEDED(SQLPrimaryKeys(stmt, nullptr, 0, nullptr, 0,
                                             reinterpret_cast<SQLCHAR*>(name.data()),
                                             static_cast<SQLSMALLINT>(name.size()))))
        << table;
    // SQLPrimaryKeys returns one row per key column, so a key over several columns counts more
    // than 1 and a table without a key counts 0.
    int key_columns = 0;
    while (SQL_SUCCEEDED(SQLFetch(stmt))) ++key_columns;
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    EXPECT_GT(key_columns, 0) << table;
  }

  // The two tables whose rows may repeat in full. Each sample row has 7 values, one for every
  // column except the surrogate key.
  const struct {
    const char* table;
    const char* key;
    db::Row row;
  } surrogates[] = {
      {"VNDAOERE", "AOERE_ROW_ID", {"01", "NORTE", "0000000001", "PECA-A", "L1", "R01", "2.000"}},
      {"ADMAESTQ", "AESTQ_ROW_ID", {"01", "NORTE", "PECA-A", "R01", "L1", "5.000", "20240115"}},
  };
  for (const auto& s : surrogates) {
    // These are the columns the loader fills when a caller names none. Their number must equal
    // that of the row's values, or insert(table, rows) would no longer fit the table.
    const std::vector<std::string> columns = db::row_columns(database().owner_dbc(), s.table);
    EXPECT_EQ(columns.size(), s.row.size()) << s.table;
    // Taken by value because the copy is raised to upper case for the comparison: an engine may
    // report its column names in lower case, and the key would then slip through unnoticed.
    for (std::string column : columns) {
      for (char& c : column) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      EXPECT_NE(column, s.key) << s.table;
    }
    // Stores the same row twice in one call. Two distinct key values afterwards show that the
    // database numbered the rows itself, as nothing in the data tells them apart.
    database().insert(s.table, {s.row, s.row});
    EXPECT_EQ(single_value(database(),
                           std::string("SELECT COUNT(DISTINCT ") + s.key + ") FROM " + s.table),
              "2")
        << s.table;
  }
}

TEST_P(Fixture, CodesComeBackAtFullWidth) {
  // Values follow the table's column order, quantity before date, while the query below asks for
  // the date first. The second row has a blank location and NULL for both quantity and date.
  database().insert("ADMAESTQ", {{"01", "NORTE", "PECA-A", "R01", "L1", "12.500", "20240115"},
                                 {"01", "NORTE", "PECA-B", "", "L2", std::nullopt, std::nullopt}});
  const Rows rows = database().query(
      "SELECT AESTQ_EMPRESA, AESTQ_UNIDADE, AESTQ_COD_ITEM, AESTQ_LOCALIZACAO, AESTQ_LOTE, "
      "AESTQ_DATA_ENTRADA, AESTQ_QTD_ESTOQUE FROM ADMAESTQ ORDER BY AESTQ_COD_ITEM");
  ASSERT_EQ(rows.size(), 2u);
  // Codes come back padded to their column: "NORTE" to 8 characters, "PECA-A" to 16, "R01" to 10.
  // A driver or column type that trims them would fail here.
  const db::Row first = {"01",         "NORTE   ",        "PECA-A          ",
                         "R01       ", "L1             ", "20240115"};
  // Compares the first six columns only; the seventh is the quantity, whose text differs between
  // engines.
  EXPECT_EQ(db::Row(rows[0].begin(), rows[0].begin() + 6), first);
  // A blank code is ten spaces; NULL stays NULL.
  EXPECT_EQ(rows[1][3], std::string(10, ' '));
  EXPECT_EQ(rows[1][5], std::nullopt);
  EXPECT_EQ(rows[1][6], std::nullopt);
  // The number as each engine writes it ("12.5" or "12.500"), but the same value.
  EXPECT_EQ(count(database(), "ADMAESTQ WHERE AESTQ_QTD_ESTOQUE = 12.5"), 1);
}

TEST_P(Fixture, EqualsIgnoresTrailingSpacesAndKeepsCase) {
  database().insert("ENGAITCD", {{"PECA-A", "0.02000", "1.50000", "0.05000", "CM-100"}});
  // The literal is tried without padding, with part of it and with all 16 characters, and each
  // must match the one stored row. The "<>" case is the reverse: padding alone must not make two
  // codes unequal. Lower case finds nothing, on engines with case-insensitive default collations
  // too.
  const struct {
    const char* condition;
    long expected;
  } cases[] = {
      {"AITCD_COD_ITEM = 'PECA-A'", 1},
      {"AITCD_COD_ITEM = 'PECA-A          '", 1},
      {"AITCD_COD_ITEM = 'PECA-A    '", 1},
      {"AITCD_COD_ITEM = 'peca-a'", 0},
      {"AITCD_COD_ITEM <> 'PECA-A          '", 0},
      {"AITCD_COMMC_CODE = 'CM-100'", 1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(count(database(), std::string("ENGAITCD WHERE ") + c.condition), c.expected)
        << c.condition;
}

TEST_P(Fixture, LikeSeesThePadding) {
  database().insert("GRLALOCA", {"ALOCA_EMPRESA", "ALOCA_UNIDADE", "ALOCA_LOCALIZACAO"},
                    {{"01", "NORTE", "A1B"}, {"01", "NORTE", "A1BC"}});
  // The column holds 10 characters, so the rows are "A1B" with 7 spaces and "A1BC" with 6. "A_B"
  // followed by 7 spaces fits the first only, since the second has "C" where the pattern wants a
  // space. "A_B%" leaves the rest open and fits both.
  const struct {
    const char* pattern;
    long expected;
  } cases[] = {
      {"A_B       ", 1},  // only the code of three characters: its padding matches
      {"A%", 2},         {"A_B%", 2}, {"a_b       ", 0},  // case-sensitive on every engine
      {"%C", 0},                                          // the padding follows the C
  };
  for (const auto& c : cases)
    EXPECT_EQ(
        count(database(), std::string("GRLALOCA WHERE ALOCA_LOCALIZACAO LIKE '") + c.pattern + "'"),
        c.expected)
        << c.pattern;
}

TEST_P(Fixture, ManyRowsGoInAndAutocommitStaysOn) {
  Rows rows;
  // Items run from ITEM-10000 to ITEM-10999. The fixed five digits make text order equal to number
  // order, so MAX below has to give the last row. Quantities run from 0.125 to 999.125, each used
  // once.
  for (int i = 0; i < 1000; ++i)
    rows.push_back({"01", "NORTE", "ITEM-" + std::to_string(10000 + i), "R01", "L1",
                    std::to_string(i) + ".125", "20240101"});
  database().insert("ADMAESTQ", rows);
  EXPECT_EQ(count(database(), "ADMAESTQ"), 1000);
  EXPECT_EQ(single_value(database(), "SELECT MAX(AESTQ_COD_ITEM) FROM ADMAESTQ"),
            "ITEM-10999      ");
  EXPECT_EQ(count(database(), "ADMAESTQ WHERE AESTQ_QTD_ESTOQUE = 999.125"), 1);
  // Starts as OFF so that the ON expected below can only have been written by the driver.
  SQLULEN autocommit = SQL_AUTOCOMMIT_OFF;
  // Checked after the insert: if the loader switches autocommit off for its batch, it has to
  // switch it back, or later statements of the test would stay in an open transaction.
  ASSERT_EQ(SQLGetConnectAttr(database().dbc(), SQL_ATTR_AUTOCOMMIT, &autocommit, 0, nullptr),
            SQL_SUCCESS);
  EXPECT_EQ(autocommit, SQL_AUTOCOMMIT_ON);
}

TEST_P(Fixture, AFailedInsertStoresNoRow) {
  // Two good rows come before one whose code has 17 characters for a column of 16. They must not
  // survive the failure, so the insert has to be all or nothing.
  const Rows rows = {{"GOOD-1", "1", "1", "1", "C1"},
                     {"GOOD-2", "1", "1", "1", "C1"},
                     {"SEVENTEEN-CHARS-X", "1", "1", "1", "C1"}};
  try {
    database().insert("ENGAITCD", rows);
    FAIL() << "a code longer than its column was accepted";
  } catch (const db::Error& e) {
    // 22001 is the SQLSTATE for string data cut on the right, expected on all three engines,
    // SQLite included, which by itself does not enforce a declared length.
    EXPECT_EQ(e.sqlstate(), "22001") << e.what();
  }
  EXPECT_EQ(count(database(), "ENGAITCD"), 0);

  // A key given twice: the driver's own error, and again nothing is stored.
  try {
    database().insert("ENGAITCD", {{"DUP", "1", "1", "1", "C1"}, {"DUP", "1", "1", "1", "C1"}});
    FAIL() << "a duplicate key was accepted";
  } catch (const db::Error& e) {
    // The text must name the table that was being filled. The SQLSTATE for a duplicate key is not
    // the same with every driver, so only its length of five is checked.
    EXPECT_NE(std::string(e.what()).find("into ENGAITCD"), std::string::npos) << e.what();
    EXPECT_EQ(e.sqlstate().size(), 5u) << e.what();
  }
  EXPECT_EQ(count(database(), "ENGAITCD"), 0);
}

TEST_P(Fixture, AnErrorKeepsTheDriversSqlstateAndNativeCode) {
  const std::string sql = "SELECT AITCD_COD_ITEM FROM NO_SUCH_TABLE";
  // The first diagnostic record of the same failure, read from the driver directly.
  SQLHSTMT stmt = SQL_NULL_HSTMT;
  // Runs the failing statement by plain ODBC first, to have the driver's own diagnostics as the
  // yardstick for what db::Error reports further down.
  ASSERT_EQ(SQLAllocHandle(SQL_HANDLE_STMT, database().dbc(), &stmt), SQL_SUCCESS);
  ASSERT_EQ(
      SQLExecDirect(stmt, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql.c_str())), SQL_NTS),
      SQL_ERROR);
  SQLCHAR state[SQL_SQLSTATE_SIZE + 1] = {};
  SQLINTEGER native = 0;
  SQLCHAR text[SQL_MAX_MESSAGE_LENGTH] = {};
  SQLSMALLINT length = 0;
  // Record 1 is the first diagnostic of the failed call. It has to be read before the handle is
  // freed, since the records go with the handle.
  ASSERT_EQ(SQLGetDiagRec(SQL_HANDLE_STMT, stmt, 1, state, &native, text, sizeof text, &length),
            SQL_SUCCESS);
  SQLFreeHandle(SQL_HANDLE_STMT, stmt);
  const std::string driver_state(reinterpret_cast<const char*>(state));
  // Pins one known number, so that a native code lost on both paths, and thus equal, would still
  // be noticed on MariaDB.
  if (GetParam() == Engine::mariadb) {
    EXPECT_EQ(native, 1146);  // ER_NO_SUCH_TABLE
  }

  try {
    db::execute(database().dbc(), sql);
    FAIL() << "a statement on a missing table ran";
  } catch (const db::Error& e) {
    EXPECT_EQ(e.sqlstate(), driver_state) << e.what();
    EXPECT_EQ(e.native_code(), native) << e.what();
    // The message must hold state and code in a fixed form: a driver reporting 42S02 and 1146
    // gives "[42S02] native 1146: ".
    EXPECT_NE(std::string(e.what()).find("[" + driver_state + "] native " + std::to_string(native) +
                                         ": "),
              std::string::npos)
        << e.what();
  }
}

TEST_P(Fixture, WrongRowsAndNamesAreRefused) {
  // Two values for a table whose rows take five.
  EXPECT_THROW(database().insert("ENGAITCD", {{"PECA-A", "1"}}), db::Error);
  EXPECT_THROW(database().insert("ENGAITCD", {"AITCD_NOPE"}, {{"x"}}), db::Error);
  // The row list is empty, so only the table name can cause the refusal: it must be rejected as a
  // name, not passed on as SQL.
  EXPECT_THROW(database().insert("ENGAITCD; DROP TABLE ENGAITCD", {}), db::Error);
  EXPECT_THROW(database().insert("NO_SUCH_TABLE", {{"x"}}), db::Error);
  // Shows that none of the refused calls left a row, and that the table itself is still there.
  EXPECT_EQ(count(database(), "ENGAITCD"), 0);
}

TEST_P(Fixture, RowsJoinTheCallersTransaction) {
  const SQLHDBC dbc = database().dbc();
  // With autocommit off, the insert has to run inside this open transaction. If it committed on
  // its own, the rollback below would come too late and the last count would be 1.
  ASSERT_EQ(SQLSetConnectAttr(dbc, SQL_ATTR_AUTOCOMMIT,
                              reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0),
            SQL_SUCCESS);
  database().insert("GRLAMATR", {{"MAT-A", "ORG-1"}});
  EXPECT_EQ(count(database(), "GRLAMATR"), 1);
  // Must come before autocommit is switched on again: in ODBC that switch commits an open
  // transaction, which would keep the row.
  ASSERT_EQ(SQLEndTran(SQL_HANDLE_DBC, dbc, SQL_ROLLBACK), SQL_SUCCESS);
  ASSERT_EQ(SQLSetConnectAttr(dbc, SQL_ATTR_AUTOCOMMIT,
                              reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0),
            SQL_SUCCESS);
  EXPECT_EQ(count(database(), "GRLAMATR"), 0);
}

TEST_P(Fixture, DatabasesOfOneEngineAreApart) {
  // Both databases are alive at the same time on one engine, so a row written to one would show up
  // in the other if they shared their tables.
  TestDatabase other(GetParam());
  database().insert("GRLAMATR", {{"MAT-A", "ORG-1"}});
  EXPECT_EQ(count(other, "GRLAMATR"), 0);

  // A second connection with the connection string reaches the same tables.
  Connection second(database().connection_string());
  // The loader's row is visible to an independent connection, so it was committed. The value comes
  // back padded to 10 characters here as well.
  const Rows rows = db::query(second.dbc(), "SELECT AMATR_ORGAO FROM GRLAMATR");
  EXPECT_EQ(rows, (Rows{{"ORG-1     "}}));
}

TEST_P(Fixture, SampleLoads) {
  database().load_sample();
  for (const char* table :
       {"VNDAOERE", "ADMAESTQ", "ENGAITCD", "GRLALOCA", "GRLALOOR", "GRLAMATR", "VNDADFIT"})
    EXPECT_GT(count(database(), table), 0) << table;

  // Every order of the expected list has reservations in 01/NORTE, except the one kept empty.
  std::set<std::string> orders;
  // The list may name an order on several lines; the set leaves one check per number.
  for (const db::SampleOrder& order : db::sample_orders()) orders.insert(order.order_number);
  // The comparison works both ways: an order without reservations fails, and so does 0000000013 if
  // it has any.
  for (const std::string& order : orders)
    EXPECT_EQ(count(database(),
                    "VNDAOERE WHERE AOERE_EMPRESA = '01' AND AOERE_UNIDADE = "
                    "'NORTE' AND AOERE_NUMERO_OE = '" +
                        order + "'") > 0,
              order != "0000000013")
        << order;

  // The availability the expected codes rest on: stock above zero in unblocked locations
  // of kind E.
  EXPECT_EQ(count(database(),
                  "ADMAESTQ, GRLALOCA WHERE AESTQ_EMPRESA = '01' AND AESTQ_UNIDADE = 'NORTE' "
                  "AND AESTQ_COD_ITEM = 'PECA-F' AND AESTQ_QTD_ESTOQUE > 0 AND ALOCA_EMPRESA = "
                  "AESTQ_EMPRESA AND ALOCA_UNIDADE = AESTQ_UNIDADE AND ALOCA_LOCALIZACAO = "
                  "AESTQ_LOCALIZACAO AND ALOCA_BLOQUEADO = 'N' AND ALOCA_GENERICO = 'E'"),
            2);
}

TEST(SampleOrders, EveryLineIsComplete) {
  const std::vector<db::SampleOrder> orders = db::sample_orders();
  // Stops here on an empty list, for which the loop below would pass without checking a thing.
  ASSERT_FALSE(orders.empty());
  for (const db::SampleOrder& order : orders) {
    EXPECT_EQ(order.order_number.size(), 10u) << order.order_number;
    // npos means that no character other than a digit was found in the order number.
    EXPECT_EQ(order.order_number.find_first_not_of("0123456789"), std::string::npos);
    EXPECT_EQ(order.expected_code.size(), 5u) << order.order_number;
    EXPECT_TRUE(order.access_flag == "S" || order.access_flag == "N") << order.order_number;
    EXPECT_FALSE(order.description.empty()) << order.order_number;
  }
}

// The suite's parameter is db::Engine, so this yields three instances, each on the owner's
// connection and none with the statement cache.
STOCKLOC_INSTANTIATE_FOR_ENGINES(Fixture);

// --- a reader other than the owner: the standby, the read-only role ----------------------

class ReaderFixture : public EngineTest {};

// What the owner writes, the reader sees as soon as the write returns, and nothing that a
// standby, a read-only replica or the read-only role runs can change a row (a node of a
// Galera cluster and pgpool take writes).
TEST_P(ReaderFixture, TheReaderSeesEveryWriteAndCannotWrite) {
  // If both handles were the same connection, reading back a write would prove nothing about the
  // reader.
  ASSERT_NE(database().dbc(), database().owner_dbc());
  for (int round = 0; round < 20; ++round) {
    // Each round adds one row and reads at once, with no wait in the test. A reader that lags
    // behind the owner gives a count that is too low, and twenty rounds make a short delay more
    // likely to show.
    database().insert("GRLAMATR", {{"MAT-" + std::to_string(round), "ORG-1"}});
    const Rows seen = db::query(database().dbc(), "SELECT COUNT(*) FROM GRLAMATR");
    // Rounds start at 0, so round 7 expects "8". The assertion ends the test at the first
    // mismatch, because the later counts build on this one.
    ASSERT_EQ(seen, (Rows{{std::to_string(round + 1)}})) << "round " << round;
  }
  const Reader reader = database().target().reader;
  // The refusal of writes is tested for these three readers only; for the Galera node, the pool
  // and Patroni the test ends here.
  if (reader != Reader::standby && reader != Reader::read_only && reader != Reader::replica) return;
  for (const char* sql : {"INSERT INTO GRLAMATR VALUES ('MAT-X', 'ORG-9')",
                          "UPDATE GRLAMATR SET AMATR_ORGAO = 'ORG-9'", "DELETE FROM GRLAMATR",
                          "CREATE TABLE T_NOPE (A INTEGER)"})
    EXPECT_THROW(db::execute(database().dbc(), sql), db::Error) << sql;
  // Twenty rows still carrying ORG-1 show that neither the UPDATE nor the DELETE took effect.
  EXPECT_EQ(count(database(), "GRLAMATR WHERE AMATR_ORGAO = 'ORG-1'"), 20);
}

// The reader is what it says: a server in recovery (pgpool sends its reads to one), a role
// that is not the owner, another node of the cluster than the owner's, a read-only replica.
TEST_P(ReaderFixture, TheReaderIsTheStandbyOrTheRole) {
  // CASE turns the boolean into 1 or 0, so the expected text does not depend on how the driver
  // writes a boolean.
  const std::string in_recovery = "SELECT CASE WHEN pg_is_in_recovery() THEN 1 ELSE 0 END";
  switch (database().target().reader) {
    case Reader::standby:
    case Reader::pool:
    case Reader::patroni:
      EXPECT_EQ(db::query(database().dbc(), in_recovery), (Rows{{"1"}}));
      break;
    case Reader::read_only:
      // Both conditions matter: PostgreSQL skips permission checks for a superuser, so such a role
      // would not be held to its grants even under another name than postgres.
      EXPECT_EQ(db::query(database().dbc(),
                          "SELECT CASE WHEN current_user <> 'postgres' AND NOT "
                          "(SELECT rolsuper FROM pg_roles WHERE rolname = current_user) "
                          "THEN 1 ELSE 0 END"),
                (Rows{{"1"}}));
      break;
    case Reader::galera_node: {
      const std::string node = "SELECT @@wsrep_node_name, @@wsrep_cluster_name";
      const Rows reader = db::query(database().dbc(), node);
      const Rows owner = db::query(database().owner_dbc(), node);
      ASSERT_EQ(reader.size(), 1u);
      ASSERT_EQ(owner.size(), 1u);
      // Different node names within one cluster name: two servers, yet the same replicated data.
      // Equal node names would mean that the reader is connected to the node the owner writes to.
      EXPECT_NE(reader[0][0], owner[0][0]);
      EXPECT_EQ(reader[0][1], owner[0][1]);
      break;
    }
    case Reader::replica: {
      const std::string server = "SELECT @@server_id, @@read_only";
      const Rows reader = db::query(database().dbc(), server);
      const Rows owner = db::query(database().owner_dbc(), server);
      ASSERT_EQ(reader.size(), 1u);
      ASSERT_EQ(owner.size(), 1u);
      // The server ids must differ, and read_only must be 1 on the reader and 0 on the owner, so
      // two swapped connection strings fail as well.
      EXPECT_NE(reader[0][0], owner[0][0]);
      EXPECT_EQ(reader[0][1], "1");
      EXPECT_EQ(owner[0][1], "0");
      break;
    }
    case Reader::owner:
      // Not reached with the list below, which has no owner; it fails loudly if one is added.
      FAIL() << "the owner is no other reader";
  }
}

// Written out because STOCKLOC_INSTANTIATE_FOR_ENGINES would bring in the owners, for which both
// tests fail, and the cached variants. A new Reader value needs an entry here and a case in the
// switch above. EngineTest still skips the targets that the run does not name.
INSTANTIATE_TEST_SUITE_P(Readers, ReaderFixture,
                         ::testing::Values(TestEngine{Engine::postgresql, Reader::standby},
                                           TestEngine{Engine::postgresql, Reader::read_only},
                                           TestEngine{Engine::mariadb, Reader::galera_node},
                                           TestEngine{Engine::postgresql, Reader::pool},
                                           TestEngine{Engine::postgresql, Reader::patroni},
                                           TestEngine{Engine::mariadb, Reader::replica}),
                         [](const ::testing::TestParamInfo<TestEngine>& param_info) {
                           return engine_param_name(param_info);
                         });

}  // namespace
}  // namespace stockloc::testsupport
