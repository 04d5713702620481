// What a database must be for the entries to trust it, on every engine of the run: db init all
// or nothing when it is killed at any moment; db check on a sound database and on one broken
// in each way it checks; codes sorted bytewise (an ICU-collated PostgreSQL database among
// them); unpadded codes on SQLite; the embedded file damaged or locked.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "db/connection_string.h"
#include "db/loader.h"
#include "tests/host/empty_database.h"
#include "tests/host/host_fixture.h"
#include "tests/host/json_lines.h"
#include "tests/support/engines.h"

namespace stockloc::testing_host {
namespace {

namespace fs = std::filesystem;

// The findings of db check --json on a connection, and its exit status.
struct Check {
  int status = -1;
  Json report;
  std::string err;
};

class TrustTest : public HostTest {
 protected:
  Check db_check(const std::string& connect) {
    const RunResult r = stockloc({"db", "check", "--json", "--connect", connect});
    Check check{r.status, Json(), r.err};
    if (!r.out.empty()) check.report = parse_json(r.out);
    return check;
  }

  // The codes the orders of mixed case answer (add_orders_of_mixed_case), "101 102".
  std::string mixed_case_answers(const std::string& connect) {
    std::string answers;
    for (const char* order : {"101", "102"}) {
      const RunResult r = stockloc({"check-order", order, "--json", "--connect", connect});
      answers += (answers.empty() ? "" : " ") + parse_json(r.out)["return_code"].get<std::string>();
    }
    return answers;
  }
};

class DatabaseTest : public TrustTest, public ::testing::WithParamInterface<db::Engine> {
 protected:
  void SetUp() override {
    STOCKLOC_SKIP_UNLESS_SELECTED(GetParam());
    TrustTest::SetUp();
  }
};

std::size_t occurrences(const fs::path& file, const std::string& text) {
  std::ifstream in(file);
  const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::size_t count = 0;
  for (std::size_t at = content.find(text); at != std::string::npos;
       at = content.find(text, at + text.size()))
    ++count;
  return count;
}

// The rows of every table of the schema, in its order; -1 for a table that cannot be read.
std::vector<long long> table_counts(SQLHDBC dbc, db::Engine engine) {
  std::vector<long long> counts;
  for (const std::string& table : db::schema_tables(engine)) {
    try {
      counts.push_back(std::stoll(*db::query(dbc, "SELECT COUNT(*) FROM " + table).at(0).at(0)));
    } catch (const db::Error&) {
      counts.push_back(-1);
    }
  }
  return counts;
}

// db init --sample --replace killed after a random number of its statements (as its trace
// shows them, each written when it has run), over a database that holds the sample data and
// one more row: afterwards the database holds that, or the sample data alone, and every sample
// order answers its code.
TEST_P(DatabaseTest, DbInitKilledAtAnyMomentLeavesTheOldOrTheNewTables) {
  const db::Engine engine = GetParam();
  EmptyDatabase database(engine, home());
  const std::string connect = database.connection_string();
  const std::vector<std::string> init = {"db",        "init",      "--sample",
                                         "--replace", "--connect", connect};
  const fs::path full_trace = home() / "init.trace";
  std::vector<std::string> traced = init;
  traced.insert(traced.end(), {"--trace", full_trace.string()});
  ASSERT_EQ(stockloc(traced).status, 0);
  const std::size_t statements = occurrences(full_trace, "-- statement ");
  ASSERT_GT(statements, 10u);

  testsupport::Connection owner(connect);
  const std::vector<long long> sample = table_counts(owner.dbc(), engine);
  const std::vector<std::string> tables = db::schema_tables(engine);
  const auto marked_table = std::find(tables.begin(), tables.end(), "GRLAMATR") - tables.begin();
  std::vector<long long> marked = sample;
  ++marked[static_cast<std::size_t>(marked_table)];

  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  std::uniform_int_distribution<std::size_t> kill_after(1, statements);
  constexpr int kKills = 6;
  for (int kill = 0; kill < kKills; ++kill) {
    db::insert_rows(owner.dbc(), "GRLAMATR", {{"MAT-OLD", "ORG-OLD"}});
    const std::size_t after = kill_after(random);
    const fs::path trace = home() / ("kill-" + std::to_string(kill) + ".trace");
    std::vector<std::string> argv = {STOCKLOC_EXE};
    argv.insert(argv.end(), init.begin(), init.end());
    argv.insert(argv.end(), {"--trace", trace.string()});
    {
      Process running(argv, {{"STOCKLOC_HOME", home().string()}});
      // A safety bound against a hung program, not a measurement: one minute.
      for (int waited = 0; waited < 60000 && !running.ended(); ++waited) {
        if (occurrences(trace, "-- statement ") >= after) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    }  // killed here (SIGKILL) unless it had ended
    const std::string when = "killed after statement " + std::to_string(after);

    const std::vector<long long> counts = table_counts(owner.dbc(), engine);
    EXPECT_TRUE(counts == sample || counts == marked) << when;
    const RunResult orders = stockloc({"check-order", "--sample", "--connect", connect});
    EXPECT_EQ(orders.status, 0) << when << "\n" << orders.out << orders.err;
    if (counts == sample) continue;
    // The old tables stayed: a later run replaces them whole.
    const RunResult again = stockloc(init);
    ASSERT_EQ(again.status, 0) << when << "\n" << again.err;
    EXPECT_EQ(table_counts(owner.dbc(), engine), sample) << when;
  }
}

// Orders whose items fail different checks, so that the order the items are met in decides
// the answer: bytewise "ZOB" < "ZOa" and "ZF1" < "ZÉ1"; a locale's order (ICU en-US) is the
// reverse for both. EXP-OLD is of kind "E" (01099), PICK-01 of kind "P" (01098).
void add_orders_of_mixed_case(SQLHDBC owner) {
  db::Rows items;
  db::Rows stock;
  for (const char* item : {"ZOB", "ZOa", "ZF1", "ZÉ1"}) {
    items.push_back({item, "0.01000", "0.10000", "0.01000", "CM-100"});
    stock.push_back({"01", "NORTE", item, "EXP-01", "L1", "100.000", "20240110"});
  }
  db::insert_rows(owner, "ENGAITCD", items);
  db::insert_rows(owner, "ADMAESTQ", stock);
  db::insert_rows(owner, "VNDAOERE",
                  {"AOERE_EMPRESA", "AOERE_UNIDADE", "AOERE_NUMERO_OE", "AOERE_COD_ITEM",
                   "AOERE_LOTE", "AOERE_LOCALIZACAO", "AOERE_QTD_RESERVA"},
                  {{"01", "NORTE", "0000000101", "ZOB", "L1", "EXP-OLD", "1.000"},
                   {"01", "NORTE", "0000000101", "ZOa", "L1", "PICK-01", "1.000"},
                   {"01", "NORTE", "0000000102", "ZF1", "L1", "PICK-01", "1.000"},
                   {"01", "NORTE", "0000000102", "ZÉ1", "L1", "EXP-OLD", "1.000"}});
}

TEST_P(DatabaseTest, CodesAreMetInByteOrder) {
  EmptyDatabase database(GetParam(), home());
  const std::string connect = database.connection_string();
  ASSERT_EQ(stockloc({"db", "init", "--sample", "--connect", connect}).status, 0);
  {
    testsupport::Connection owner(connect);
    add_orders_of_mixed_case(owner.dbc());
  }
  EXPECT_EQ(mixed_case_answers(connect), "01099 01098");
}

bool has_finding(const Json& report, const std::string& check, const std::string& table,
                 const std::string& column) {
  for (const Json& f : report["findings"])
    if (f["check"] == check && (table.empty() || f["table"] == table) &&
        (column.empty() || f["column"] == column))
      return true;
  return false;
}

TEST_P(DatabaseTest, DbCheckFindsNothingOnASoundDatabase) {
  EmptyDatabase database(GetParam(), home());
  const std::string connect = database.connection_string();
  ASSERT_EQ(stockloc({"db", "init", "--sample", "--connect", connect}).status, 0);
  const Check check = db_check(connect);
  EXPECT_EQ(check.status, 0) << check.report.dump() << check.err;
  EXPECT_TRUE(check.report["sound"]);
  EXPECT_EQ(check.report["engine"], db::engine_name(GetParam()));
  EXPECT_TRUE(check.report["findings"].empty());
  const RunResult text = stockloc({"db", "check", "--connect", connect});
  EXPECT_EQ(text.status, 0);
  EXPECT_THAT(text.out, ::testing::HasSubstr("the database holds what the entries need"));
  // Empty tables hold what the entries need too.
  ASSERT_EQ(stockloc({"db", "init", "--replace", "--connect", connect}).status, 0);
  EXPECT_EQ(db_check(connect).status, 0);
}

// One way of breaking a database, on the engines where it can be broken so.
struct Breakage {
  std::string check;
  std::string table;
  std::string column;
  // The statements that break it per engine (none: the engine cannot be broken so, or it is
  // not the engine's concern).
  std::vector<std::string> sqlite, postgresql, mariadb;
  std::string connect_suffix = {};  // added to the connection string db check is given
};

const std::vector<Breakage>& breakages() {
  static const std::vector<Breakage> all = {
      {"table",
       "GRLAMATR",
       "",
       {"DROP TABLE GRLAMATR"},
       {"DROP TABLE GRLAMATR"},
       {"DROP TABLE GRLAMATR"}},
      {"column",
       "GRLALOCA",
       "ALOCA_MAX_AREA",
       {"ALTER TABLE GRLALOCA DROP COLUMN ALOCA_MAX_AREA"},
       {"ALTER TABLE GRLALOCA DROP COLUMN ALOCA_MAX_AREA"},
       {"ALTER TABLE GRLALOCA DROP COLUMN ALOCA_MAX_AREA"}},
      {"type",
       "GRLAMATR",
       "AMATR_MATRICULA",
       {"DROP TABLE GRLAMATR",
        "CREATE TABLE GRLAMATR (AMATR_MATRICULA CHAR(20) COLLATE RTRIM NOT NULL, AMATR_ORGAO "
        "CHAR(10) COLLATE RTRIM NOT NULL, PRIMARY KEY (AMATR_MATRICULA, AMATR_ORGAO))"},
       {"ALTER TABLE GRLAMATR ALTER COLUMN AMATR_MATRICULA TYPE VARCHAR(15)"},
       {"ALTER TABLE GRLAMATR MODIFY AMATR_MATRICULA CHAR(20) NOT NULL"}},
      {"primary key",
       "GRLALOOR",
       "",
       {"DROP TABLE GRLALOOR",
        "CREATE TABLE GRLALOOR (EMPRESA CHAR(2) COLLATE RTRIM NOT NULL, UNIDADE CHAR(8) COLLATE "
        "RTRIM NOT NULL, LOCAL_ESTOQUE CHAR(10) COLLATE RTRIM NOT NULL, ORGAO CHAR(10) COLLATE "
        "RTRIM NOT NULL)"},
       {"ALTER TABLE GRLALOOR DROP CONSTRAINT grlaloor_pkey"},
       {"ALTER TABLE GRLALOOR DROP PRIMARY KEY"}},
      {"index",
       "ADMAESTQ",
       "",
       {"DROP INDEX ADMAESTQ_ITEM"},
       {"DROP INDEX ADMAESTQ_ITEM"},
       {"DROP INDEX ADMAESTQ_ITEM ON ADMAESTQ"}},
      {"collation",
       "VNDADFIT",
       "ADFIT_FAM_VENDA",
       {"DROP TABLE VNDADFIT",
        "CREATE TABLE VNDADFIT (ADFIT_FAM_VENDA CHAR(10) COLLATE NOCASE NOT NULL, ADFIT_COD_ITEM "
        "CHAR(16) COLLATE RTRIM NOT NULL, PRIMARY KEY (ADFIT_FAM_VENDA, ADFIT_COD_ITEM))"},
       {"ALTER TABLE VNDADFIT ALTER COLUMN ADFIT_FAM_VENDA TYPE CHAR(10) COLLATE \"und-x-icu\""},
       {"ALTER TABLE VNDADFIT MODIFY ADFIT_FAM_VENDA CHAR(10) CHARACTER SET latin1 COLLATE "
        "latin1_swedish_ci NOT NULL"}},
      {"padding",
       "GRLAMATR",
       "AMATR_ORGAO",
       {"UPDATE GRLAMATR SET AMATR_ORGAO = rtrim(AMATR_ORGAO)"},
       {},
       {}},
      {"statistics",
       "ENGAITCD",
       "AITCD_COD_ITEM",
       {},
       {"ALTER TABLE ENGAITCD ALTER COLUMN AITCD_COD_ITEM SET STATISTICS -1"},
       {}},
      // MariaDB's sessions as a connection opens them: InitStmt runs before any host setting.
      {"session",
       "",
       "",
       {},
       {},
       {"SELECT 1"},
       ";InitStmt=SET SESSION sql_mode='STRICT_TRANS_TABLES'"},
  };
  return all;
}

TEST_P(DatabaseTest, DbCheckFindsEachWayOfBreakingTheDatabase) {
  const db::Engine engine = GetParam();
  EmptyDatabase database(engine, home());
  const std::string connect = database.connection_string();
  for (const Breakage& breakage : breakages()) {
    const std::vector<std::string>& statements = engine == db::Engine::sqlite ? breakage.sqlite
                                                 : engine == db::Engine::postgresql
                                                     ? breakage.postgresql
                                                     : breakage.mariadb;
    if (statements.empty()) continue;
    ASSERT_EQ(stockloc({"db", "init", "--sample", "--replace", "--connect", connect}).status, 0);
    {
      testsupport::Connection owner(connect);
      for (const std::string& statement : statements) db::execute(owner.dbc(), statement);
    }
    const Check check = db_check(connect + breakage.connect_suffix);
    EXPECT_EQ(check.status, 1) << breakage.check << check.err;
    EXPECT_FALSE(check.report["sound"]) << breakage.check;
    EXPECT_TRUE(has_finding(check.report, breakage.check, breakage.table, breakage.column))
        << breakage.check << ": " << check.report.dump();
    EXPECT_EQ(check.report["findings"].size(), 1u) << breakage.check << ": " << check.report.dump();
    for (const Json& f : check.report["findings"])
      EXPECT_FALSE(f["remedy"].get<std::string>().empty());
  }
  // Nothing to read: exit status 3.
  const RunResult unreachable = stockloc(
      {"db", "check", "--connect", "Driver=SQLite3;Database=" + (home() / "none" / "x").string()});
  EXPECT_EQ(unreachable.status, 3) << unreachable.out;
}

STOCKLOC_INSTANTIATE_FOR_ENGINES(DatabaseTest);

// A PostgreSQL database of the ICU locale en-US, whose own order puts "ZOa" before "ZOB" and
// "ZÉ1" before "ZF1": with the schema's "C" code columns the orders answer as on every other
// engine, and db check finds nothing; with the code columns in the database's collation (the
// schema without COLLATE "C") they answer the other codes, and db check says so.
TEST_F(TrustTest, AnIcuCollatedPostgresqlDatabaseAnswersAsEveryOtherEngine) {
  STOCKLOC_SKIP_UNLESS_SELECTED(db::Engine::postgresql);
  const std::string admin = std::getenv("STOCKLOC_TEST_PG");
  const std::string name = "stockloc_icu_" + std::to_string(getpid());
  {
    testsupport::Connection server(admin);
    db::execute(server.dbc(), "CREATE DATABASE " + name +
                                  " TEMPLATE template0 ENCODING 'UTF8' LOCALE_PROVIDER icu "
                                  "ICU_LOCALE 'en-US'");
  }
  struct Dropped {
    std::string admin, name;
    ~Dropped() {
      try {
        testsupport::Connection server(admin);
        db::execute(server.dbc(), "DROP DATABASE IF EXISTS " + name + " WITH (FORCE)");
      } catch (const std::exception& e) {
        std::fprintf(stderr, "cannot drop %s: %s\n", name.c_str(), e.what());
      }
    }
  } dropped{admin, name};
  const std::string connect = db::with_attribute(admin, "Database", name);

  ASSERT_EQ(stockloc({"db", "init", "--sample", "--connect", connect}).status, 0);
  {
    testsupport::Connection owner(connect);
    add_orders_of_mixed_case(owner.dbc());
  }
  EXPECT_EQ(mixed_case_answers(connect), "01099 01098");
  EXPECT_EQ(db_check(connect).status, 0) << db_check(connect).report.dump();

  {
    testsupport::Connection owner(connect);
    db::drop_schema(owner.dbc(), db::Engine::postgresql);
    for (std::string statement : db::schema_statements(db::Engine::postgresql)) {
      for (std::size_t at; (at = statement.find(" COLLATE \"C\"")) != std::string::npos;)
        statement.erase(at, std::string(" COLLATE \"C\"").size());
      db::execute(owner.dbc(), statement);
    }
    db::load_sample(owner.dbc());
    add_orders_of_mixed_case(owner.dbc());
  }
  EXPECT_EQ(mixed_case_answers(connect), "01098 01099");
  const Check check = db_check(connect);
  EXPECT_EQ(check.status, 1);
  EXPECT_TRUE(has_finding(check.report, "collation", "VNDAOERE", "AOERE_COD_ITEM"));
  EXPECT_TRUE(has_finding(check.report, "collation", "VNDAOERE", "AOERE_LOCALIZACAO"));
  EXPECT_THAT(check.report.dump(), ::testing::HasSubstr("ICU locale en-US"));
}

// A login that may read every table of the schema but one: db check names that table.
TEST_F(TrustTest, DbCheckNamesATableTheLoginCannotRead) {
  STOCKLOC_SKIP_UNLESS_SELECTED(db::Engine::postgresql);
  EmptyDatabase database(db::Engine::postgresql, home());
  const std::string connect = database.connection_string();
  ASSERT_EQ(stockloc({"db", "init", "--sample", "--connect", connect}).status, 0);
  const std::string role = "stockloc_reads_" + std::to_string(getpid());
  testsupport::Connection owner(connect);
  const std::string schema = *db::query(owner.dbc(), "SELECT current_schema()").at(0).at(0);
  struct Role {
    SQLHDBC owner;
    std::string name;
    ~Role() {
      try {
        db::execute(owner, "DROP OWNED BY " + name);
        db::execute(owner, "DROP ROLE " + name);
      } catch (const std::exception& e) {
        std::fprintf(stderr, "cannot drop the role %s: %s\n", name.c_str(), e.what());
      }
    }
  };
  db::execute(owner.dbc(), "CREATE ROLE " + role + " LOGIN");
  const Role dropped{owner.dbc(), role};
  for (const std::string& grant : {"GRANT USAGE ON SCHEMA " + schema + " TO " + role,
                                   "GRANT SELECT ON ALL TABLES IN SCHEMA " + schema + " TO " + role,
                                   "REVOKE SELECT ON GRLAMATR FROM " + role})
    db::execute(owner.dbc(), grant);
  const Check check = db_check(db::with_attribute(connect, "Uid", role));
  EXPECT_EQ(check.status, 1) << check.err;
  EXPECT_TRUE(has_finding(check.report, "access", "GRLAMATR", "")) << check.report.dump();
  EXPECT_EQ(check.report["findings"].size(), 1u) << check.report.dump();
  const RunResult text =
      stockloc({"db", "check", "--connect", db::with_attribute(connect, "Uid", role)});
  EXPECT_EQ(std::count(text.out.begin(), text.out.end(), '\n'), 2) << text.out;
}

// A site's own SQLite file, as another tool makes it: the stock and location tables without
// their indexes and keys, no statistics, and the location register filled with codes not
// padded. The joins of the entries (the stock of an item over the locations that pass the
// filters, ADMAESTQ to GRLALOCA) answer as on the padded file: SQLite would join through an
// automatic index on GRLALOCA that misses every unpadded location.
TEST_F(TrustTest, UnpaddedCodesOnSqliteJoinAsPaddedOnes) {
  const std::string padded = "Driver=SQLite3;Database=" + (home() / "padded.sqlite").string();
  const std::string unpadded = "Driver=SQLite3;Database=" + (home() / "unpadded.sqlite").string();
  for (const std::string& connect : {padded, unpadded})
    ASSERT_EQ(stockloc({"db", "init", "--sample", "--connect", connect}).status, 0);
  {
    std::string create;
    for (const std::string& statement : db::schema_statements(db::Engine::sqlite))
      if (statement.find("CREATE TABLE GRLALOCA") != std::string::npos) create = statement;
    // The columns as the schema declares them, without the key.
    const std::size_t key = create.rfind(",", create.find("PRIMARY KEY"));
    create = create.substr(0, key) + ")";
    testsupport::Connection site(unpadded);
    for (const std::string& statement :
         {std::string("ALTER TABLE GRLALOCA RENAME TO LOCATIONS"), create,
          std::string("INSERT INTO GRLALOCA SELECT * FROM LOCATIONS"),
          std::string("DROP TABLE LOCATIONS"),
          std::string("UPDATE GRLALOCA SET ALOCA_EMPRESA = rtrim(ALOCA_EMPRESA), "
                      "ALOCA_UNIDADE = rtrim(ALOCA_UNIDADE), "
                      "ALOCA_LOCALIZACAO = rtrim(ALOCA_LOCALIZACAO)"),
          std::string("DROP INDEX ADMAESTQ_ITEM"), std::string("DROP INDEX ADMAESTQ_LOCATION"),
          std::string("DROP TABLE sqlite_stat1")})
      db::execute(site.dbc(), statement);
  }
  const std::vector<std::vector<std::string>> calls = {
      {"stock", "3", "--item-code", "PECA-A", "--location-class", "4"},
      {"stock", "3", "--item-code", "PECA-F"},
      {"stock", "4", "--group-code", "FAM-A"},
      {"stock", "5", "--group-code", "CM-100"},
      {"check-order", "2"},
      {"check-order", "14"},
  };
  for (std::vector<std::string> call : calls) {
    call.insert(call.end(), {"--json", "--connect"});
    std::vector<std::string> on_padded = call;
    on_padded.push_back(padded);
    call.push_back(unpadded);
    const Json want = parse_json(stockloc(on_padded).out);
    const Json got = parse_json(stockloc(call).out);
    EXPECT_EQ(got["return_code"], want["return_code"]) << call[0] << " " << call[1];
    EXPECT_EQ(got["outputs"], want["outputs"]) << call[0] << " " << call[1];
  }
  // db check says what the file lacks: the key, the indexes, the padding.
  const Check check = db_check(unpadded);
  EXPECT_EQ(check.status, 1);
  EXPECT_TRUE(has_finding(check.report, "primary key", "GRLALOCA", ""));
  EXPECT_TRUE(has_finding(check.report, "index", "ADMAESTQ", ""));
  EXPECT_TRUE(has_finding(check.report, "padding", "GRLALOCA", "ALOCA_LOCALIZACAO"));
}

std::string embedded_string(const fs::path& file) {
  return "Driver=SQLite3;Database=" + file.string();
}

TEST_F(TrustTest, DbCheckOnTheEmbeddedDatabaseFindsNothing) {
  const RunResult r = stockloc({"db", "check"});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_THAT(r.out, ::testing::HasSubstr("the database holds what the entries need on sqlite"));
  EXPECT_EQ(stockloc({"db", "check", "--sample"}).status, 2);
}

// An index entry changed in place, its page still well formed: quick_check finds nothing, the
// index leads the reservation query of order 3 to order 2's rows. Every command refuses the
// file before it answers anything, and db init rebuilds it.
TEST_F(TrustTest, IndexDamageThatQuickCheckMissesIsReportedBeforeAnyAnswer) {
  ASSERT_EQ(stockloc({"db", "init"}).status, 0);
  const fs::path file = home() / "sample.sqlite";
  std::streamoff page_size = 0;
  std::streamoff root = 0;
  {
    testsupport::Connection sqlite(embedded_string(file));
    page_size = std::stoll(*db::query(sqlite.dbc(), "PRAGMA page_size").at(0).at(0));
    root = std::stoll(
        *db::query(sqlite.dbc(), "SELECT rootpage FROM sqlite_master WHERE name = 'VNDAOERE_ORDER'")
             .at(0)
             .at(0));
  }
  std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
  std::string page(static_cast<std::size_t>(page_size), '\0');
  f.seekg((root - 1) * page_size);
  f.read(page.data(), page_size);
  const std::size_t at = page.find("0000000003");
  ASSERT_NE(at, std::string::npos);
  ASSERT_EQ(page.find("0000000003", at + 1), std::string::npos);
  f.seekp((root - 1) * page_size + static_cast<std::streamoff>(at) + 9);
  f.put('2');
  f.close();
  {
    testsupport::Connection sqlite(embedded_string(file));
    ASSERT_EQ(db::query(sqlite.dbc(), "PRAGMA quick_check").at(0).at(0), "ok");
  }

  for (const std::vector<std::string>& command : {std::vector<std::string>{"check-order", "3"},
                                                  {"check-order", "--sample"},
                                                  {"stock", "3", "--item-code", "PECA-A"}}) {
    const RunResult r = stockloc(command);
    EXPECT_EQ(r.status, 3) << command[0] << r.out;
    EXPECT_EQ(r.out, "") << command[0];
    EXPECT_THAT(r.err, ::testing::HasSubstr("cannot be read (stockloc db init rebuilds it)"));
    EXPECT_THAT(r.err, ::testing::HasSubstr("VNDAOERE_ORDER"));
  }
  ASSERT_EQ(stockloc({"db", "init"}).status, 0);
  EXPECT_EQ(stockloc({"check-order", "--sample"}).status, 0);
}

// Another process holds the file's lock: a command waits --timeout for it, then says that the
// file is locked (exit status 3), not that it is damaged; once the lock is gone it answers.
TEST_F(TrustTest, ALockedEmbeddedFileIsReportedAsLocked) {
  ASSERT_EQ(stockloc({"db", "init"}).status, 0);
  testsupport::Connection holder(embedded_string(home() / "sample.sqlite"));
  db::execute(holder.dbc(), "BEGIN EXCLUSIVE");
  const RunResult locked = stockloc({"check-order", "1", "--timeout", "2"});
  EXPECT_EQ(locked.status, 3) << locked.out;
  EXPECT_EQ(locked.out, "");
  EXPECT_THAT(locked.err, ::testing::HasSubstr("is locked by another process (waited 2 s"));
  EXPECT_THAT(locked.err, ::testing::Not(::testing::HasSubstr("db init")));
  db::execute(holder.dbc(), "COMMIT");
  const RunResult free = stockloc({"check-order", "1", "--timeout", "2"});
  EXPECT_EQ(free.status, 0) << free.err;
}

}  // namespace
}  // namespace stockloc::testing_host
