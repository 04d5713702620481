// Lists of orders checked as a user runs them: on several connections at once (the same
// answers in the same order as one at a time), standard input answered line by line, a
// PostgreSQL server restarted in the middle of a batch (every order answered right, none
// twice), a server that does not come back (exit status 3, the orders not checked listed),
// and a table locked by another session with --timeout (each order "09999", the batch goes
// on; on SQLite, PostgreSQL and MariaDB). The restarts happen on a private server of the test's
// own, on STOCKLOC_TEST_PG_SPARE_PORT.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlext.h>

#include <cstdlib>
#include <filesystem>
#include <map>

#include "db/connection.h"
#include "db/loader.h"
#include "tests/host/host_fixture.h"
#include "tests/host/json_lines.h"
#include "tests/support/engines.h"
#include "tests/support/test_database.h"

namespace stockloc::testing_host {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

// A list of `count` order numbers over the sample's orders 1 to 16, with a line that is not
// an order number now and then.
std::string order_list(std::size_t count) {
  std::string list;
  for (std::size_t i = 0; i < count; ++i)
    list += i % 97 == 50 ? "not-an-order\n" : std::to_string(i % 16 + 1) + "\n";
  return list;
}

// The result lines of a JSON list, without the summary (which holds the elapsed time).
std::vector<Json> results(const std::string& out) {
  std::vector<Json> lines = parse_json_lines(out);
  if (!lines.empty() && lines.back().contains("summary")) lines.pop_back();
  return lines;
}

class BatchTest : public HostTest {
 protected:
  RunResult list_run(const std::string& list, const std::vector<std::string>& extra) {
    std::vector<std::string> args = {"check-order", "--orders", "-", "--json"};
    args.insert(args.end(), extra.begin(), extra.end());
    return stockloc(args, with_input(list));
  }
};

TEST_F(BatchTest, JobsGiveTheSameAnswersInTheSameOrder) {
  const std::string list = order_list(400);
  const RunResult serial = list_run(list, {"--jobs", "1"});
  const RunResult parallel = list_run(list, {"--jobs", "8"});
  const RunResult by_default = list_run(list, {});
  ASSERT_EQ(serial.status, 4) << serial.err;  // lines that are not orders
  EXPECT_EQ(parallel.status, 4) << parallel.err;
  EXPECT_EQ(results(serial.out).size(), 400u);
  EXPECT_EQ(results(parallel.out), results(serial.out));
  EXPECT_EQ(results(by_default.out), results(serial.out));
  EXPECT_EQ(parse_json_lines(parallel.out).back()["summary"]["codes"],
            parse_json_lines(serial.out).back()["summary"]["codes"]);
}

TEST_F(BatchTest, StandardInputIsAnsweredLineByLine) {
  Process process({STOCKLOC_EXE, "check-order", "--orders", "-", "--json"},
                  {{"STOCKLOC_HOME", home().string()}});
  process.write("2\n");
  // The answer comes while the input is still open.
  std::vector<std::string> lines = process.lines(1);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(parse_json(lines[0])["return_code"], "00490");
  process.write("1\n");
  lines = process.lines(2);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(parse_json(lines[1])["return_code"], "00000");
  const RunResult end = process.finish();
  EXPECT_EQ(end.status, 1) << end.err;
  EXPECT_EQ(parse_json_lines(end.out).size(), 3u);
}

TEST_F(BatchTest, BadJobsAreRefused) {
  for (const char* jobs : {"0", "-1", "x", "1001"}) {
    const RunResult r = list_run("1\n", {"--jobs", jobs});
    EXPECT_EQ(r.status, 2) << jobs;
    EXPECT_THAT(r.err, HasSubstr("--jobs: \"" + std::string(jobs) + "\" is not a whole number"));
  }
  EXPECT_THAT(stockloc({"check-order", "1", "--jobs", "2"}).err, HasSubstr("--jobs goes with"));
  EXPECT_THAT(stockloc({"check-order", "1", "--timeout", "0"}).err,
              HasSubstr("--timeout: \"0\" is not a whole number from 1"));
}

// A private PostgreSQL server that a test may stop and start, on STOCKLOC_TEST_PG_SPARE_PORT
// plus `offset`: tests that run at the same time take servers of their own.
class PrivateServer {
 public:
  explicit PrivateServer(int offset) {
    const char* port = std::getenv("STOCKLOC_TEST_PG_SPARE_PORT");
    if (port) port_ = std::to_string(std::stoi(port) + offset);
    // A folder the server's own user may enter.
    std::string pattern = "/tmp/stockloc-pg-XXXXXX";
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    fs::permissions(pattern, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                 fs::perms::others_read | fs::perms::others_exec);
    folder_ = fs::path(pattern) / "pg";
  }
  ~PrivateServer() {
    run({script(), "stop", folder_.string()});
    std::error_code ec;
    fs::remove_all(folder_.parent_path(), ec);
  }
  bool available() const { return !port_.empty(); }
  void start() {
    const RunResult r = run({script(), "start", folder_.string(), port_});
    if (r.status != 0) throw std::runtime_error("cannot start the server: " + r.err);
  }
  void stop() { run({script(), "stop", folder_.string()}); }
  std::string connection_string() const {
    return "Driver=PostgreSQL ANSI;Servername=127.0.0.1;Port=" + port_ +
           ";Database=stockloc;Uid=postgres";
  }

