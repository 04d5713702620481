// The statement protocol on the fake ODBC layer: the order of calls, the success rule of
// each call, one SQLNOTE report per failed call, the handle afterwards, the loop shapes, and
// what a failed read does to the return code.
#include <gtest/gtest.h>
#include <sqlext.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "common/outside_calls.h"
#include "common/statement.h"
#include "tests/faults/fake_odbc/fake_caller.h"
#include "tests/faults/fake_odbc/fake_odbc.h"

namespace stockloc {
namespace {

using fake::Call;

using fake::Caller;

class Protocol : public ::testing::Test {
 protected:
  // The fake's state belongs to the process, so without this a test would see the events, failures
  // and reports of the one before.
  void SetUp() override { fake::reset(); }

  // Two bound values, two result columns; one fetch.
  void run_single_fetch() {
    CallContext ctx(caller.params());
    Sql sql("SELECT A,B FROM T WHERE K = ");
    sql.value(caller.company).text(" AND U = ").value(caller.unit);
    // The statement is destroyed when this function returns. The drop and its effect on the return
    // code are therefore complete when the tests look at events, reports and the caller's fields.
    Statement st(ctx, sql, {Column::text(item), Column::number(number, scale::product)});
    row = st.fetch();
  }

  std::vector<Call> call_sequence() const {
    std::vector<Call> out;
    for (const auto& e : fake::events()) out.push_back(e.call);
    return out;
  }

