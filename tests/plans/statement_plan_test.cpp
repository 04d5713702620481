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
//
// The plan that really runs: SQLite plans a statement when it is prepared, with its markers
// (its library is built without STAT4, so bound values never change a plan), which is the plan
// explained here with the values bound, on both paths. PostgreSQL plans each fresh statement
// with its values; on the cached path (the connection's statement cache declared, psqlODBC
// preparing on the server) it executes a statement prepared once, and after five executions
// may plan it once for every value (a generic plan, plan_cache_mode auto). So on PostgreSQL
// every call also runs several times on such a connection, each with the keys of another call,
// and each of the server's prepared statements is explained as it executes then (EXPLAIN
// EXECUTE, with each use's values) and with its generic plan (plan_cache_mode
// force_generic_plan): the same standard holds for both.
#include <gtest/gtest.h>
#include <sqlext.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>
#include <regex>
#include <set>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "bench/generator/dataset.h"
#include "bench/generator/fill.h"
#include "bench/harness/cases.h"
#include "bench/odbc/odbc_layers.h"
#include "db/connection.h"
#include "db/connection_string.h"
#include "db/diagnostics.h"
#include "stockloc_statement_cache.h"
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

// Each statement text the calls sent, with every use of it and the first call that sent it.
struct Sent {
  std::string caller;
  std::vector<interposer::RecordedStatement> uses;
};

// Runs every case while the statements are recorded (no call may fail), then again, with the
// keys of its next call, each case that sent a text fewer than `uses` times so far, until every
// text was sent that often (at most `uses` rounds).
std::map<std::string, Sent> send_every_call(const std::vector<Case>& cases, std::size_t uses) {
  take_recorded_statements();
  set_odbc_recording(true);
  std::map<std::string, Sent> sent;
  std::vector<std::set<std::string>> texts(cases.size());  // what each case sent
  for (std::size_t n = 0; n < uses; ++n)
    for (std::size_t i = 0; i < cases.size(); ++i) {
      if (n > 0 && std::all_of(texts[i].begin(), texts[i].end(), [&](const std::string& text) {
            return sent[text].uses.size() >= uses;
          }))
        continue;
      const Case& c = cases[i];
      EXPECT_NE(c.run(n), "09999") << c.entry << " " << c.function << " (call " << n << ")";
      for (interposer::RecordedStatement& s : take_recorded_statements()) {
        texts[i].insert(s.text);
        Sent& text = sent[s.text];
        if (text.uses.empty()) text.caller = c.entry + " " + c.function;
        text.uses.push_back(std::move(s));
      }
    }
  set_odbc_recording(false);
  return sent;
}

// At most `most` of the uses with distinct values, spread over them.
std::vector<const interposer::RecordedStatement*> some_values(
    const std::vector<interposer::RecordedStatement>& uses, std::size_t most) {
  std::vector<const interposer::RecordedStatement*> distinct;
  std::set<std::string> seen;
  for (const interposer::RecordedStatement& use : uses)
    if (seen.insert(use.display()).second) distinct.push_back(&use);
  if (distinct.size() <= most) return distinct;
  std::vector<const interposer::RecordedStatement*> spread;
  for (std::size_t i = 0; i < most; ++i) spread.push_back(distinct[i * distinct.size() / most]);
  return spread;
}

std::string shown(const std::vector<std::string>& steps) {
  std::string plan;
  for (const std::string& step : steps) plan += "  " + step + "\n";
  return plan;
}

// The plan of the server's prepared statement `name` executed with the values of `use`.
std::vector<std::string> executed_plan(SQLHDBC dbc, const std::string& name,
                                       const interposer::RecordedStatement& use) {
  std::string text = "EXPLAIN EXECUTE \"" + name + "\"";
  for (std::size_t i = 0; i < use.values.size(); ++i)
    text += (i ? ", " : "(") + use.value_literal(i) + (i + 1 == use.values.size() ? ")" : "");
  std::vector<std::string> steps;
  for (const db::Row& row : db::query(dbc, text)) steps.push_back(row.at(0).value_or(""));
  return steps;
}

// A connection of the reader to the same database as our hosts open it with the statement
// cache on PostgreSQL: psqlODBC preparing on the server, the cache declared.
class CachedConnection {
 public:
  explicit CachedConnection(const testsupport::TestDatabase& database)
      : connection_(db::with_attribute(database.connection_string(), "UseServerSidePrepare", "1")),
        env_(connection_.env()),
        dbc_(connection_.dbc()) {
    db::configure_session(dbc_, database.engine());
    db::tune_session(dbc_, database.engine());
    if (stockloc_statement_cache_begin(dbc_) != 0)
      throw std::runtime_error("the statement cache did not begin");
  }
  ~CachedConnection() { stockloc_statement_cache_end(dbc_); }
  CachedConnection(const CachedConnection&) = delete;
  CachedConnection& operator=(const CachedConnection&) = delete;

  SQLHDBC dbc() const { return dbc_; }
  SQLHENV* env_handle() { return &env_; }
  SQLHDBC* conn_handle() { return &dbc_; }

