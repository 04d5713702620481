// The interposer on the real driver manager and the SQLite ODBC driver: the one list of
// functions and the components' resolver agree, every call is forwarded, and the counting,
// fault and recording layers do what their headers say. The calls are made through the
// components' own table (odbc_api()), as the statement protocol makes them.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "common/odbc_api.h"
#include "db/connection.h"
#include "db/loader.h"
#include "interposer/call_counter.h"
#include "interposer/call_timer.h"
#include "interposer/fault_injector.h"
#include "interposer/statement_recorder.h"

namespace stockloc::interposer {
namespace {

TEST(OdbcFunctions, TheResolverFindsEveryFunctionOfTheListInTheInterposer) {
  void* driver_manager = dlopen("libodbc.so.2", RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(driver_manager, nullptr) << dlerror();
  std::set<std::string_view> names;
  for (std::size_t i = 0; i < kOdbcFunctionCount; ++i) {
    const auto f = static_cast<OdbcFunction>(i);
    const std::string name(odbc_function_name(f));
    names.insert(odbc_function_name(f));
    void* exported = dlsym(RTLD_DEFAULT, name.c_str());
    void* real = dlsym(driver_manager, name.c_str());
    EXPECT_NE(exported, nullptr) << name << " is not exported by the interposer";
    EXPECT_NE(real, nullptr) << name << " is not a function of the driver manager";
    EXPECT_NE(exported, real) << name << " resolves to the driver manager, not the interposer";
    EXPECT_EQ(odbc_api().address(f), exported) << name << " is resolved elsewhere";
  }
  EXPECT_EQ(names.size(), kOdbcFunctionCount) << "a name is listed twice";
  EXPECT_EQ(names, (std::set<std::string_view>{"SQLAllocStmt", "SQLSetStmtOption", "SQLPrepare",
                                               "SQLBindParameter", "SQLExecDirect", "SQLExecute",
                                               "SQLBindCol", "SQLFetch", "SQLFreeStmt",
                                               "SQLGetConnectAttr"}));
}

// A SQLite database with table T(K, V): ('a', 'one'), ('b', NULL), ('c', 'it''s').
class InterposerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = "/tmp/stockloc-interposer-" + std::to_string(getpid()) + ".sqlite";
    std::remove(path_.c_str());
    connection_ = std::make_unique<db::Connection>("Driver=SQLite3;Database=" + path_);
    db::execute(dbc(), "CREATE TABLE T (K CHAR(4), V VARCHAR(10))");
    db::execute(dbc(), "INSERT INTO T VALUES ('a', 'one'), ('b', NULL), ('c', 'it''s')");
  }
  void TearDown() override {
    connection_.reset();
    std::remove(path_.c_str());
  }
  SQLHDBC dbc() const { return connection_->dbc(); }

  struct Run {
    SQLRETURN alloc = SQL_ERROR, bound = SQL_ERROR, executed = SQL_ERROR, column = SQL_ERROR,
              dropped = SQL_ERROR;
    std::vector<SQLRETURN> fetches;
    std::vector<std::string> rows;
  };

  // SELECT V FROM T WHERE K >= ? ORDER BY K, with `key`, fetched to the end (at most 5).
  Run select_from(const char* key) {
    const OdbcApi& api = odbc_api();
    Run run;
    SQLHSTMT st = SQL_NULL_HSTMT;
    SQLLEN key_length = static_cast<SQLLEN>(std::strlen(key));
    char value[16] = {0};
    SQLLEN indicator = 0;
    run.alloc = api.alloc_stmt(dbc(), &st);
    run.bound = api.bind_parameter(st, 1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_CHAR, 4, 0,
                                   const_cast<char*>(key), key_length, &key_length);
    char text[] = "SELECT V FROM T WHERE K >= ? ORDER BY K";
    run.executed = api.exec_direct(st, reinterpret_cast<SQLCHAR*>(text), SQL_NTS);
    run.column = api.bind_col(st, 1, SQL_C_CHAR, value, sizeof value, &indicator);
    for (int i = 0; i < 5; ++i) {
      const SQLRETURN r = api.fetch(st);
      run.fetches.push_back(r);
      if (SQL_SUCCEEDED(r)) run.rows.push_back(indicator == SQL_NULL_DATA ? "NULL" : value);
      if (r == SQL_NO_DATA) break;
    }
    run.dropped = api.free_stmt(st, SQL_DROP);
    return run;
  }

