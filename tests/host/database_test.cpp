// What a database must be for the entries to trust it, on every engine of the run: db init all
// or nothing when it is killed at any moment.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "db/loader.h"
#include "tests/host/empty_database.h"
#include "tests/host/host_fixture.h"
#include "tests/support/engines.h"

namespace stockloc::testing_host {
namespace {

namespace fs = std::filesystem;

class DatabaseTest : public HostTest, public ::testing::WithParamInterface<db::Engine> {
 protected:
  void SetUp() override {
    STOCKLOC_SKIP_UNLESS_SELECTED(GetParam());
    HostTest::SetUp();
  }
};

std::size_t occurrences(const fs::path& file, const std::string& text) {
  std::ifstream in(file);
  const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::size_t count = 0;
  for (std::size_t at = content.find(text); at != std::string::npos;
       at = content.find(text, at + text.size()))
    ++count;
  return count;
}

// The rows of every table of the schema, in its order; -1 for a table that cannot be read.
std::vector<long long> table_counts(SQLHDBC dbc, db::Engine engine) {
  std::vector<long long> counts;
  for (const std::string& table : db::schema_tables(engine)) {
    try {
      counts.push_back(std::stoll(*db::query(dbc, "SELECT COUNT(*) FROM " + table).at(0).at(0)));
    } catch (const db::Error&) {
      counts.push_back(-1);
    }
  }
  return counts;
}

// db init --sample --replace killed after a random number of its statements (as its trace
// shows them, each written when it has run), over a database that holds the sample data and
// one more row: afterwards the database holds that, or the sample data alone, and every sample
// order answers its code.
TEST_P(DatabaseTest, DbInitKilledAtAnyMomentLeavesTheOldOrTheNewTables) {
  const db::Engine engine = GetParam();
  EmptyDatabase database(engine, home());
  const std::string connect = database.connection_string();
  const std::vector<std::string> init = {"db",        "init",      "--sample",
                                         "--replace", "--connect", connect};
  const fs::path full_trace = home() / "init.trace";
  std::vector<std::string> traced = init;
  traced.insert(traced.end(), {"--trace", full_trace.string()});
  ASSERT_EQ(stockloc(traced).status, 0);
  const std::size_t statements = occurrences(full_trace, "-- statement ");
  ASSERT_GT(statements, 10u);

  testsupport::Connection owner(connect);
  const std::vector<long long> sample = table_counts(owner.dbc(), engine);
  const std::vector<std::string> tables = db::schema_tables(engine);
  const auto marked_table = std::find(tables.begin(), tables.end(), "GRLAMATR") - tables.begin();
  std::vector<long long> marked = sample;
  ++marked[static_cast<std::size_t>(marked_table)];

  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  std::uniform_int_distribution<std::size_t> kill_after(1, statements);
  constexpr int kKills = 6;
  for (int kill = 0; kill < kKills; ++kill) {
    db::insert_rows(owner.dbc(), "GRLAMATR", {{"MAT-OLD", "ORG-OLD"}});
    const std::size_t after = kill_after(random);
    const fs::path trace = home() / ("kill-" + std::to_string(kill) + ".trace");
    std::vector<std::string> argv = {STOCKLOC_EXE};
    argv.insert(argv.end(), init.begin(), init.end());
    argv.insert(argv.end(), {"--trace", trace.string()});
    {
      Process running(argv, {{"STOCKLOC_HOME", home().string()}});
      // A safety bound against a hung program, not a measurement: one minute.
      for (int waited = 0; waited < 60000 && !running.ended(); ++waited) {
        if (occurrences(trace, "-- statement ") >= after) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    }  // killed here (SIGKILL) unless it had ended
    const std::string when = "killed after statement " + std::to_string(after);

    const std::vector<long long> counts = table_counts(owner.dbc(), engine);
    EXPECT_TRUE(counts == sample || counts == marked) << when;
    const RunResult orders = stockloc({"check-order", "--sample", "--connect", connect});
    EXPECT_EQ(orders.status, 0) << when << "\n" << orders.out << orders.err;
    if (counts == sample) continue;
    // The old tables stayed: a later run replaces them whole.
    const RunResult again = stockloc(init);
    ASSERT_EQ(again.status, 0) << when << "\n" << again.err;
    EXPECT_EQ(table_counts(owner.dbc(), engine), sample) << when;
  }
}

STOCKLOC_INSTANTIATE_FOR_ENGINES(DatabaseTest);

std::string embedded_string(const fs::path& file) {
  return "Driver=SQLite3;Database=" + file.string();
}

// An index entry changed in place, its page still well formed: quick_check finds nothing, the
// index leads the reservation query of order 3 to order 2's rows. Every command refuses the
// file before it answers anything, and db init rebuilds it.
TEST_F(HostTest, IndexDamageThatQuickCheckMissesIsReportedBeforeAnyAnswer) {
  ASSERT_EQ(stockloc({"db", "init"}).status, 0);
  const fs::path file = home() / "sample.sqlite";
  std::streamoff page_size = 0;
  std::streamoff root = 0;
  {
    testsupport::Connection sqlite(embedded_string(file));
    page_size = std::stoll(*db::query(sqlite.dbc(), "PRAGMA page_size").at(0).at(0));
    root = std::stoll(
        *db::query(sqlite.dbc(), "SELECT rootpage FROM sqlite_master WHERE name = 'VNDAOERE_ORDER'")
             .at(0)
             .at(0));
  }
  std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
  std::string page(static_cast<std::size_t>(page_size), '\0');
  f.seekg((root - 1) * page_size);
  f.read(page.data(), page_size);
  const std::size_t at = page.find("0000000003");
  ASSERT_NE(at, std::string::npos);
  ASSERT_EQ(page.find("0000000003", at + 1), std::string::npos);
  f.seekp((root - 1) * page_size + static_cast<std::streamoff>(at) + 9);
  f.put('2');
  f.close();
  {
    testsupport::Connection sqlite(embedded_string(file));
    ASSERT_EQ(db::query(sqlite.dbc(), "PRAGMA quick_check").at(0).at(0), "ok");
  }

  for (const std::vector<std::string>& command : {std::vector<std::string>{"check-order", "3"},
                                                  {"check-order", "--sample"},
                                                  {"stock", "3", "--item-code", "PECA-A"}}) {
    const RunResult r = stockloc(command);
    EXPECT_EQ(r.status, 3) << command[0] << r.out;
    EXPECT_EQ(r.out, "") << command[0];
    EXPECT_THAT(r.err, ::testing::HasSubstr("cannot be read (stockloc db init rebuilds it)"));
    EXPECT_THAT(r.err, ::testing::HasSubstr("VNDAOERE_ORDER"));
  }
  ASSERT_EQ(stockloc({"db", "init"}).status, 0);
  EXPECT_EQ(stockloc({"check-order", "--sample"}).status, 0);
}

// Another process holds the file's lock: a command waits --timeout for it, then says that the
// file is locked (exit status 3), not that it is damaged; once the lock is gone it answers.
TEST_F(HostTest, ALockedEmbeddedFileIsReportedAsLocked) {
  ASSERT_EQ(stockloc({"db", "init"}).status, 0);
  testsupport::Connection holder(embedded_string(home() / "sample.sqlite"));
  db::execute(holder.dbc(), "BEGIN EXCLUSIVE");
  const RunResult locked = stockloc({"check-order", "1", "--timeout", "2"});
  EXPECT_EQ(locked.status, 3) << locked.out;
  EXPECT_EQ(locked.out, "");
  EXPECT_THAT(locked.err, ::testing::HasSubstr("is locked by another process (waited 2 s"));
  EXPECT_THAT(locked.err, ::testing::Not(::testing::HasSubstr("db init")));
  db::execute(holder.dbc(), "COMMIT");
  const RunResult free = stockloc({"check-order", "1", "--timeout", "2"});
  EXPECT_EQ(free.status, 0) << free.err;
}

}  // namespace
}  // namespace stockloc::testing_host
