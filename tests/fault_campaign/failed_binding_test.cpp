// A column whose binding fails, in each of RSVCHECK's own queries with rows, one column after
// the other, on the fake ODBC layer. The read has failed at once: the answer is "09999", the
// failed binding is the one report, and no statement and no program runs after the query,
// so nothing of its rows reaches a check or a called program (AUXPROGB used to receive the
// item of the previous statement's last row, and AUXPROGA a quantity as a location). What a
// fetch after a failed binding delivers (the column's reset value) is the protocol's test.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tests/fake_odbc/fake_odbc.h"
#include "tests/fault_campaign/entry_call.h"
#include "tests/fault_campaign/whole_flow.h"

namespace stockloc::fault_campaign {
namespace {

using fake::Call;

struct Query {
  const char* starts;  // the beginning of its text
  int columns;
};

constexpr Query kQueries[] = {
    {"SELECT AOERE_COD_ITEM,SUM(AOERE_QTD_RESERVA)", 2},  // items
    {"SELECT AOERE_COD_ITEM,AOERE_LOCALIZACAO", 15},      // locations
    {"SELECT AOERE_COD_ITEM,AOERE_LOTE", 2},              // new lots
};

// The order of the binding of `column` of the first statement that starts with `starts`
// among all bindings of a clean run, and the number of statements executed up to it.
struct Binding {
  int occurrence = 0;
  std::size_t executed = 0;
};

Binding find_binding(const std::string& starts, int column) {
  std::map<SQLHSTMT, std::string> text_of;
  std::size_t executed = 0;
  int bindings = 0;
  for (const fake::Event& e : fake::events()) {
    if (e.call == Call::exec_direct && e.result == SQL_SUCCESS)
      text_of[e.handle] = fake::executed().at(executed++).text;
    if (e.call != Call::bind_col) continue;
    ++bindings;
    if (text_of[e.handle].rfind(starts, 0) == 0 && e.args.at(0) == column)
      return {bindings, executed};
  }
  return {};
}

TEST(FailedBinding, OfEachColumnOfRsvchecksQueriesAnswers09999AndUsesNothingOfTheRows) {
  SQLHENV env = fake::env_handle();
  SQLHDBC conn = fake::conn_handle();
  int bindings = 0;
  for (const Query& q : kQueries) {
    for (int column = 1; column <= q.columns; ++column) {
      SCOPED_TRACE(std::string(q.starts) + ", column " + std::to_string(column));
      fake::reset();
      fake::respond(whole_flow::rows);
      entry_calls::EntryCall clean = entry_calls::rsvcheck_call();
      clean.run(entry_calls::fake_root_entries(), &env, &conn);
      ASSERT_EQ(clean.code(), "00000");
      const Binding b = find_binding(q.starts, column);
      ASSERT_GT(b.occurrence, 0) << "the clean run binds no such column";

      fake::reset();
      fake::respond(whole_flow::rows);
      fake::fail(Call::bind_col, b.occurrence, SQL_ERROR);
      entry_calls::EntryCall call = entry_calls::rsvcheck_call();
      call.run(entry_calls::fake_root_entries(), &env, &conn);
      EXPECT_EQ(call.code(), "09999");
      EXPECT_EQ(fake::reports().size(), 1u);
      EXPECT_EQ(fake::executed().size(), b.executed) << "a statement ran after the query";
      EXPECT_EQ(fake::open_statements(), 0);
      ++bindings;
    }
  }
  RecordProperty("bindings", bindings);
}

}  // namespace
}  // namespace stockloc::fault_campaign