 private:
  static std::string script() { return STOCKLOC_SOURCE_DIR "/scripts/pg-server.sh"; }
  fs::path folder_;
  std::string port_;
};

class ServerLossTest : public BatchTest {
 protected:
  void SetUp() override {
    BatchTest::SetUp();
    server_ = std::make_unique<PrivateServer>(spare_port_offset());
    if (!server_->available()) GTEST_SKIP() << "STOCKLOC_TEST_PG_SPARE_PORT is not set";
    server_->start();
    connect_ = server_->connection_string();
    const RunResult init = stockloc({"db", "init", "--replace", "--sample", "--connect", connect_});
    ASSERT_EQ(init.status, 0) << init.err;
  }
  void TearDown() override {
    server_.reset();
    BatchTest::TearDown();
  }

  // Which spare port the fixture's server takes.
  virtual int spare_port_offset() const { return 0; }

  std::unique_ptr<PrivateServer> server_;
  std::string connect_;
};

// On a server of its own, beside the restart test's.
class JobsCapTest : public ServerLossTest {
 protected:
  int spare_port_offset() const override { return 1; }
};

TEST_F(JobsCapTest, AnExplicitJobsAboveWhatTheServerAcceptsIsHeldToIt) {
  // The private server's default max_connections (100) is below the 1000 asked for.
  std::string list;
  for (int i = 0; i < 300; ++i) list += std::to_string(i % 16 + 1) + "\n";
  const RunResult r = list_run(list, {"--jobs", "1000", "--connect", connect_});
  EXPECT_EQ(r.status, 1) << r.err;  // the sample's failing orders: every order checked
  EXPECT_EQ(results(r.out).size(), 300u);
  EXPECT_THAT(r.err, HasSubstr("--jobs 1000: the server accepts "));
  EXPECT_THAT(r.err, HasSubstr("; the list is checked on "));
  EXPECT_THAT(r.err, Not(HasSubstr("too many clients")));
}

// One test for both, one after the other: they stop and start the same server.
TEST_F(ServerLossTest, ARestartIsReconnectedAndAServerThatStaysAwayEndsTheBatch) {
  // A restart in the middle: every order answered right, in input order, none twice.
  // The answer of each order, from a run without trouble.
  std::map<std::string, std::string> expected;
  for (const Json& line : results(list_run(order_list(16), {"--connect", connect_}).out))
    expected[line["inputs"]["order_number"]] = line["return_code"];
  ASSERT_EQ(expected.size(), 16u);

  Process process({STOCKLOC_EXE, "check-order", "--orders", "-", "--json", "--jobs", "4",
                   "--connect", connect_},
                  {{"STOCKLOC_HOME", home().string()}});
  const std::size_t half = 80;
  for (std::size_t i = 0; i < half; ++i) process.write(std::to_string(i % 16 + 1) + "\n");
  ASSERT_EQ(process.lines(half).size(), half);
  // Every connection of the batch now points at a server that went away.
  server_->stop();
  server_->start();
  for (std::size_t i = half; i < 2 * half; ++i) process.write(std::to_string(i % 16 + 1) + "\n");
  const RunResult end = process.finish();
  EXPECT_EQ(end.status, 1) << end.err;  // the sample's failing orders
  const std::vector<Json> lines = results(end.out);
  ASSERT_EQ(lines.size(), 2 * half) << end.err;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string order = std::to_string(i % 16 + 1);
    EXPECT_EQ(lines[i]["inputs"]["order_number"], order) << i;  // in input order, once each
    EXPECT_EQ(lines[i]["return_code"], expected[order]) << "order " << order << " line " << i;
  }