  std::string path_;
  std::unique_ptr<db::Connection> connection_;
};

TEST_F(InterposerTest, ForwardsEveryCallAndCountsCallsAndStatements) {
  CallCounter counter(driver_manager());
  CallTimer timer(counter);
  {
    ScopedLayer installed(timer);
    const Run run = select_from("a");
    EXPECT_EQ(run.rows, (std::vector<std::string>{"one", "NULL", "it's"}));
    EXPECT_EQ(run.fetches.back(), SQL_NO_DATA);
    EXPECT_EQ(run.dropped, SQL_SUCCESS);
  }
  EXPECT_EQ(counter.calls(OdbcFunction::alloc_stmt), 1u);
  EXPECT_EQ(counter.calls(OdbcFunction::exec_direct), 1u);
  EXPECT_EQ(counter.calls(OdbcFunction::fetch), 4u);
  EXPECT_EQ(counter.total_calls(), 9u);
  EXPECT_EQ(counter.statements_allocated(), 1u);
  EXPECT_EQ(counter.open_statements(), 0);
  EXPECT_GT(timer.inside_ns(OdbcFunction::exec_direct), 0u);
  EXPECT_GE(timer.inside_ns(), timer.inside_ns(OdbcFunction::exec_direct));

  // Uninstalled: calls go straight to the driver manager again.
  select_from("a");
  EXPECT_EQ(counter.total_calls(), 9u);
}

TEST_F(InterposerTest, AThreadsLayerSeesThatThreadsCallsOverTheProcesssLayer) {
  CallCounter process(driver_manager());
  ScopedLayer for_the_process(process);
  CallCounter own(installed());
  {
    ScopedThreadLayer on_this_thread(own);
    select_from("a");
    // Another thread, while this one's layer is installed, goes through the process's only.
    std::thread other([&] { select_from("b"); });
    other.join();
  }
  EXPECT_EQ(own.total_calls(), 9u);
  EXPECT_EQ(process.total_calls(), 9u + 8u);
  select_from("c");
  EXPECT_EQ(own.total_calls(), 9u);
  EXPECT_EQ(process.total_calls(), 9u + 8u + 7u);
}

TEST_F(InterposerTest, BooksAProgramCallApartFromTheOdbcCallsItMakes) {
  CallCounter counter(driver_manager());
  CallTimer timer(counter);
  ScopedLayer installed(timer);
  constexpr std::uint64_t kAsleepNs = 2'000'000;
  const std::uint64_t start = monotonic_ns();
  const int result = timer.around_program([&] {
    select_from("a");  // as SQLNOTE asks the driver for a diagnostic
    std::this_thread::sleep_for(std::chrono::nanoseconds(kAsleepNs));
    return 7;
  });
  const std::uint64_t elapsed = monotonic_ns() - start;
  EXPECT_EQ(result, 7);
  EXPECT_EQ(timer.program_calls(), 1u);
  EXPECT_EQ(counter.calls(OdbcFunction::exec_direct), 1u);
  EXPECT_GT(timer.inside_ns(OdbcFunction::exec_direct), 0u);
  EXPECT_GE(timer.program_ns(), kAsleepNs);
  EXPECT_LE(timer.program_ns() + timer.inside_ns(), elapsed);  // no time booked twice

  timer.set_enabled(false);
  EXPECT_EQ(timer.around_program([] { return 3; }), 3);
  EXPECT_EQ(timer.program_calls(), 1u);
  timer.reset();
  EXPECT_EQ(timer.program_ns(), 0u);
  EXPECT_EQ(timer.program_calls(), 0u);
}

TEST_F(InterposerTest, FailsACallOnceOrPersistently) {
  CallCounter driver(driver_manager());  // what reaches the driver
  FaultInjector faults(driver);
  ScopedLayer installed(faults);

  // The second fetch, once: the row it would have given comes with the next one.
  faults.add({.function = OdbcFunction::fetch, .call = 2});
  Run run = select_from("a");
  EXPECT_EQ(run.fetches, (std::vector<SQLRETURN>{SQL_SUCCESS, SQL_ERROR, SQL_SUCCESS, SQL_SUCCESS,
                                                 SQL_NO_DATA}));
  EXPECT_EQ(run.rows, (std::vector<std::string>{"one", "NULL", "it's"}));
  EXPECT_EQ(faults.injected(), 1u);
  EXPECT_EQ(driver.calls(OdbcFunction::fetch), 4u);

  // Every call from the fourth on (counted over all functions), as a lost connection does:
  // the column binding, every fetch and the drop fail and none reaches the driver.
  faults.reset();
  driver.reset();
  faults.add({.function = std::nullopt, .call = 4, .persistent = true});
  run = select_from("a");
  EXPECT_EQ(run.executed, SQL_SUCCESS);
  EXPECT_EQ(run.column, SQL_ERROR);
  EXPECT_EQ(run.fetches, (std::vector<SQLRETURN>(5, SQL_ERROR)));
  EXPECT_EQ(run.dropped, SQL_ERROR);
  EXPECT_EQ(driver.total_calls(), 3u);
  EXPECT_EQ(driver.open_statements(), 1);  // the drop never reached the driver
  EXPECT_EQ(faults.injected(), 7u);

  // A failed allocation allocates nothing.
  faults.reset();
  driver.reset();
  faults.add({.function = OdbcFunction::alloc_stmt, .call = 1, .result = SQL_INVALID_HANDLE});
  run = select_from("a");
  EXPECT_EQ(run.alloc, SQL_INVALID_HANDLE);
  EXPECT_EQ(driver.calls(OdbcFunction::alloc_stmt), 0u);
  EXPECT_EQ(driver.statements_allocated(), 0u);
}

TEST_F(InterposerTest, AnswersWithInfoWhereTheCallSucceeded) {
  FaultInjector faults(driver_manager());
  ScopedLayer installed(faults);
  faults.add({.function = OdbcFunction::fetch,
              .call = 1,
              .persistent = true,
              .result = SQL_SUCCESS_WITH_INFO});
  const Run run = select_from("b");
  // The rows are delivered; "no data" stays what it is.
  EXPECT_EQ(run.fetches,
            (std::vector<SQLRETURN>{SQL_SUCCESS_WITH_INFO, SQL_SUCCESS_WITH_INFO, SQL_NO_DATA}));
  EXPECT_EQ(run.rows, (std::vector<std::string>{"NULL", "it's"}));
  EXPECT_EQ(faults.injected(), 2u);
}

TEST_F(InterposerTest, RecordsEachStatementWithItsValuesCallsAndRows) {
  StatementList list;
  FaultInjector faults(driver_manager());
  StatementRecorder recorder(faults, list);
  ScopedLayer installed(recorder);

  select_from("b'");
  faults.add({.function = OdbcFunction::exec_direct, .call = 2});
  select_from("a");

  const std::vector<RecordedStatement> kept = list.take();
  ASSERT_EQ(kept.size(), 2u);
  const RecordedStatement& first = kept[0];
  EXPECT_EQ(first.text, "SELECT V FROM T WHERE K >= ? ORDER BY K");
  ASSERT_EQ(first.values.size(), 1u);
  EXPECT_EQ(first.values[0].value, "b'");
  EXPECT_EQ(first.values[0].column_size, 4u);
  EXPECT_EQ(first.display(), "SELECT V FROM T WHERE K >= 'b''' ORDER BY K");
  ASSERT_EQ(first.rows.size(), 1u);
  EXPECT_EQ(first.rows[0], (FetchedRow{"it's"}));
  std::vector<OdbcFunction> functions;
  for (const CallResult& c : first.calls) functions.push_back(c.function);
  EXPECT_EQ(functions, (std::vector<OdbcFunction>{
                           OdbcFunction::alloc_stmt, OdbcFunction::bind_parameter,
                           OdbcFunction::exec_direct, OdbcFunction::bind_col, OdbcFunction::fetch,
                           OdbcFunction::fetch, OdbcFunction::free_stmt}));
  EXPECT_EQ(first.calls[5].result, SQL_NO_DATA);
  EXPECT_FALSE(first.failed());
  EXPECT_GT(first.elapsed_ns, 0u);

  // The execution failed: recorded with its text and values, no row, every fetch failed.
  const RecordedStatement& second = kept[1];
  EXPECT_EQ(second.display(), "SELECT V FROM T WHERE K >= 'a' ORDER BY K");
  EXPECT_TRUE(second.failed());
  EXPECT_TRUE(second.rows.empty());
  EXPECT_EQ(second.calls[2].result, SQL_ERROR);
}

TEST(StatementDisplay, ReplacesMarkersOutsideLiteralsOnly) {
  RecordedStatement s;
  s.text = "SELECT '?' FROM T WHERE A = ? AND B LIKE ? AND C = ?";
  s.values = {{std::string("x"), 1}, {std::nullopt, 1}};
  EXPECT_EQ(s.display(), "SELECT '?' FROM T WHERE A = 'x' AND B LIKE NULL AND C = NULL");
}

}  // namespace
}  // namespace stockloc::interposer
