// A batch whose call never returns while its connection stays up, as a connection pool can
// leave one after a failover: one of the batch's PostgreSQL backends is stopped (SIGSTOP), so
// the server's statement timeout cannot end the statement waiting on it. With --timeout the
// batch gives the call up after twice the timeout and checks the order again on a new
// connection: every order answered once, in input order, as without trouble.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "db/connection.h"
#include "tests/host/host_fixture.h"
#include "tests/host/json_lines.h"
#include "tests/support/engines.h"
#include "tests/support/test_database.h"

namespace stockloc::testing_host {
namespace {

// The result lines of a JSON list, without the summary.
std::vector<Json> results(const std::string& out) {
  std::vector<Json> lines = parse_json_lines(out);
  if (!lines.empty() && lines.back().contains("summary")) lines.pop_back();
  return lines;
}

// Lets a stopped backend go on, whatever the test's outcome.
class Stopped {
 public:
  explicit Stopped(pid_t pid) : pid_(pid), stopped_(kill(pid, SIGSTOP) == 0) {}
  ~Stopped() {
    if (stopped_) kill(pid_, SIGCONT);
  }
  Stopped(const Stopped&) = delete;
  Stopped& operator=(const Stopped&) = delete;
  bool stopped() const { return stopped_; }

 private:
  pid_t pid_;
  bool stopped_;
};

class StalledCallTest : public HostTest {
 protected:
  void SetUp() override {
    STOCKLOC_SKIP_UNLESS_SELECTED(db::Engine::postgresql);
    HostTest::SetUp();
  }
};

TEST_F(StalledCallTest, ACallThatNeverReturnsIsCheckedAgainOnANewConnection) {
  testsupport::TestDatabase database(db::Engine::postgresql);
  database.load_sample();
  // The batch's backends, told apart from every other test's by their application name.
  const std::string application = "stockloc-stalled-" + std::to_string(getpid());
  const std::string connect =
      database.connection_string() + ";pqopt={application_name=" + application + "}";
  const auto order = [](std::size_t i) { return std::to_string(i % 16 + 1); };
  std::map<std::string, std::string> expected;
  {
    std::string list;
    for (std::size_t i = 0; i < 16; ++i) list += order(i) + "\n";
    const RunResult plain = stockloc(
        {"check-order", "--orders", "-", "--json", "--connect", connect}, with_input(list));
    for (const Json& line : results(plain.out))
      expected[line["inputs"]["order_number"]] = line["return_code"];
    ASSERT_EQ(expected.size(), 16u) << plain.err;
  }

  // A batch that waits for ever is stopped after a minute (exit status 124) and fails here.
  Process process({"/usr/bin/timeout", "60", STOCKLOC_EXE, "check-order", "--orders", "-", "--json",
                   "--jobs", "2", "--timeout", "1", "--connect", connect},
                  {{"STOCKLOC_HOME", home().string()}});
  const std::size_t half = 16;
  for (std::size_t i = 0; i < half; ++i) process.write(order(i) + "\n");
  ASSERT_EQ(process.lines(half).size(), half);
  const db::Rows backends =
      database.query("SELECT pid FROM pg_stat_activity WHERE application_name = '" + application +
                     "' ORDER BY pid");
  ASSERT_EQ(backends.size(), 2u);  // one per job
  // The next statement on that connection waits for ever; the connection stays up.
  Stopped stopped(static_cast<pid_t>(std::stol(*backends[0][0])));
  ASSERT_TRUE(stopped.stopped());
  for (std::size_t i = half; i < 3 * half; ++i) process.write(order(i) + "\n");
  const RunResult end = process.finish();
  EXPECT_EQ(end.status, 1) << end.err;  // the sample's failing orders
  const std::vector<Json> lines = results(end.out);
  ASSERT_EQ(lines.size(), 3 * half) << end.err;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i]["inputs"]["order_number"], order(i)) << i;  // in input order, once each
    EXPECT_EQ(lines[i]["return_code"], expected[order(i)]) << "order " << order(i) << " line " << i;
  }
}

}  // namespace
}  // namespace stockloc::testing_host