  Caller caller;
  Text<16> item;
  NumberText number;
  // Starts as false, so a fetch that delivers nothing cannot be taken for a row.
  bool row = false;
};

TEST_F(Protocol, RunsEveryStepInOrderAndReportsNothingOnSuccess) {
  fake::respond([](const fake::Executed&) { return std::vector<fake::Row>{{"ITEM-1", "12.5"}}; });
  run_single_fetch();
  EXPECT_TRUE(row);
  // Nine calls for two values and two columns. The columns are bound after the execution, and the
  // free comes from the destructor. The tests below rely on these positions: event 1 is the row
  // limit, event 2 the first parameter and event 5 the first column.
  EXPECT_EQ(call_sequence(),
            (std::vector<Call>{Call::alloc_stmt, Call::set_stmt_option, Call::bind_parameter,
                               Call::bind_parameter, Call::exec_direct, Call::bind_col,
                               Call::bind_col, Call::fetch, Call::free_stmt}));
  EXPECT_TRUE(fake::reports().empty());
  EXPECT_EQ(fake::open_statements(), 0);
  EXPECT_EQ(caller.return_code, "00000");
  EXPECT_EQ(item, "ITEM-1");
  EXPECT_EQ(number.trimmed(), "12.5");
  // No row limit that the connection could have given the statement.
  EXPECT_EQ(fake::events()[1].args, (std::vector<long>{SQL_MAX_ROWS, 0}));
  // Columns as character data, each into a buffer of its own with room beyond the field.
  const auto& first_bind = fake::events()[5];
  EXPECT_EQ(first_bind.args, (std::vector<long>{1, SQL_C_CHAR, 64}));
  // SQL_DROP.
  EXPECT_EQ(fake::events().back().args, (std::vector<long>{SQL_DROP}));
  // The values travel as parameters and leave a question mark in the text, whatever they contain.
  EXPECT_EQ(fake::executed().at(0).text, "SELECT A,B FROM T WHERE K = ? AND U = ?");
}

TEST_F(Protocol, BindsValuesAtFullWidthAsCharacterData) {
  // A quote in the value would end a literal if it were pasted into the statement. Bound, it
  // arrives unchanged, and the unit is sent with its padding: NORTE and three spaces for a width
  // of 8.
  caller.company.set("0'");
  run_single_fetch();
  const fake::Executed& e = fake::executed().at(0);
  EXPECT_EQ(e.values, (std::vector<std::string>{"0'", "NORTE   "}));
  EXPECT_EQ(e.column_sizes, (std::vector<long>{2, 8}));
  const auto& bind = fake::events()[2];
  EXPECT_EQ(bind.args, (std::vector<long>{1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_CHAR, 2, 0}));
}

struct OptionCase {
  // The kind as the caller passes it, and whether a cursor option call is expected for it.
  const char* db_kind;
  bool option_call;
};

// Lets the test framework print the case by its text when it fails.
std::ostream& operator<<(std::ostream& o, const OptionCase& c) {
  return o << '"' << c.db_kind << '"';
}

class StaticCursorOption : public Protocol, public ::testing::WithParamInterface<OptionCase> {};

TEST_P(StaticCursorOption, IsSetOnlyForSqlServerFollowedBySixSpaces) {
  caller.db_kind.set(GetParam().db_kind);
  run_single_fetch();
  // The row limit is cleared on every statement; the cursor option comes before it.
  ASSERT_EQ(fake::calls(Call::set_stmt_option), GetParam().option_call ? 2 : 1);
  if (GetParam().option_call) {
    const auto& e = fake::events()[1];
    EXPECT_EQ(e.call, Call::set_stmt_option);
    EXPECT_EQ(e.args, (std::vector<long>{SQL_CURSOR_TYPE, SQL_CURSOR_STATIC}));
  }
  // The cursor option moves the later events by one: with it the row limit is event 2 and the
  // first parameter event 3, without it they are events 1 and 2.
  const auto& limit = fake::events()[GetParam().option_call ? 2 : 1];
  EXPECT_EQ(limit.args, (std::vector<long>{SQL_MAX_ROWS, 0}));
  EXPECT_EQ(fake::events()[GetParam().option_call ? 3 : 2].call,
            Call::bind_parameter);  // before execution
}

// The field is 15 wide, so SQLSERVER is stored with six spaces. The case with five spaces and an X
// fills the field to its last position and shows that the comparison covers the whole width. The
// others show that letter case and leading spaces count.
INSTANTIATE_TEST_SUITE_P(DbKinds, StaticCursorOption,
                         ::testing::Values(OptionCase{"SQLSERVER", true},
                                           OptionCase{"sqlserver", false},
                                           OptionCase{"SQLSERVERX", false},
                                           OptionCase{"SQLSERVER     X", false},
                                           OptionCase{" SQLSERVER", false}, OptionCase{"", false},
                                           OptionCase{"POSTGRESQL", false}));

// One row of the failure table: the call that fails, how, and what follows.
struct FailureCase {
  const char* name;
  Call call;
  // Counted per kind of call, from 1. For SQLSERVER the first set_stmt_option is the cursor option
  // and the second the row limit; for the other kinds the first is already the row limit.
  int occurrence;
  SQLRETURN result;
  const char* db_kind;
  int reports;       // SQLNOTE calls
  bool row;          // the fetch step delivered a row
  const char* code;  // return code afterwards
};

std::ostream& operator<<(std::ostream& o, const FailureCase& c) { return o << c.name; }

class FailureTable : public Protocol, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(FailureTable, ReportsEachFailedCallOnceAndSkipsNothing) {
  const FailureCase& c = GetParam();
  caller.db_kind.set(c.db_kind);
  fake::respond([](const fake::Executed&) { return std::vector<fake::Row>{{"ITEM-1", "1"}}; });
  // Must come before the statement is built, because the constructor already makes every call up
  // to the column bindings.
  fake::fail(c.call, c.occurrence, c.result);
  run_single_fetch();

