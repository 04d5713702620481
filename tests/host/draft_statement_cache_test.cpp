// A draft on a connection whose host declared the statement cache (host/session/connection.h,
// as the command and the service open theirs), on each engine (PostgreSQL preparing on the
// server): a stored order checked first, so that its statements are prepared and kept; then a
// draft of the same order number with other rows, which answers for its own rows and runs no
// statement prepared before its table was made; then the stored order again, which answers
// from its stored rows, and whose statements are kept again from one check to the next.
//
// What the driver is asked is seen through the interposer over the real driver manager: a
// layer of this test notes, per statement handle, in which step it was prepared.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "db/connection_string.h"
#include "host/calls/entries.h"
#include "host/orders/draft_check.h"
#include "host/orders/order_check.h"
#include "host/session/session.h"
#include "interposer/odbc_layer.h"
#include "tests/support/engine_test.h"

namespace stockloc::host {
namespace {

using db::Engine;

// Which step prepared each statement handle, and what the statements of the current step
// executed: prepared in this step, or kept from an earlier one.
class PreparedSteps final : public interposer::LayerWrapper {
 public:
  using LayerWrapper::LayerWrapper;

  struct Step {
    int prepared = 0;            // SQLPrepare that succeeded
    int executed = 0;            // SQLExecute of a statement prepared in this step
    std::set<std::string> kept;  // the texts executed on a statement of an earlier step
  };

  // The counts of the step begun now start from nothing.
  void begin(int step) {
    step_ = step;
    current_ = Step{};
  }
  const Step& step() const { return current_; }

  SQLRETURN prepare(SQLHSTMT statement, SQLCHAR* text, SQLINTEGER length) override {
    const SQLRETURN r = target().prepare(statement, text, length);
    if (SQL_SUCCEEDED(r)) {
      ++current_.prepared;
      prepared_in_[statement] = {step_, interposer::prepared_text(statement)};
    }
    return r;
  }
  SQLRETURN execute(SQLHSTMT statement) override {
    const auto found = prepared_in_.find(statement);
    if (found != prepared_in_.end() && found->second.first != step_)
      current_.kept.insert(found->second.second);
    else
      ++current_.executed;
    return target().execute(statement);
  }
  SQLRETURN free_stmt(SQLHSTMT statement, SQLUSMALLINT option) override {
    const SQLRETURN r = target().free_stmt(statement, option);
    if (option == SQL_DROP && SQL_SUCCEEDED(r)) prepared_in_.erase(statement);
    return r;
  }

 private:
  int step_ = 0;
  Step current_;
  std::map<SQLHSTMT, std::pair<int, std::string>> prepared_in_;
};

class DraftOnCachedConnection : public testsupport::EngineTestOf<Engine> {};

TEST_P(DraftOnCachedConnection, TheDraftRunsNoStatementOfTheStoredOrderAndTheCacheGoesOn) {
  database().load_sample();
  SessionOptions options;
  options.suite_root = STOCKLOC_SUITE_ROOT;
  options.connection.connect = database().connection_string();
  if (GetParam() == Engine::postgresql)
    options.connection.connect =
        db::with_attribute(*options.connection.connect, "UseServerSidePrepare", "1");
  ASSERT_TRUE(options.connection.statement_cache);
  Session session(options, kRsvcheckEntry.program);
  Connection& connection = session.connection();
  ASSERT_TRUE(connection.statement_cache());

  // Order 2 as the sample stores it: PECA-D, 20 reserved at R-INAT, 5 available.
  FieldRecord record(kRsvcheckEntry.fields);
  record.set("order_number", "2", "ORDER");
  record.set("employee_registration", "MAT-A", "--employee-registration");
  const auto stored = [&] { return check_order(session, connection, record).return_code; };

  PreparedSteps steps(interposer::driver_manager());
  const interposer::ScopedLayer installed(steps);

  // The stored order, twice: the second check prepares nothing and runs what the first kept.
  steps.begin(1);
  EXPECT_EQ(stored(), "00490");
  EXPECT_GT(steps.step().prepared, 0);
  steps.begin(2);
  EXPECT_EQ(stored(), "00490");
  EXPECT_EQ(steps.step().prepared, 0);
  EXPECT_FALSE(steps.step().kept.empty()) << "the cache keeps the stored order's statements";

  // A draft of order 2 with one row that fits R01: its own answer, from statements prepared
  // after its table was made, none of those kept for the stored order.
  steps.begin(3);
  const std::vector<DraftRow> rows = {{"PECA-A", "L1", "R01", "1.000"}};
  const CallReport draft = check_draft(session, connection, record, rows, false);
  EXPECT_EQ(draft.return_code, "00000");
  for (const std::string& text : steps.step().kept)
    ADD_FAILURE() << "the draft ran a statement prepared before its table was made: " << text;
  EXPECT_GT(steps.step().executed, 0) << "the draft's calls run prepared (their own cache)";

  // The stored order again: its stored answer, and the cache keeps its statements again.
  steps.begin(4);
  EXPECT_EQ(stored(), "00490");
  EXPECT_TRUE(connection.statement_cache());
  steps.begin(5);
  EXPECT_EQ(stored(), "00490");
  EXPECT_EQ(steps.step().prepared, 0);
  EXPECT_FALSE(steps.step().kept.empty()) << "after the draft the cache keeps statements again";
}

STOCKLOC_INSTANTIATE_FOR_ENGINES(DraftOnCachedConnection);

}  // namespace
}  // namespace stockloc::host
