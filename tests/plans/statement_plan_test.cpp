// Every statement that the components send is served by an index: SQLite's plan for it,
// with its bound values, reads none of ADMAESTQ, VNDAOERE and GRLALOCA from end to end.
//
// The statements are the ones the components really send: every call of the benchmark runs
// once on a generated data set while the ODBC layer of the benchmark records each statement.
// A plan reads a table whole when it scans it ("SCAN T", with or without an index) and when
// it "searches" it by company and unit alone, which select every row.
#include <gtest/gtest.h>
#include <sqlext.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "bench/generator/connection.h"
#include "bench/generator/dataset.h"
#include "bench/generator/fill.h"
#include "bench/harness/cases.h"
#include "bench/odbc/odbc_layers.h"
#include "db/diagnostics.h"

namespace stockloc::bench {
namespace {

const std::set<std::string> kLargeTables = {"ADMAESTQ", "VNDAOERE", "GRLALOCA"};

// The detail column of each step of the plan of `s` with its values bound.
std::vector<std::string> plan_of(SQLHDBC dbc, const interposer::RecordedStatement& s) {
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
  std::string text = "EXPLAIN QUERY PLAN " + s.text;
  db::check(SQLExecDirect(stmt, reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS), SQL_HANDLE_STMT,
            stmt, "explaining " + s.text);
  std::vector<std::string> steps;
  while (SQLFetch(stmt) == SQL_SUCCESS) {
    char detail[1024] = {};
    SQLLEN indicator = 0;
    SQLGetData(stmt, 4, SQL_C_CHAR, detail, sizeof detail, &indicator);
    steps.emplace_back(detail);
  }
  SQLFreeHandle(SQL_HANDLE_STMT, stmt);
  return steps;
}

// The large table that a step reads whole, or "".
std::string full_read(const std::string& step) {
  static const std::regex scan(R"(^SCAN (\w+))");
  static const std::regex search(R"(^SEARCH (\w+) USING (?:COVERING )?INDEX \w+ \(([^)]*)\))");
  std::smatch m;
  if (std::regex_search(step, m, scan) && kLargeTables.count(m[1])) return m[1];
  if (std::regex_search(step, m, search) && kLargeTables.count(m[1])) {
    // Only the company and unit columns constrained: every row qualifies.
    static const std::regex other_column(R"((\w+)=)");
    std::string constraints = m[2];
    bool selective = false;
    for (auto it = std::sregex_iterator(constraints.begin(), constraints.end(), other_column);
         it != std::sregex_iterator(); ++it) {
      std::string column = (*it)[1];
      if (column.find("EMPRESA") == std::string::npos &&
          column.find("UNIDADE") == std::string::npos)
        selective = true;
    }
    if (!selective) return m[1];
  }
  return "";
}

TEST(StatementPlans, EveryStatementIsServedByAnIndex) {
  char path[] = "/tmp/stockloc-plans-XXXXXX";
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  std::remove(path);
  {
    Connection connection(std::string("Driver=SQLite3;Database=") + path);
    Dataset data(7, 10000);
    fill_database(connection.dbc(), connection.engine(), data);
    Entries entries(STOCKLOC_SUITE_ROOT);
    std::vector<Case> cases = make_cases(data, connection, entries);

    take_recorded_statements();
    set_odbc_recording(true);
    std::map<std::string, std::string> caller;  // statement text -> the first call that sent it
    std::map<std::string, interposer::RecordedStatement> statements;
    for (const Case& c : cases) {
      EXPECT_NE(c.run(0), "09999") << c.entry << " " << c.function;
      for (interposer::RecordedStatement& s : take_recorded_statements()) {
        if (statements.emplace(s.text, s).second) caller[s.text] = c.entry + " " + c.function;
      }
    }
    set_odbc_recording(false);
    // The three entries' statements: the item, location and new-lot queries of RSVCHECK,
    // LOCOCCUP's ten and STKAVAIL's totals and single-record checks.
    EXPECT_GE(statements.size(), 15u);

    for (const auto& [text, s] : statements) {
      std::string plan;
      std::set<std::string> read_whole;
      for (const std::string& step : plan_of(connection.dbc(), s)) {
        plan += "  " + step + "\n";
        std::string table = full_read(step);
        if (!table.empty()) read_whole.insert(table);
      }
      EXPECT_TRUE(read_whole.empty())
          << caller[text] << " reads " << *read_whole.begin() << " whole:\n"
          << text << "\n"
          << plan;
    }
  }
  std::remove(path);
}

}  // namespace
}  // namespace stockloc::bench