  EXPECT_EQ(static_cast<int>(fake::reports().size()), c.reports);
  EXPECT_EQ(row, c.row);
  EXPECT_EQ(caller.return_code, c.code);
  // Nothing is skipped: every step is still attempted, and the statement is dropped.
  EXPECT_EQ(fake::calls(Call::exec_direct), 1);
  EXPECT_EQ(fake::calls(Call::bind_col), 2);
  EXPECT_EQ(fake::calls(Call::fetch), 1);
  EXPECT_EQ(fake::calls(Call::free_stmt), 1);
  // An injected failure of the free never reaches the driver, so the statement stays in its set.
  // After a failed allocation there was none to begin with.
  EXPECT_EQ(fake::open_statements(), c.call == Call::free_stmt ? 1 : 0);
  for (const fake::Report& r : fake::reports()) {
    EXPECT_EQ(r.env, caller.env);
    EXPECT_EQ(r.conn, caller.conn);
  }
  // Neither report has a usable statement to name: the allocation gave none, and a failed drop is
  // reported with null instead of the old handle.
  if (c.call == Call::free_stmt || c.call == Call::alloc_stmt) {
    for (const fake::Report& r : fake::reports()) EXPECT_EQ(r.statement, nullptr);
  }
}

// The reports follow from the calls made. A failed allocation gives nine: the allocation, the row
// limit, two parameters, the execution, two columns, the fetch and the free. A failed execution
// gives two, because the driver then refuses to fetch from a statement that was not executed.
// SQL_SUCCESS_WITH_INFO is a success for the execution but a failure for the options, the column
// bindings and the fetch. Failures of the cursor option and of the free are reported but leave the
// return code alone, since they cannot change the rows.
INSTANTIATE_TEST_SUITE_P(
    EachCall, FailureTable,
    ::testing::Values(
        // A failed allocation: every later call on the null handle fails and is reported.
        FailureCase{"alloc", Call::alloc_stmt, 1, SQL_ERROR, "", 9, false, "09999"},
        // A row limit that cannot be cleared may cut the read.
        FailureCase{"row_limit", Call::set_stmt_option, 1, SQL_ERROR, "", 1, true, "09999"},
        FailureCase{"row_limit_info", Call::set_stmt_option, 2, SQL_SUCCESS_WITH_INFO, "SQLSERVER",
                    1, true, "09999"},
        FailureCase{"option", Call::set_stmt_option, 1, SQL_ERROR, "SQLSERVER", 1, true, "00000"},
        FailureCase{"option_info", Call::set_stmt_option, 1, SQL_SUCCESS_WITH_INFO, "SQLSERVER", 1,
                    true, "00000"},
        FailureCase{"parameter", Call::bind_parameter, 2, SQL_ERROR, "", 1, true, "09999"},
        FailureCase{"exec_info", Call::exec_direct, 1, SQL_SUCCESS_WITH_INFO, "", 0, true, "00000"},
        FailureCase{"exec", Call::exec_direct, 1, SQL_ERROR, "", 2, false, "09999"},
        FailureCase{"bind", Call::bind_col, 1, SQL_ERROR, "", 1, true, "09999"},
        FailureCase{"bind_info", Call::bind_col, 2, SQL_SUCCESS_WITH_INFO, "", 1, true, "09999"},
        FailureCase{"fetch_info", Call::fetch, 1, SQL_SUCCESS_WITH_INFO, "", 1, false, "09999"},
        FailureCase{"fetch", Call::fetch, 1, SQL_ERROR, "", 1, false, "09999"},
        FailureCase{"free", Call::free_stmt, 1, SQL_ERROR, "", 1, true, "00000"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(Protocol, NoRowsIsNotAFailure) {
  // No responder is set, so the statement has no rows and the first fetch answers SQL_NO_DATA.
  run_single_fetch();
  EXPECT_FALSE(row);
  EXPECT_TRUE(fake::reports().empty());
  EXPECT_EQ(caller.return_code, "00000");
}

TEST_F(Protocol, AFailedFetchIsNeverARowEvenWhenTheReportAnswersZero) {
  fake::respond([](const fake::Executed&) { return std::vector<fake::Row>{{"X", "1"}}; });
  // The report's result replaces the call's status, so a zero here would look like success to code
  // that judged the fetch by the status after the report.
  fake::set_report_result(0);
  fake::fail(Call::fetch, 1, SQL_ERROR);
  run_single_fetch();
  EXPECT_FALSE(row);
  EXPECT_EQ(caller.return_code, "09999");
}

TEST_F(Protocol, AnExistingCodeStandsAfterAFailedRead) {
  // The code is set before the read, so the failed execution does not replace it with 09999.
  caller.return_code.set("00340");
  fake::fail(Call::exec_direct, 1, SQL_ERROR);
  run_single_fetch();
  EXPECT_EQ(caller.return_code, "00340");
}

TEST_F(Protocol, CallStatusHoldsTheLastCallsResult) {
  CallContext ctx(caller.params());
  {
    const Sql st_text("SELECT 1");
    Statement st(ctx, st_text, {Column::text(item)});
    // Set after the constructor has run, which is early enough because no fetch has been made yet.
    fake::fail(Call::fetch, 1, SQL_ERROR);
    fake::set_report_result(7);
    st.fetch();
    EXPECT_EQ(ctx.call_status, 7);  // the report's result replaces the fetch's
  }
  // The inner block has ended the statement, and its successful drop has overwritten the 7.
  EXPECT_EQ(ctx.call_status, SQL_SUCCESS);  // the drop
}

TEST_F(Protocol, TheEntryResultIsTheLastStatusSignExtended) {
  fake::fail(Call::free_stmt, 1, SQL_ERROR);
  // The drop at the end of the lambda is the last call, so the answer to its report becomes the
  // entry's result. Read as an unsigned 16-bit number the same status would be 65534.
  fake::set_report_result(-2);
  int result = run_entry("TEST", caller.params(), [&](CallContext& ctx) {
    const Sql st_text("SELECT 1");
    Statement st(ctx, st_text, {Column::text(item)});
    st.fetch();
  });
  EXPECT_EQ(result, -2);
}

// Fetched values reach their fields at full width, whatever the driver returned.
TEST_F(Protocol, FetchedValuesArriveAtFullWidth) {
  // The second row is null in all columns but the last, to show that nothing of the first row
  // remains in the fields.
  fake::respond([](const fake::Executed&) {
    return std::vector<fake::Row>{
        {"AB", "3", "180.00225000", "1999-01-02", "12345678901.123456789"},
        {std::nullopt, std::nullopt, std::nullopt, std::nullopt, "20260131"}};
  });
  CallContext ctx(caller.params());
  Text<10> code;
  Count count;
  NumberText sum;
  Digits<8> date;
  NumberText long_number;
  const Sql st_text("SELECT");
  // Columns are matched to the row by position, so this list has to keep the order of the values
  // above.
  Statement st(ctx, st_text,
               {Column::text(code), Column::count(count), Column::number(sum, scale::product),
                Column::date(date), Column::number(long_number, scale::product)});
  ASSERT_TRUE(st.fetch());
  EXPECT_EQ(code.view(), "AB        ");
  EXPECT_EQ(count.view(), "00003");
  EXPECT_EQ(sum.view(), "180.00225000      ");
  EXPECT_EQ(date.view(), "19990102");
  // A number field has 18 characters. The value has eleven integer digits and ten fit, so it
  // becomes ten nines, a point and seven decimals.
  EXPECT_EQ(long_number.view(), "9999999999.9999999");  // saturated, fraction cut to fit
  ASSERT_TRUE(st.fetch());
  EXPECT_EQ(code.view(), "          ");
  EXPECT_EQ(count.view(), "00000");
  // A null number stays blank, while a null count or date becomes zeros.
  EXPECT_EQ(sum.view(), std::string(18, ' '));
  EXPECT_EQ(date.view(), "00000000");
  EXPECT_EQ(long_number.view(), "20260131          ");
  EXPECT_FALSE(st.fetch());
  EXPECT_TRUE(fake::reports().empty());
}

TEST_F(Protocol, ATextLongerThanItsFieldIsAFailedFetch) {
  // Eleven characters for a field of ten. The last one is not a space, so cutting it would change
  // the value.
  fake::respond([](const fake::Executed&) { return std::vector<fake::Row>{{"ABCDEFGHIJK"}}; });
  CallContext ctx(caller.params());
  Text<10> code;
  {
    const Sql st_text("SELECT");
    Statement st(ctx, st_text, {Column::text(code)});
    EXPECT_FALSE(st.fetch());
  }
  EXPECT_EQ(fake::reports().size(), 1u);
  EXPECT_EQ(caller.return_code, "09999");
}

// An engine that counts CHAR widths in characters pads a code with multi-byte characters
// beyond the field's bytes: the padding goes, the code stays.
TEST_F(Protocol, PaddingBeyondTheFieldIsNotACutValue) {
  fake::respond([](const fake::Executed&) {
    // The code takes 4 bytes because its middle character has two. With 13 spaces that makes 17
    // bytes for a field of 15, and the two in excess are spaces.
    return std::vector<fake::Row>{{"A\xC3\x87O" + std::string(13, ' ')}};
  });
  CallContext ctx(caller.params());
  Text<15> code;
  {
    const Sql st_text("SELECT");
    Statement st(ctx, st_text, {Column::text(code)});
    EXPECT_TRUE(st.fetch());
  }
  EXPECT_EQ(code, "A\xC3\x87O");
  EXPECT_TRUE(fake::reports().empty());
  EXPECT_EQ(caller.return_code, "00000");
}

// One column and three rows, enough for the loop tests to tell an early stop from a full read.
std::vector<fake::Row> three_rows(const fake::Executed&) { return {{"A"}, {"B"}, {"C"}}; }

TEST_F(Protocol, CountingLoopVisitsEveryRow) {
  fake::respond(three_rows);
  CallContext ctx(caller.params());
  const Sql st_text("SELECT");
  Statement st(ctx, st_text, {Column::text(item)});
  std::string seen;
  // The callback runs with the row already in the bound fields. The item is trimmed because it is
  // padded to 16.
  st.for_each_row([&] { seen += item.trimmed(); });
  EXPECT_EQ(seen, "ABC");
}

TEST_F(Protocol, CountingLoopDoesNotFetchAfterAFailedBinding) {
  fake::respond(three_rows);
  fake::fail(Call::bind_col, 1, SQL_ERROR);
  CallContext ctx(caller.params());
  {
    const Sql st_text("SELECT");
    Statement st(ctx, st_text, {Column::text(item)});
    int rows = 0;
    st.for_each_row([&] { ++rows; });
    EXPECT_EQ(rows, 0);
  }
  // A single fetch goes ahead after a failed binding, as the failure table shows, but this loop
  // makes none: its callback would otherwise work on a field that was not filled.
  EXPECT_EQ(fake::calls(Call::fetch), 0);
  EXPECT_EQ(caller.return_code, "09999");
}

TEST_F(Protocol, GuardedLoopStopsAtTheFirstCode) {
  fake::respond(three_rows);
  CallContext ctx(caller.params());
  {
    const Sql st_text("SELECT");
    Statement st(ctx, st_text, {Column::text(item)});
    int rows = 0;
    st.for_each_row_while_ok([&] {
      // The code is set while the second of three rows is handled. The loop has to look at it
      // before it fetches again, hence two fetches and not three.
      if (++rows == 2) ctx.set_code("00490");
    });
    EXPECT_EQ(rows, 2);
  }
  EXPECT_EQ(fake::calls(Call::fetch), 2);
  EXPECT_EQ(fake::open_statements(), 0);
  EXPECT_EQ(caller.return_code, "00490");
}

TEST_F(Protocol, GroupedLoopReadsEachGroupOnce) {
  fake::respond([](const fake::Executed&) {
    return std::vector<fake::Row>{{"A", "L1"}, {"A", "L2"}, {"B", "L1"}};
  });
  CallContext ctx(caller.params());
  Text<15> lot;
  const Sql st_text("SELECT");
  Statement st(ctx, st_text, {Column::text(item), Column::text(lot)});
  std::vector<std::pair<std::string, int>> groups;
  // The loop reads one row ahead: the fetch that ends a group has already loaded the first row of
  // the next, so the outer loop must not fetch again.
  bool present = st.fetch();
  while (present) {
    // A copy, because the next fetch overwrites the item. Rows A, A, B give A with 2 and B with 1.
    Text<16> group = item;
    groups.emplace_back(std::string(group.trimmed()), 0);
    // Whether a row is present is tested first, so the fields are not compared after the last one.
    while (present && item == group) {
      ++groups.back().second;
      present = st.fetch();
    }
  }
  EXPECT_EQ(groups, (std::vector<std::pair<std::string, int>>{{"A", 2}, {"B", 1}}));
}

TEST_F(Protocol, NumparseConvertsAColumnUnderTheMoveRule) {
  fake::respond([](const fake::Executed&) {
    return std::vector<fake::Row>{{"12345.678912", std::nullopt}};
  });
  CallContext ctx(caller.params());
  NumberText text, blank;
  Measure m;
  Count c;
  {
    const Sql sql("SELECT A,B FROM T");
    Statement st(ctx, sql,
                 {Column::number(text, scale::product), Column::number(blank, scale::count)});
    ASSERT_TRUE(st.fetch());
    st.convert(text, m);
    EXPECT_EQ(ctx.call_status, 0);
    st.convert(blank, c);
    EXPECT_FALSE(st.failed());
  }
  // Three decimals are kept and the rest is cut, not rounded: 12345.678912 becomes 12345.678,
  // stored as 00012345678. Rounding would end in 679.
  EXPECT_EQ(m.view(), "00012345678");
  // A null column converts to zero and does not count as a failed read.
  EXPECT_EQ(c.view(), "00000");
  EXPECT_EQ(caller.return_code, "00000");
}

// A column whose binding failed keeps its reset value: never the bytes that an earlier
// statement left in the same storage.
TEST_F(Protocol, AColumnWhoseBindingFailedDeliversItsResetValue) {
  CallContext ctx(caller.params());
  // 0 is the run without a failure; 1 and 2 name the column whose binding fails.
  for (int failing : {0, 1, 2}) {
    SCOPED_TRACE(failing);
    // Also restarts the count of calls, on which the occurrence computed below depends.
    fake::reset();
    caller.return_code.set("00000");
    fake::respond([](const fake::Executed& e) {
      if (e.text == "SELECT OLD,X FROM T") return std::vector<fake::Row>{{"STALE-ITEM", "9.5"}};
      return std::vector<fake::Row>{{"NEW", "1"}};
    });
    {
      const Sql old_text("SELECT OLD,X FROM T");
      Statement old(ctx, old_text, {Column::text(item), Column::number(number, scale::product)});
      ASSERT_TRUE(old.fetch());
    }
    // The first statement has used bindings 1 and 2. The second one's are 3 for the item and 4 for
    // the number, which is 2 plus the failing column.
    if (failing != 0) fake::fail(Call::bind_col, 2 + failing, SQL_ERROR);
    const Sql sql("SELECT A,B FROM T");
    {
      Statement st(ctx, sql, {Column::text(item), Column::number(number, scale::product)});
      ASSERT_TRUE(st.fetch());
      EXPECT_EQ(item.trimmed(), failing == 1 ? "" : "NEW");
      EXPECT_EQ(number.trimmed(), failing == 2 ? "" : "1");
      // The row was not read in full, so a code derived from its values cannot be trusted. When
      // the statement ends, 09999 takes its place.
      if (failing != 0) ctx.set_code("01097");  // a check made on the row's values
    }
    EXPECT_EQ(caller.return_code, failing == 0 ? "00000" : "09999");
  }
}

// A code set before a read failed stands; one set from the rows after it does not.
TEST_F(Protocol, ACodeSetFromRowsOfAFailedReadBecomesReadFailed) {
  fake::respond([](const fake::Executed&) { return std::vector<fake::Row>{{"A"}, {"B"}}; });
  CallContext ctx(caller.params());
  {
    const Sql sql("SELECT A FROM T");
    Statement st(ctx, sql, {Column::text(item)});
    ASSERT_TRUE(st.fetch());
    ctx.set_code("00339");  // from a row read in full
    // One fetch has been counted already, so the second is the next one. It fails after the code
    // was set, which is why 00339 remains.
    fake::fail(Call::fetch, 2, SQL_ERROR);
    EXPECT_FALSE(st.fetch());
  }
  EXPECT_EQ(caller.return_code, "00339");
}

struct UnreadableCase {
  // What the driver returns for the second column.
  const char* text;
  bool count;  // a count column rather than a number
};

std::ostream& operator<<(std::ostream& o, const UnreadableCase& c) { return o << c.text; }

class UnreadableColumn : public Protocol, public ::testing::WithParamInterface<UnreadableCase> {};

// A column text that is not a number fails the read, with one line that names the column
// and shows the text; a "nothing found" answer can then not follow.
TEST_P(UnreadableColumn, FailsTheReadWithOneLineNamingTheColumnAndItsText) {
  // The responder refers to this string, so it must outlive the statement.
  const std::string text = GetParam().text;
  fake::respond([&](const fake::Executed&) { return std::vector<fake::Row>{{"ITEM", text}}; });
  CallContext ctx(caller.params());
  NumberText quantity;
  Count count;
  ::testing::internal::CaptureStderr();
  {
    // The second expression contains spaces and an operator, so the message has to show it whole
    // and not just its first word.
    const Sql sql("SELECT AESTQ_COD_ITEM,SUM(AESTQ_QTD_ESTOQUE * 2) FROM ADMAESTQ");
    Column second =
        GetParam().count ? Column::count(count) : Column::number(quantity, scale::measure);
    Statement st(ctx, sql, {Column::text(item), second});
    // The fetch still counts as a row. The unreadable text shows in failed() and in the return
    // code.
    ASSERT_TRUE(st.fetch());
    // A number column is held as text and takes a conversion of its own, which must leave zero. A
    // count column is filled by the fetch.
    if (!GetParam().count) {
      Measure m;
      st.convert(quantity, m);
      EXPECT_TRUE(m.is_zero());
    }
    EXPECT_TRUE(st.failed());
    EXPECT_EQ(caller.return_code, "09999");  // at once: the steps that follow stop
  }
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_NE(err.find("column 2 SUM(AESTQ_QTD_ESTOQUE * 2)"), std::string::npos) << err;
  std::string shown = text.substr(0, text.find('\0'));
  // Just the opening quote and the first ten characters are required, so a long text may be shown
  // shortened.
  EXPECT_NE(err.find('"' + shown.substr(0, 10)), std::string::npos) << err;
  EXPECT_EQ(caller.return_code, "09999");
  EXPECT_TRUE(fake::reports().empty());  // no ODBC call failed
}

// The long case has its wrong character at position 26, beyond the 18 that a number field holds,
// so checking just the part that fits would miss it.
INSTANTIATE_TEST_SUITE_P(
    Texts, UnreadableColumn,
    ::testing::Values(UnreadableCase{"NaN", false}, UnreadableCase{"Inf", false},
                      UnreadableCase{"-Infinity", false}, UnreadableCase{"100,000", false},
                      UnreadableCase{"abc", false}, UnreadableCase{"X'41'", false},
                      UnreadableCase{"1.5.5", false},
                      UnreadableCase{"1234567890123456789012345x", false},
                      UnreadableCase{"NaN", true}, UnreadableCase{"twelve", true},
                      UnreadableCase{"X'3132'", true}));

TEST_F(Protocol, AProgramThatCannotBeLoadedIsSkippedWithACode) {
  CallContext ctx(caller.params());
  SuiteEntry<stockloc_auxprogb_fn> missing("PGMS/STK/NOSUCH.so", "NOSUCH", true, true);
  ::testing::internal::CaptureStderr();
  // One buffer can stand for all four arguments because the program is never entered.
  char arg[16] = {};
  EXPECT_FALSE(call_program(ctx, missing, arg, arg, arg, arg, ctx.params.return_code,
                            ctx.params.company, ctx.params.unit, ctx.params.db_kind,
                            ctx.params.env_handle, ctx.params.conn_handle));
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("PGMS/STK/NOSUCH.so"), std::string::npos) << err;
  // No call was made that could give a status, so the failed load leaves -1.
  EXPECT_EQ(ctx.call_status, -1);
  EXPECT_EQ(caller.return_code, "09999");
}

}  // namespace
}  // namespace stockloc