  // A server that does not come back within --reconnect-for: exit status 3, the orders not
  // checked listed.
  Process lost({STOCKLOC_EXE, "check-order", "--orders", "-", "--json", "--jobs", "2",
                "--reconnect-for", "2", "--connect", connect_},
               {{"STOCKLOC_HOME", home().string()}});
  lost.write("1\n2\n3\n");
  ASSERT_EQ(lost.lines(3).size(), 3u);
  server_->stop();
  lost.write("4\n5\n6\n");
  const RunResult stopped = lost.finish();
  EXPECT_EQ(stopped.status, 3) << stopped.out << stopped.err;
  const std::vector<Json> answered = results(stopped.out);
  ASSERT_EQ(answered.size(), 3u);  // nothing for the orders after the loss, not even "09999"
  EXPECT_THAT(stopped.err, HasSubstr("cannot be reached again within 2 s"));
  EXPECT_THAT(stopped.err, HasSubstr("3 orders not checked: 0000000004 0000000005 0000000006"));
}

// A table locked by another session; --timeout turns each wait into a failed read.
class LockTest : public BatchTest, public ::testing::WithParamInterface<db::Engine> {
 protected:
  void SetUp() override {
    STOCKLOC_SKIP_UNLESS_SELECTED(GetParam());
    BatchTest::SetUp();
  }
};

TEST_P(LockTest, ALockedTableIsAFailedReadAndTheBatchGoesOn) {
  std::string connect;
  std::unique_ptr<testsupport::TestDatabase> database;
  if (GetParam() == db::Engine::sqlite) {
    ASSERT_EQ(stockloc({"db", "init"}).status, 0);
    connect = "Driver=SQLite3;Database=" + (home() / "sample.sqlite").string();
  } else {
    database = std::make_unique<testsupport::TestDatabase>(GetParam());
    database->load_sample();
    connect = database->connection_string();
  }
  // The other session: a transaction that holds the reservations' table.
  db::Connection other(connect);
  if (GetParam() == db::Engine::sqlite) {
    db::execute(other.dbc(), "BEGIN EXCLUSIVE");  // no reader gets past it
  } else if (GetParam() == db::Engine::mariadb) {
    // MariaDB's driver ignores the query timeout: the session's lock_wait_timeout and
    // max_statement_time, which --timeout sets, end the wait.
    db::execute(other.dbc(), "LOCK TABLES VNDAOERE WRITE");
  } else {
    ASSERT_EQ(SQLSetConnectAttr(other.dbc(), SQL_ATTR_AUTOCOMMIT,
                                reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0),
              SQL_SUCCESS);
    db::execute(other.dbc(), "LOCK TABLE VNDAOERE IN ACCESS EXCLUSIVE MODE");
  }
  // Two connections, each of which waits out the lock once when it connects (SQLite reads
  // the schema then) and once per order: the shortest timeout keeps that to a few seconds.
  const RunResult locked =
      list_run("1\n2\n", {"--timeout", "1", "--jobs", "2", "--connect", connect});
  EXPECT_EQ(locked.status, 4) << locked.err;  // no check could be made
  const std::vector<Json> lines = results(locked.out);
  ASSERT_EQ(lines.size(), 2u) << locked.err;
  for (const Json& line : lines) EXPECT_EQ(line["return_code"], "09999") << line;
  if (GetParam() == db::Engine::sqlite)
    db::execute(other.dbc(), "ROLLBACK");
  else if (GetParam() == db::Engine::mariadb)
    db::execute(other.dbc(), "UNLOCK TABLES");
  else
    SQLEndTran(SQL_HANDLE_DBC, other.dbc(), SQL_ROLLBACK);
  // Once the lock is gone the same list answers.
  const RunResult free =
      list_run("1\n2\n", {"--timeout", "1", "--jobs", "2", "--connect", connect});
  EXPECT_EQ(results(free.out).at(1)["return_code"], "00490") << free.err;
}

INSTANTIATE_TEST_SUITE_P(Engines, LockTest,
                         ::testing::Values(db::Engine::sqlite, db::Engine::postgresql,
                                           db::Engine::mariadb),
                         [](const auto& param_info) {
                           return std::string(db::engine_name(param_info.param));
                         });

}  // namespace
}  // namespace stockloc::testing_host
