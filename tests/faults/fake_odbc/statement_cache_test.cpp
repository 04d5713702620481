// The statement protocol on a connection whose host declared its statement cache, on the fake
// ODBC layer: prepared once per text, executed again; closed, unbound and reset after each
// use; a second handle for a text in use; a statement whose call failed dropped and prepared
// anew; nothing kept once the host ends the cache; and, undeclared, the fresh protocol.
#include <gtest/gtest.h>
#include <sqlext.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "common/statement.h"
#include "stockloc_statement_cache.h"
#include "tests/faults/fake_odbc/fake_caller.h"
#include "tests/faults/fake_odbc/fake_odbc.h"

namespace stockloc {
namespace {

using fake::Call;

using fake::Caller;

class StatementCache : public ::testing::Test {
 protected:
  void SetUp() override {
    fake::reset();
    fake::respond([](const fake::Executed&) { return std::vector<fake::Row>{{"ITEM-1", "12.5"}}; });
    ASSERT_EQ(stockloc_statement_cache_begin(fake::conn_handle()), 0);
  }
  void TearDown() override {
    stockloc_statement_cache_end(fake::conn_handle());
    EXPECT_EQ(fake::open_statements(), 0);
  }

  // One use of the statement of `text_tail`: two values, two columns, one fetch.
  bool use(const char* text_tail = "") {
    CallContext ctx(caller.params());
    Sql sql("SELECT A,B FROM T WHERE K = ");
    sql.value(caller.company).text(" AND U = ").value(caller.unit).text(text_tail);
    Statement st(ctx, sql, {Column::text(item), Column::number(number, scale::product)});
    return st.fetch();
  }

  std::vector<Call> calls_since(std::size_t first) const {
    std::vector<Call> out;
    for (std::size_t i = first; i < fake::events().size(); ++i)
      out.push_back(fake::events()[i].call);
    return out;
  }

