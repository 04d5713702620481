// Every statement that the components send is served by an index, on SQLite and PostgreSQL,
// on the uniform and the skewed data: the engine's plan for it, with its bound values, reads
// none of ADMAESTQ, VNDAOERE and GRLALOCA from end to end.
//
// The statements are the ones the components really send: every call of the benchmark runs
// once on a generated data set while the ODBC layer of the benchmark records each statement.
// A plan reads a table whole when it scans it (SQLite "SCAN T", PostgreSQL "Seq Scan on t")
// and when it searches an index of it by company and unit alone, which select every row.
// PostgreSQL plans with the statistics that the loader gathers and the schema's settings.
// SQLite plans each the same with its automatic indexes as without (the sessions turn them off).
#include <gtest/gtest.h>
#include <sqlext.h>

#include <cctype>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "bench/generator/dataset.h"
#include "bench/generator/fill.h"
#include "bench/harness/cases.h"
#include "bench/odbc/odbc_layers.h"
#include "db/diagnostics.h"
#include "tests/support/engines.h"
#include "tests/support/test_database.h"

namespace stockloc::bench {
namespace {

const std::set<std::string> kLargeTables = {"ADMAESTQ", "VNDAOERE", "GRLALOCA"};

// Each step of the plan of `s` with its values bound: SQLite's detail column, PostgreSQL's lines.
std::vector<std::string> plan_of(SQLHDBC dbc, db::Engine engine,
                                 const interposer::RecordedStatement& s) {
  SQLHSTMT stmt = SQL_NULL_HSTMT;
  db::check(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt), SQL_HANDLE_DBC, dbc, "allocating");
  std::vector<std::string> values;
  for (const interposer::BoundValue& v : s.values) values.push_back(v.value.value_or(""));
  std::vector<SQLLEN> lengths(s.values.size());
  for (std::size_t i = 0; i < s.values.size(); ++i) {
    lengths[i] = s.values[i].value ? static_cast<SQLLEN>(values[i].size()) : SQL_NULL_DATA;
    db::check(SQLBindParameter(stmt, static_cast<SQLUSMALLINT>(i + 1), SQL_PARAM_INPUT, SQL_C_CHAR,
                               SQL_CHAR, s.values[i].column_size, 0, values[i].data(), lengths[i],
                               &lengths[i]),
              SQL_HANDLE_STMT, stmt, "binding");
  }
  std::string text = (engine == db::Engine::sqlite ? "EXPLAIN QUERY PLAN " : "EXPLAIN ") + s.text;
  const SQLUSMALLINT column = engine == db::Engine::sqlite ? 4 : 1;
  db::check(SQLExecDirect(stmt, reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS), SQL_HANDLE_STMT,
            stmt, "explaining " + s.text);
  std::vector<std::string> steps;
  while (SQLFetch(stmt) == SQL_SUCCESS) {
    char detail[1024] = {};
    SQLLEN indicator = 0;
    SQLGetData(stmt, column, SQL_C_CHAR, detail, sizeof detail, &indicator);
    steps.emplace_back(detail);
  }
  SQLFreeHandle(SQL_HANDLE_STMT, stmt);
  return steps;
}

std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Whether the constraints name a column other than the company and the unit.
bool selective(const std::string& constraints, const std::regex& column) {
  for (auto it = std::sregex_iterator(constraints.begin(), constraints.end(), column);
       it != std::sregex_iterator(); ++it) {
    std::string name = upper((*it)[1]);
    if (name.find("EMPRESA") == std::string::npos && name.find("UNIDADE") == std::string::npos)
      return true;
  }
  return false;
}

// The large tables that a plan reads whole.
std::set<std::string> full_reads(db::Engine engine, const std::vector<std::string>& steps) {
  std::set<std::string> whole;
  std::smatch m;
  if (engine == db::Engine::sqlite) {
    static const std::regex scan(R"(^SCAN (\w+))");
    static const std::regex search(R"(^SEARCH (\w+) USING (?:COVERING )?INDEX \w+ \(([^)]*)\))");
    static const std::regex column(R"((\w+)=)");
    for (const std::string& step : steps) {
      if (std::regex_search(step, m, scan) && kLargeTables.count(m[1])) whole.insert(m[1]);
      if (std::regex_search(step, m, search) && kLargeTables.count(m[1]) &&
          !selective(m[2], column))
        whole.insert(m[1]);
    }
    return whole;
  }
  // PostgreSQL: a sequential scan, or an index condition (on the lines under the index scan
  // of a table) that holds the company and the unit alone.
  static const std::regex scan(R"(Seq Scan on (\w+))");
  static const std::regex index_scan(R"(Index (?:Only )?Scan (?:Backward )?using \w+ on (\w+))");
  static const std::regex bitmap(R"(Bitmap Index Scan on (\w+))");
  static const std::regex condition(R"(Index Cond: (.*))");
  static const std::regex column(R"((\w+) (?:=|<|>|~))");
  std::string table;
  for (const std::string& step : steps) {
    if (std::regex_search(step, m, scan) && kLargeTables.count(upper(m[1])))
      whole.insert(upper(m[1]));
    if (std::regex_search(step, m, index_scan)) table = upper(m[1]);
    if (std::regex_search(step, m, bitmap)) table = upper(m[1]).substr(0, 8);  // the index's table
    if (std::regex_search(step, m, condition) && kLargeTables.count(table) &&
        !selective(m[1], column))
      whole.insert(table);
  }
  return whole;
}

using PlanParam = std::tuple<db::Engine, Shape>;

class StatementPlans : public ::testing::TestWithParam<PlanParam> {};

TEST_P(StatementPlans, EveryStatementIsServedByAnIndex) {
  const auto [engine, shape] = GetParam();
  STOCKLOC_SKIP_UNLESS_SELECTED(engine);
  testsupport::TestDatabase database(engine);
  Dataset data(7, engine == db::Engine::sqlite ? 10000 : 100000, shape);
  fill_tables(database.owner_dbc(), engine, data);
  Entries entries(STOCKLOC_SUITE_ROOT);
  std::vector<Case> cases =
      make_cases(data, database.env_handle(), database.conn_handle(), entries);

  take_recorded_statements();
  set_odbc_recording(true);
  std::map<std::string, std::string> caller;  // statement text -> the first call that sent it
  std::map<std::string, interposer::RecordedStatement> statements;
  for (const Case& c : cases) {
    EXPECT_NE(c.run(0), "09999") << c.entry << " " << c.function;
    for (interposer::RecordedStatement& s : take_recorded_statements())
      if (statements.emplace(s.text, s).second) caller[s.text] = c.entry + " " + c.function;
  }
  set_odbc_recording(false);
  // The three entries' statements: the item, location and new-lot queries of RSVCHECK,
  // LOCOCCUP's ten and STKAVAIL's totals and single-record checks.
  EXPECT_GE(statements.size(), 15u);

  for (const auto& [text, s] : statements) {
    std::vector<std::string> steps = plan_of(database.dbc(), engine, s);
    std::string plan;
    for (const std::string& step : steps) plan += "  " + step + "\n";
    std::set<std::string> read_whole = full_reads(engine, steps);
    EXPECT_TRUE(read_whole.empty())
        << caller[text] << " reads " << *read_whole.begin() << " whole:\n"
        << text << "\n"
        << plan;
    if (engine == db::Engine::sqlite) {
      // The sessions turn SQLite's automatic indexes off: no plan is the worse for it, since
      // none would use one.
      db::execute(database.dbc(), "PRAGMA automatic_index = ON");
      EXPECT_EQ(plan_of(database.dbc(), engine, s), steps)
          << caller[text] << " is planned otherwise with automatic indexes:\n"
          << text;
      db::execute(database.dbc(), "PRAGMA automatic_index = OFF");
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Engines, StatementPlans,
                         ::testing::Combine(::testing::Values(db::Engine::sqlite,
                                                              db::Engine::postgresql),
                                            ::testing::Values(Shape::uniform, Shape::skewed)),
                         [](const ::testing::TestParamInfo<PlanParam>& param_info) {
                           return std::string(db::engine_name(std::get<0>(param_info.param))) +
                                  "_" + shape_name(std::get<1>(param_info.param));
                         });

}  // namespace
}  // namespace stockloc::bench
