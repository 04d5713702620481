// The engine-limit program runs calls that the benchmark's ODBC layer recorded again through
// the engine's own API (sqlite3, libpq) and fetches the rows that the recording holds: real
// calls of the entries are recorded on a generated data set and written as the benchmark
// writes them, the program compares every row it fetches, and a recording whose rows differ
// from the data (a value changed, a row left out or added) ends it with the difference named.
// The same code in the benchmark's process (EngineLimit) compares alike.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "bench/generator/dataset.h"
#include "bench/generator/fill.h"
#include "bench/harness/cases.h"
#include "bench/harness/engine_limit.h"
#include "bench/harness/engine_recording.h"
#include "bench/odbc/odbc_layers.h"
#include "tests/support/engines.h"
#include "tests/support/test_database.h"

namespace stockloc::bench {
namespace {

using Calls = std::vector<std::vector<interposer::RecordedStatement>>;

struct ProgramRun {
  int status = -1;
  std::string output;
};

ProgramRun run_program(const std::string& recording) {
  ProgramRun r;
  const std::string command =
      std::string(STOCKLOC_ENGINE_LIMIT) + " --seconds 0 '" + recording + "' 2>&1";
  FILE* out = popen(command.c_str(), "r");
  if (!out) return r;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, out)) > 0;)
    r.output.append(buffer, n);
  const int status = pclose(out);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

// The first statement of the calls that fetched a row.
interposer::RecordedStatement* with_rows(Calls& calls) {
  for (auto& call : calls)
    for (auto& s : call)
      if (!s.text.empty() && !s.rows.empty() && !s.rows.front().empty()) return &s;
  return nullptr;
}

class EngineLimitReplay : public ::testing::TestWithParam<db::Engine> {};

TEST_P(EngineLimitReplay, FetchesTheRowsOfTheRecordingAndNamesAnyOther) {
  const db::Engine engine = GetParam();
  STOCKLOC_SKIP_UNLESS_SELECTED(engine);
  testsupport::TestDatabase database(engine);
  Dataset data(7, 2000, Shape::uniform);
  fill_tables(database.owner_dbc(), engine, data);
  Entries entries(STOCKLOC_SUITE_ROOT);
  const std::vector<Case> cases =
      make_cases(data, database.env_handle(), database.conn_handle(), entries);

  // Two calls of a single-statement kind and of an order of 10 rows (many statements, rows
  // from several tables).
  std::vector<std::pair<const Case*, Calls>> kinds;
  for (const Case& c : cases) {
    if (c.entry + " " + c.function != "STKAVAIL 3" && c.entry + " " + c.function != "RSVCHECK 10")
      continue;
    Calls calls;
    for (std::size_t n = 0; n < 2; ++n) {
      take_recorded_statements();
      set_odbc_recording(true);
      EXPECT_NE(c.run(n), "09999") << c.entry << " " << c.function;
      set_odbc_recording(false);
      calls.push_back(take_recorded_statements());
    }
    kinds.emplace_back(&c, std::move(calls));
  }
  ASSERT_EQ(kinds.size(), 2u);

  std::size_t statements = 0, rows = 0;
  for (const auto& [c, calls] : kinds)
    for (const auto& call : calls)
      for (const auto& s : call)
        if (!s.text.empty()) {
          ++statements;
          rows += s.rows.size();
        }
  ASSERT_GT(rows, 0u);

  const std::string path = ::testing::TempDir() + "engine-limit-" +
                           std::string(db::engine_name(engine)) + "-" + std::to_string(::getpid()) +
                           ".txt";
  EngineTarget target = engine_target(database.connection_string(), engine, {});
  target.shape = "uniform";
  target.stock_rows = 2000;
  EngineLimit in_process(target);
  auto write = [&](const std::vector<std::pair<const Case*, Calls>>& recorded) {
    std::ofstream out(path);
    write_recording_header(out);
    write_dataset(out, target);
    for (const auto& [c, calls] : recorded) write_kind(out, c->entry, c->function, calls);
  };

  write(kinds);
  ProgramRun as_recorded = run_program(path);
  EXPECT_EQ(as_recorded.status, 0) << as_recorded.output;
  std::size_t compared_statements = 0, compared_rows = 0;
  for (std::size_t at = as_recorded.output.find("calls compared ("); at != std::string::npos;
       at = as_recorded.output.find("calls compared (", at + 1)) {
    std::size_t s = 0, r = 0;
    if (std::sscanf(as_recorded.output.c_str() + at, "calls compared (%zu statements, %zu rows)",
                    &s, &r) == 2) {
      compared_statements += s;
      compared_rows += r;
    }
  }
  EXPECT_EQ(compared_statements, statements) << as_recorded.output;
  EXPECT_EQ(compared_rows, rows) << as_recorded.output;
  for (const auto& [c, calls] : kinds) {
    EXPECT_NO_THROW(in_process.load(calls)) << c->entry << " " << c->function;
    EXPECT_NO_THROW(in_process.run(1)) << c->entry << " " << c->function;
  }

  // Recordings unlike the data: the program fetches the real rows and names the difference.
  struct Unlike {
    const char* what;
    std::function<void(interposer::RecordedStatement&)> change;
    const char* message;
  };
  const std::vector<Unlike> unlike = {
      {"a value changed", [](interposer::RecordedStatement& s) { s.rows[0][0] = "not fetched"; },
       "where the recording has \"not fetched\""},
      {"a NULL where a value was", [](interposer::RecordedStatement& s) { s.rows[0][0].reset(); },
       "where the recording has NULL"},
      {"a row left out", [](interposer::RecordedStatement& s) { s.rows.erase(s.rows.begin()); },
       "rows where the recording has"},
      {"a row added",
       [](interposer::RecordedStatement& s) {
         s.rows.push_back(s.rows.back());
         s.calls.push_back({OdbcFunction::fetch, SQL_SUCCESS, 0});
       },
       "rows where the recording has"},
  };
  for (const Unlike& u : unlike) {
    auto changed = kinds;
    // The first statement with rows of each kind.
    for (auto& [c, calls] : changed) {
      interposer::RecordedStatement* s = with_rows(calls);
      if (s) u.change(*s);
    }
    write(changed);
    ProgramRun run = run_program(path);
    EXPECT_EQ(run.status, 1) << u.what << ":\n" << run.output;
    EXPECT_NE(run.output.find(u.message), std::string::npos) << u.what << ":\n" << run.output;
    for (const auto& [c, calls] : changed)
      EXPECT_THROW(in_process.load(calls), std::runtime_error) << u.what << ", " << c->entry;
  }
  std::remove(path.c_str());
}

INSTANTIATE_TEST_SUITE_P(Engines, EngineLimitReplay,
                         ::testing::Values(db::Engine::sqlite, db::Engine::postgresql),
                         [](const ::testing::TestParamInfo<db::Engine>& param_info) {
                           return std::string(db::engine_name(param_info.param));
                         });

}  // namespace
}  // namespace stockloc::bench