  Caller caller;
  Text<16> item;
  NumberText number;
};

const std::vector<Call> kFirstUse = {Call::alloc_stmt,     Call::set_stmt_option, Call::prepare,
                                     Call::bind_parameter, Call::bind_parameter,  Call::execute,
                                     Call::bind_col,       Call::bind_col,        Call::fetch,
                                     Call::free_stmt,      Call::free_stmt,       Call::free_stmt};
const std::vector<Call> kLaterUse = {
    Call::get_connect_attr, Call::set_stmt_option, Call::bind_parameter, Call::bind_parameter,
    Call::execute,          Call::bind_col,        Call::bind_col,       Call::fetch,
    Call::free_stmt,        Call::free_stmt,       Call::free_stmt};

TEST_F(StatementCache, PreparesATextOnceAndExecutesItAgainWithEachUsesValues) {
  EXPECT_TRUE(use());
  EXPECT_EQ(calls_since(0), kFirstUse);
  const SQLHSTMT first = fake::events()[0].handle;
  EXPECT_EQ(fake::events()[2].text, "SELECT A,B FROM T WHERE K = ? AND U = ?");
  // Closed, columns unbound, parameters reset: nothing of the use stays on the handle.
  EXPECT_EQ(fake::events()[9].args, (std::vector<long>{SQL_CLOSE}));
  EXPECT_EQ(fake::events()[10].args, (std::vector<long>{SQL_UNBIND}));
  EXPECT_EQ(fake::events()[11].args, (std::vector<long>{SQL_RESET_PARAMS}));
  EXPECT_EQ(fake::open_statements(), 1);

  const std::size_t second = fake::events().size();
  caller.unit.set("SUL");
  EXPECT_TRUE(use());
  EXPECT_EQ(calls_since(second), kLaterUse);
  // The connection's query timeout, read again and given to the statement.
  EXPECT_EQ(fake::events()[second].args, (std::vector<long>{SQL_ATTR_QUERY_TIMEOUT}));
  EXPECT_EQ(fake::events()[second + 1].args, (std::vector<long>{SQL_QUERY_TIMEOUT, 0}));
  for (std::size_t i = second + 1; i < fake::events().size(); ++i)
    EXPECT_EQ(fake::events()[i].handle, first);
  ASSERT_EQ(fake::executed().size(), 2u);
  EXPECT_EQ(fake::executed()[1].values, (std::vector<std::string>{"01", "SUL     "}));
  EXPECT_TRUE(fake::reports().empty());
  EXPECT_EQ(caller.return_code, "00000");
  EXPECT_EQ(item, "ITEM-1");

  // Ended by the host: every statement dropped.
  EXPECT_EQ(stockloc_statement_cache_end(fake::conn_handle()), 0);
  EXPECT_EQ(fake::open_statements(), 0);
  EXPECT_EQ(fake::events().back().args, (std::vector<long>{SQL_DROP}));
  // Another use afterwards runs afresh.
  const std::size_t after = fake::events().size();
  EXPECT_TRUE(use());
  EXPECT_EQ(fake::events()[after + 2].call, Call::bind_parameter);
  EXPECT_EQ(fake::events()[after + 3].call, Call::bind_parameter);
  EXPECT_EQ(fake::events()[after + 4].call, Call::exec_direct);
  EXPECT_EQ(fake::events().back().args, (std::vector<long>{SQL_DROP}));
  EXPECT_EQ(fake::open_statements(), 0);
}

TEST_F(StatementCache, ATextInUseByAnOuterStatementGetsASecondHandle) {
  {
    CallContext ctx(caller.params());
    Sql sql("SELECT A,B FROM T WHERE K = ");
    sql.value(caller.company).text(" AND U = ").value(caller.unit);
    Statement outer(ctx, sql, {Column::text(item), Column::number(number, scale::product)});
    EXPECT_TRUE(outer.fetch());
    EXPECT_TRUE(use());  // the same text while the outer one is open
    EXPECT_EQ(fake::calls(Call::alloc_stmt), 2);
    EXPECT_EQ(fake::calls(Call::prepare), 2);
  }
  EXPECT_EQ(fake::open_statements(), 2);
  // Both are kept: two uses at once again need no new statement.
  {
    CallContext ctx(caller.params());
    Sql sql("SELECT A,B FROM T WHERE K = ");
    sql.value(caller.company).text(" AND U = ").value(caller.unit);
    Statement outer(ctx, sql, {Column::text(item), Column::number(number, scale::product)});
    EXPECT_TRUE(use());
  }
  EXPECT_EQ(fake::calls(Call::alloc_stmt), 2);
  EXPECT_EQ(fake::calls(Call::prepare), 2);
  EXPECT_EQ(fake::executed().size(), 4u);
  EXPECT_TRUE(fake::reports().empty());
}

TEST_F(StatementCache, EachTextHasItsOwnStatement) {
  EXPECT_TRUE(use());
  EXPECT_TRUE(use(" ORDER BY A"));
  EXPECT_TRUE(use());
  EXPECT_TRUE(use(" ORDER BY A"));
  EXPECT_EQ(fake::calls(Call::prepare), 2);
  EXPECT_EQ(fake::open_statements(), 2);
  ASSERT_EQ(fake::executed().size(), 4u);
  EXPECT_EQ(fake::executed()[3].text, "SELECT A,B FROM T WHERE K = ? AND U = ? ORDER BY A");
}

// The `occurrence`-th call of `call`, counted from the second use (whose statement was kept),
// or from the first (a statement being prepared), fails.
struct CachedFailure {
  const char* name;
  bool on_reuse;
  Call call;
  int occurrence;
  SQLRETURN result;
  int reports;
  const char* code;
};

std::ostream& operator<<(std::ostream& o, const CachedFailure& c) { return o << c.name; }

class CachedFailures : public StatementCache,
                       public ::testing::WithParamInterface<CachedFailure> {};

TEST_P(CachedFailures, AStatementWhoseCallFailedIsDroppedAndPreparedAnew) {
  const CachedFailure& c = GetParam();
  if (c.on_reuse) {
    ASSERT_TRUE(use());
  }
  const std::size_t first = fake::events().size();
  const int prepared_before = fake::calls(Call::prepare);
  fake::fail(c.call, fake::calls(c.call) + c.occurrence, c.result);
  use();
  EXPECT_EQ(static_cast<int>(fake::reports().size()), c.reports) << c.name;
  EXPECT_EQ(caller.return_code, c.code);
  // Dropped, never given back: the last call of the use is SQL_DROP, nothing is kept.
  EXPECT_EQ(fake::events().back().call, Call::free_stmt);
  EXPECT_EQ(fake::events().back().args, (std::vector<long>{SQL_DROP}));
  EXPECT_GT(fake::events().size(), first);
  EXPECT_EQ(fake::open_statements(), 0);

  // The next use prepares the text again and answers.
  caller.return_code.set("00000");
  fake::clear_reports();
  EXPECT_TRUE(use());
  EXPECT_EQ(fake::calls(Call::prepare), prepared_before + (c.on_reuse ? 1 : 2));
  EXPECT_TRUE(fake::reports().empty());
  EXPECT_EQ(caller.return_code, "00000");
  EXPECT_EQ(fake::open_statements(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    EachCall, CachedFailures,
    ::testing::Values(
        CachedFailure{"alloc", false, Call::alloc_stmt, 1, SQL_ERROR, 10, "09999"},
        CachedFailure{"row_limit", false, Call::set_stmt_option, 1, SQL_ERROR, 1, "09999"},
        // Not prepared: its execution and the fetch fail too, each reported.
        CachedFailure{"prepare", false, Call::prepare, 1, SQL_ERROR, 3, "09999"},
        CachedFailure{"parameter", false, Call::bind_parameter, 2, SQL_ERROR, 1, "09999"},
        CachedFailure{"execute", false, Call::execute, 1, SQL_ERROR, 2, "09999"},
        CachedFailure{"bind", false, Call::bind_col, 1, SQL_ERROR, 1, "09999"},
        CachedFailure{"fetch", false, Call::fetch, 1, SQL_ERROR, 1, "09999"},
        CachedFailure{"close", false, Call::free_stmt, 1, SQL_ERROR, 1, "00000"},
        CachedFailure{"unbind", false, Call::free_stmt, 2, SQL_ERROR, 1, "00000"},
        CachedFailure{"reset", false, Call::free_stmt, 3, SQL_ERROR, 1, "00000"},
        CachedFailure{"timeout_again", true, Call::set_stmt_option, 1, SQL_ERROR, 1, "09999"},
        CachedFailure{"parameter_again", true, Call::bind_parameter, 1, SQL_ERROR, 1, "09999"},
        CachedFailure{"execute_again", true, Call::execute, 1, SQL_ERROR, 2, "09999"},
        CachedFailure{"bind_again", true, Call::bind_col, 2, SQL_ERROR, 1, "09999"},
        CachedFailure{"fetch_again", true, Call::fetch, 1, SQL_ERROR, 1, "09999"},
        CachedFailure{"close_again", true, Call::free_stmt, 1, SQL_ERROR, 1, "00000"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(StatementCache, ATimeoutTheDriverDoesNotKeepIsNotSetAgain) {
  ASSERT_TRUE(use());
  fake::fail(Call::get_connect_attr, 1, SQL_ERROR);
  const std::size_t second = fake::events().size();
  EXPECT_TRUE(use());
  EXPECT_EQ(fake::events()[second].call, Call::get_connect_attr);
  EXPECT_EQ(fake::events()[second + 1].call, Call::bind_parameter);
  EXPECT_TRUE(fake::reports().empty());
  EXPECT_EQ(fake::open_statements(), 1);
}

TEST(UndeclaredConnection, RunsEveryStatementAfresh) {
  fake::reset();
  Caller caller;
  Text<16> item;
  NumberText number;
  for (int use = 0; use < 2; ++use) {
    CallContext ctx(caller.params());
    Sql sql("SELECT A,B FROM T WHERE K = ");
    sql.value(caller.company).text(" AND U = ").value(caller.unit);
    Statement st(ctx, sql, {Column::text(item), Column::number(number, scale::product)});
    st.fetch();
  }
  std::vector<Call> seen;
  for (const auto& e : fake::events()) seen.push_back(e.call);
  const std::vector<Call> once = {Call::alloc_stmt,     Call::set_stmt_option, Call::bind_parameter,
                                  Call::bind_parameter, Call::exec_direct,     Call::bind_col,
                                  Call::bind_col,       Call::fetch,           Call::free_stmt};
  std::vector<Call> twice = once;
  twice.insert(twice.end(), once.begin(), once.end());
  EXPECT_EQ(seen, twice);
  EXPECT_EQ(fake::open_statements(), 0);
  // Ending a cache that never began says so and touches nothing.
  EXPECT_EQ(stockloc_statement_cache_end(fake::conn_handle()), 1);
  EXPECT_EQ(fake::total_calls(), 18);
}

}  // namespace
}  // namespace stockloc