 private:
  db::Connection connection_;
  SQLHENV env_;
  SQLHDBC dbc_;
};

// Executions of a prepared statement after which PostgreSQL may choose its generic plan.
constexpr std::size_t kCustomPlansFirst = 5;

// The cached path on PostgreSQL: every statement executed more than kCustomPlansFirst times on
// its server statement, then each of those explained as it executes with every use's values and
// as its generic plan.
void check_cached_plans(const testsupport::TestDatabase& database, const Dataset& data,
                        const Entries& entries) {
  CachedConnection connection(database);
  std::vector<Case> cases =
      make_cases(data, connection.env_handle(), connection.conn_handle(), entries);
  const std::map<std::string, Sent> sent = send_every_call(cases, kCustomPlansFirst + 1);

  // The server's prepared statements by text ($n markers): name, executions, generic plans run.
  std::map<std::string, std::vector<std::tuple<std::string, int, int>>> prepared;
  for (const db::Row& row :
       db::query(connection.dbc(),
                 "SELECT name, statement, custom_plans + generic_plans, generic_plans "
                 "FROM pg_prepared_statements WHERE NOT from_sql"))
    prepared[row.at(1).value_or("")].emplace_back(row.at(0).value_or(""),
                                                  std::stoi(row.at(2).value_or("0")),
                                                  std::stoi(row.at(3).value_or("0")));

  std::size_t on_generic_plans = 0;
  for (const auto& [text, s] : sent) {
    // psqlODBC prepares the text with its markers numbered $1, $2...
    const auto statements = prepared.find(
        s.uses.front().with_markers([](std::size_t n) { return "$" + std::to_string(n + 1); }));
    if (statements == prepared.end()) {
      ADD_FAILURE() << s.caller << " sent a statement that the server holds no prepared "
                    << "statement of:\n"
                    << text;
      continue;
    }
    int executions = 0;
    for (const auto& [name, executed, generic] : statements->second) {
      executions += executed;
      if (generic > 0) ++on_generic_plans;
    }
    EXPECT_GT(executions, static_cast<int>(kCustomPlansFirst))
        << s.caller << " executed it too few times on the server:\n"
        << text;
    for (const auto& statement : statements->second) {
      const std::string& name = std::get<0>(statement);
      for (const interposer::RecordedStatement* use : some_values(s.uses, 8)) {
        const std::vector<std::string> steps = executed_plan(connection.dbc(), name, *use);
        const std::set<std::string> read_whole = full_reads(db::Engine::postgresql, steps);
        EXPECT_TRUE(read_whole.empty())
            << s.caller << " reads " << *read_whole.begin() << " whole as prepared:\n"
            << use->display() << "\n"
            << shown(steps);
      }
      db::execute(connection.dbc(), "SET plan_cache_mode = force_generic_plan");
      const std::vector<std::string> steps = executed_plan(connection.dbc(), name, s.uses.front());
      db::execute(connection.dbc(), "RESET plan_cache_mode");
      const std::set<std::string> read_whole = full_reads(db::Engine::postgresql, steps);
      EXPECT_TRUE(read_whole.empty())
          << s.caller << " reads " << *read_whole.begin() << " whole on its generic plan:\n"
          << text << "\n"
          << shown(steps);
    }
  }
  std::printf(
      "%zu statement texts on the cached path, %zu server statements run on a generic plan\n",
      sent.size(), on_generic_plans);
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

  if (engine == db::Engine::sqlite) {
    // A library built with STAT4 would plan a prepared statement again for its bound values:
    // the plans explained here would then not be the ones that run.
    for (const db::Row& option : db::query(database.dbc(), "PRAGMA compile_options"))
      EXPECT_NE(option.at(0).value_or(""), "ENABLE_STAT4");
  }
  const std::map<std::string, Sent> sent = send_every_call(cases, 1);
  // The three entries' statements: the item, location and new-lot queries of RSVCHECK,
  // LOCOCCUP's ten and STKAVAIL's totals and single-record checks.
  EXPECT_GE(sent.size(), 15u);

  for (const auto& [text, s] : sent) {
    std::vector<std::string> steps = plan_of(database.dbc(), engine, s.uses.front());
    std::set<std::string> read_whole = full_reads(engine, steps);
    EXPECT_TRUE(read_whole.empty()) << s.caller << " reads " << *read_whole.begin() << " whole:\n"
                                    << text << "\n"
                                    << shown(steps);
    if (engine == db::Engine::sqlite) {
      // The sessions turn SQLite's automatic indexes off: no plan is the worse for it, since
      // none would use one.
      db::execute(database.dbc(), "PRAGMA automatic_index = ON");
      EXPECT_EQ(plan_of(database.dbc(), engine, s.uses.front()), steps)
          << s.caller << " is planned otherwise with automatic indexes:\n"
          << text;
      db::execute(database.dbc(), "PRAGMA automatic_index = OFF");
    }
  }
  if (engine == db::Engine::postgresql) check_cached_plans(database, data, entries);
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
