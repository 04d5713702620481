// stockloc_bench: times every function of every entry, and RSVCHECK per order size, on data
// sets made by stockloc_generate; writes a CSV row per data set and call, and a summary.
//
//   stockloc_bench --suite-root DIR [--seed 1] [--seconds 1.0] [--rounds 5] [--min-calls 30]
//                  [--csv FILE] [--summary FILE] [--only NAMES] [--session SQL ...]
//                  [--plan-costs FILE [--plan-label shipped] [--plan-seconds 0.3] [--plan-only]]
//                  [--floor FILE [--floor-seconds 0.5] [--engine-recording FILE]]
//                  [--statement-cache on|off]
//                  --dataset ROWS[/SHAPE][@VARIANT]=CONNECTION [--dataset ...]   (SHAPE:
//                  uniform, the default, or skewed, as stockloc_generate made the data set;
//                  VARIANT names a connection's settings, to compare settings on one data set)
//   stockloc_bench --callgrind [--calls 20] ...   (under valgrind --tool=callgrind
//                  --collect-atstart=no: two dumps per data set and call, "all" with the
//                  driver, "own" without it; standard output names the dumps in order)
//
// With --floor, every call kind runs against a replay of its own statements without the
// components (bench/harness/floor.h) on every data set, and a row per data set and call (the
// medians of both, their ratio, a replay through prepared statements, and the same for the
// cached path: the call on a connection whose statement cache is declared against a replay of
// its statements as the cache sends them) goes to FILE; the timing runs after it unless
// --plan-only. --engine-recording writes the statements of the calls the floor recorded, for
// stockloc_engine_limit (bench/engine_limit/), which runs them through the engine's own API.
//
// --statement-cache on declares the lifetime of each data set's connection
// (stockloc_statement_cache.h), as the CLI and the service do by default: the calls keep their
// statements prepared between calls. Off (the default) times every statement afresh.
//
// --only takes call kinds by name, comma-separated ("RSVCHECK 100,STKAVAIL 3"; "LOCOCCUP*"
// every kind that begins so). --session statements run on every connection once it is open.
//
// The calls of each kind are spread over the data sets in rounds (a slice of each data set
// in turn), so that a drift of the machine affects every data set alike.
//
// With --plan-costs, every call kind first runs on each PostgreSQL data set with
// pg_stat_statements tracking the session, and a row per data set and call (planning and
// execution time per call, as the server counted them) is added to FILE under the label.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_TOGGLE_COLLECT
#define CALLGRIND_DUMP_STATS
#endif

#include "bench/generator/connection.h"
#include "bench/generator/dataset.h"
#include "bench/harness/cases.h"
#include "bench/harness/engine_recording.h"
#include "bench/harness/floor.h"
#include "bench/harness/measurement.h"
#include "bench/harness/plan_costs.h"
#include "bench/harness/report.h"
#include "bench/odbc/odbc_layers.h"
#include "db/connection_string.h"
#include "stockloc_statement_cache.h"

namespace stockloc::bench {
namespace {

using interposer::monotonic_ns;

struct Options {
  std::string suite_root;
  std::uint64_t seed = 1;
  double seconds = 1.0;  // per kind of call and data set
  unsigned rounds = 5;
  std::size_t min_calls = 30;
  std::size_t max_calls = 20000;
  std::string csv, summary, only;
  std::vector<std::string> session;  // statements run on every connection after it opens
  std::string plan_costs, plan_label = "shipped";
  double plan_seconds = 0.3;
  bool plan_only = false;
  std::string floor, engine_recording;
  double floor_seconds = 0.5;
  bool callgrind = false;
  bool statement_cache = false;
  std::size_t callgrind_calls = 20;
  struct DatasetOption {
    std::uint64_t rows;
    Shape shape;
    std::string variant;
    std::string connection;
  };
  std::vector<DatasetOption> datasets;
};

// A connection's statement cache, begun and ended as a host does it (ended before the
// connection closes: a member declared after the connection).
class DeclaredCache {
 public:
  explicit DeclaredCache(SQLHDBC dbc) : dbc_(dbc) {
    if (stockloc_statement_cache_begin(dbc_) != 0)
      throw std::runtime_error("the statement cache did not begin");
  }
  DeclaredCache(const DeclaredCache&) = delete;
  DeclaredCache& operator=(const DeclaredCache&) = delete;
  ~DeclaredCache() { stockloc_statement_cache_end(dbc_); }

 private:
  SQLHDBC dbc_;
};

struct DatasetRun {
  std::uint64_t rows;
  std::string connection_string;
  Shape shape;
  std::string label;  // the shape, and the variant after " @"
  std::unique_ptr<Connection> connection;
  std::unique_ptr<DeclaredCache> cache;  // with --statement-cache on
  std::unique_ptr<Dataset> data;
  std::vector<Case> cases;
  std::vector<std::vector<CallSample>> samples;  // per case
  std::vector<std::map<std::string, std::size_t>> codes;
};

Options parse(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    std::string_view a = argv[i];
    auto next = [&]() -> std::string {
      if (i + 1 >= argc) throw std::invalid_argument(std::string(a) + " needs a value");
      return argv[++i];
    };
    if (a == "--suite-root")
      o.suite_root = next();
    else if (a == "--seed")
      o.seed = std::stoull(next());
    else if (a == "--seconds")
      o.seconds = std::stod(next());
    else if (a == "--rounds")
      o.rounds = static_cast<unsigned>(std::stoul(next()));
    else if (a == "--min-calls")
      o.min_calls = std::stoul(next());
    else if (a == "--max-calls")
      o.max_calls = std::stoul(next());
    else if (a == "--csv")
      o.csv = next();
    else if (a == "--summary")
      o.summary = next();
    else if (a == "--only")
      o.only = next();
    else if (a == "--session")
      o.session.push_back(next());
    else if (a == "--plan-costs")
      o.plan_costs = next();
    else if (a == "--plan-label")
      o.plan_label = next();
    else if (a == "--plan-seconds")
      o.plan_seconds = std::stod(next());
    else if (a == "--plan-only")
      o.plan_only = true;
    else if (a == "--floor")
      o.floor = next();
    else if (a == "--floor-seconds")
      o.floor_seconds = std::stod(next());
    else if (a == "--engine-recording")
      o.engine_recording = next();
    else if (a == "--statement-cache") {
      const std::string value = next();
      if (value != "on" && value != "off")
        throw std::invalid_argument("--statement-cache: on or off, not " + value);
      o.statement_cache = value == "on";
    } else if (a == "--callgrind")
      o.callgrind = true;
    else if (a == "--calls")
      o.callgrind_calls = std::stoul(next());
    else if (a == "--dataset") {
      std::string d = next();
      std::size_t eq = d.find('=');
      if (eq == std::string::npos) throw std::invalid_argument("--dataset ROWS[/SHAPE]=CONNECTION");
      std::string size = d.substr(0, eq);
      std::string variant;
      if (std::size_t at = size.find('@'); at != std::string::npos) {
        variant = size.substr(at + 1);
        size.resize(at);
      }
      std::size_t slash = size.find('/');
      Shape shape =
          slash == std::string::npos ? Shape::uniform : shape_from_name(size.substr(slash + 1));
      o.datasets.push_back({std::stoull(size.substr(0, slash)), shape, variant, d.substr(eq + 1)});
    } else {
      throw std::invalid_argument("unknown option " + std::string(a));
    }
  }
  if (o.suite_root.empty() || o.datasets.empty())
    throw std::invalid_argument("--suite-root and at least one --dataset are needed");
  return o;
}

bool selected(const Options& o, const Case& c) {
  if (o.only.empty()) return true;
  const std::string name = c.entry + " " + c.function;
  std::string_view list = o.only;
  while (!list.empty()) {
    const std::size_t comma = list.find(',');
    std::string_view pattern = list.substr(0, comma);
    list = comma == std::string_view::npos ? std::string_view{} : list.substr(comma + 1);
    if (pattern == name) return true;
    if (!pattern.empty() && pattern.back() == '*' &&
        std::string_view(name).starts_with(pattern.substr(0, pattern.size() - 1)))
      return true;
  }
  return false;
}

// One call, its sample taken from the tally of the forwarded ODBC functions.
CallSample timed_call(const Case& c, std::size_t n, std::string& code) {
  c.prepare(n);
  reset_odbc_counts();
  std::uint64_t start = monotonic_ns();
  c.call();
  std::uint64_t wall = monotonic_ns() - start;
  code = c.answer();
  const interposer::CallCounter& counted = odbc_counter();
  const interposer::CallTimer& timer = odbc_timer();
  return {wall,
          timer.inside_ns(),
          counted.total_calls(),
          counted.calls(OdbcFunction::exec_direct) + counted.calls(OdbcFunction::execute),
          timer.program_ns(),
          timer.program_calls()};
}

// The components must reach the driver through this executable's functions, or nothing
// that the harness reports would be true: one statement executed, afresh or prepared.
void check_forwarding(DatasetRun& run) {
  for (const Case& c : run.cases) {
    if (c.entry != "STKAVAIL" || c.function != "3") continue;
    reset_odbc_counts();
    std::string code = c.run(0);
    const interposer::CallCounter& t = odbc_counter();
    const std::size_t executed =
        t.calls(OdbcFunction::exec_direct) + t.calls(OdbcFunction::execute);
    const bool fresh =
        t.calls(OdbcFunction::alloc_stmt) == 1 && t.calls(OdbcFunction::free_stmt) == 1;
    if (executed != 1 || (!run.cache && !fresh)) {
      throw std::runtime_error(
          "the components do not call the harness's ODBC functions (STKAVAIL 3 executed " +
          std::to_string(executed) + " statements through them)");
    }
    if (code == "09999")
      throw std::runtime_error("STKAVAIL 3 answered 09999: the data set is not usable");
    return;
  }
}

void measure(const Options& o, std::vector<DatasetRun>& runs) {
  const std::size_t cases = runs.front().cases.size();
  for (std::size_t ci = 0; ci < cases; ++ci) {
    const Case& sample_case = runs.front().cases[ci];
    if (!selected(o, sample_case)) continue;
    std::fprintf(stderr, "  %s %s\n", sample_case.entry.c_str(), sample_case.function.c_str());
    std::string code;
    // Warm-up: libraries loaded, caches filled, a first guess of the cost of one call.
    std::vector<double> per_call(runs.size());
    for (std::size_t d = 0; d < runs.size(); ++d) {
      std::uint64_t start = monotonic_ns();
      constexpr int kWarmUp = 3;
      for (std::size_t i = 0; i < kWarmUp; ++i) timed_call(runs[d].cases[ci], 1000 + i, code);
      per_call[d] = static_cast<double>(monotonic_ns() - start) / kWarmUp;
    }
    const double slice_ns = o.seconds * 1e9 / o.rounds;
    std::vector<std::size_t> next(runs.size(), 0);
    for (unsigned round = 0; round < o.rounds; ++round) {
      for (std::size_t d = 0; d < runs.size(); ++d) {
        DatasetRun& run = runs[d];
        const std::size_t wanted = std::clamp<std::size_t>(
            static_cast<std::size_t>(slice_ns / std::max(per_call[d], 1.0)),
            (o.min_calls + o.rounds - 1) / o.rounds, o.max_calls / o.rounds);
        for (std::size_t i = 0; i < wanted; ++i) {
          CallSample s = timed_call(run.cases[ci], next[d]++, code);
          run.samples[ci].push_back(s);
          ++run.codes[ci][code];
        }
      }
    }
  }
}

// Planning and execution per call on every PostgreSQL data set, added to the file.
void measure_plan_costs(const Options& o, std::vector<DatasetRun>& runs) {
  std::vector<PlanCost> costs;
  for (DatasetRun& run : runs) {
    if (run.connection->engine() != db::Engine::postgresql) continue;
    if (!start_plan_tracking(run.connection->dbc())) continue;
    std::fprintf(stderr, "  plan costs, %s, %llu stock rows\n", shape_name(run.shape),
                 static_cast<unsigned long long>(run.rows));
    for (const Case& c : run.cases) {
      if (!selected(o, c)) continue;
      PlanCost cost = measure_plan_cost(run.connection->dbc(), c, o.plan_seconds, 3);
      cost.label = o.plan_label;
      cost.shape = run.label;
      cost.stock_rows = run.rows;
      costs.push_back(cost);
    }
    db::execute(run.connection->dbc(), "SET pg_stat_statements.track = 'none'");
  }
  std::ifstream existing(o.plan_costs);
  const bool header = !existing || existing.peek() == std::ifstream::traits_type::eof();
  existing.close();
  std::ofstream out(o.plan_costs, std::ios::app);
  write_plan_csv(out, costs, header);
}

// The real calls against replays of their statements on every data set, on both paths,
// written to the file; their statements to the engine recording.
void measure_floors(const Options& o, std::vector<DatasetRun>& runs, const Entries& entries) {
  std::vector<FloorFigures> rows;
  std::ofstream recording;
  if (!o.engine_recording.empty()) {
    recording.open(o.engine_recording);
    write_recording_header(recording);
  }
  for (DatasetRun& run : runs) {
    const db::Engine engine = run.connection->engine();
    // The prepared replay and the cached path on connections of their own; psqlODBC prepares
    // on the server only with server-side prepare (our hosts set it with the cache).
    std::string connection = run.connection_string;
    if (engine == db::Engine::postgresql)
      connection = db::with_attribute(connection, "UseServerSidePrepare", "1");
    Connection prepared_connection(connection);
    Connection cached_connection(connection);
    for (const std::string& sql : o.session) {
      db::execute(prepared_connection.dbc(), sql);
      db::execute(cached_connection.dbc(), sql);
    }
    PreparedStatements prepared(prepared_connection.dbc());
    DeclaredCache declared(cached_connection.dbc());
    const std::vector<Case> cached_cases = make_cases(*run.data, cached_connection.env_handle(),
                                                      cached_connection.conn_handle(), entries);
    CachedStatements cached_replay(cached_connection.dbc());
    // The engine limit on SQLite and PostgreSQL, whose C API the program speaks.
    std::unique_ptr<EngineLimit> limit;
    if (engine != db::Engine::mariadb) {
      EngineTarget target = engine_target(run.connection_string, engine, o.session);
      target.shape = run.label;
      target.stock_rows = run.rows;
      limit = std::make_unique<EngineLimit>(target);
      if (recording.is_open()) write_dataset(recording, target);
    }
    std::fprintf(stderr, "  floor, %s, %s, %llu stock rows\n",
                 std::string(db::engine_name(engine)).c_str(), run.label.c_str(),
                 static_cast<unsigned long long>(run.rows));
    for (std::size_t ci = 0; ci < run.cases.size(); ++ci) {
      const Case& c = run.cases[ci];
      if (!selected(o, c) || c.entry + c.function == "LOCOCCUP2") continue;  // "2" sends nothing
      const CachedPath cached{cached_cases[ci], cached_replay};
      FloorFigures f = measure_floor(c, run.connection->dbc(), prepared, &cached, limit.get(),
                                     o.floor_seconds, 5);
      f.engine = db::engine_name(engine);
      f.shape = run.label;
      f.stock_rows = run.rows;
      if (limit && recording.is_open()) write_kind(recording, c.entry, c.function, f.recorded);
      rows.push_back(std::move(f));
    }
  }
  std::ofstream out(o.floor);
  write_floor_csv(out, rows);
}

void count_instructions(const Options& o, std::vector<DatasetRun>& runs) {
  set_odbc_timing(false);
  for (DatasetRun& run : runs) {
    const std::string engine(db::engine_name(run.connection->engine()));
    for (const Case& c : run.cases) {
      if (!selected(o, c)) continue;
      std::size_t calls = c.order_rows >= 100 ? std::max<std::size_t>(2, o.callgrind_calls / 10)
                                              : o.callgrind_calls;
      for (std::size_t warm = 0; warm < 2; ++warm) c.run(1000 + warm);
      std::string label = engine + " " + std::to_string(run.rows) + " " + c.entry + " " +
                          c.function + " calls=" + std::to_string(calls);
      for (bool own_only : {false, true}) {
        set_driver_collection_toggled(own_only);
        for (std::size_t i = 0; i < calls; ++i) {
          c.prepare(i);
          CALLGRIND_TOGGLE_COLLECT;
          c.call();
          CALLGRIND_TOGGLE_COLLECT;
        }
        set_driver_collection_toggled(false);
        CALLGRIND_DUMP_STATS;
        // The dumps are numbered in order; this line names the next one.
        std::printf("%s %s\n", own_only ? "own" : "all", label.c_str());
      }
      std::fprintf(stderr, "  %s\n", label.c_str());
    }
  }
}

std::string codes_text(const std::map<std::string, std::size_t>& codes) {
  std::string s;
  for (const auto& [code, n] : codes) s += (s.empty() ? "" : " ") + code + ":" + std::to_string(n);
  return s;
}

int run(int argc, char** argv) {
  Options o = parse(argc, argv);
  Entries entries(o.suite_root);
  std::vector<DatasetRun> runs;
  for (const Options::DatasetOption& d : o.datasets) {
    DatasetRun r;
    r.rows = d.rows;
    r.connection_string = d.connection;
    r.shape = d.shape;
    r.label = std::string(shape_name(d.shape)) + (d.variant.empty() ? "" : " @" + d.variant);
    // The driver's defaults as the hosts set them for the path (psqlODBC's server-side prepare
    // with the cache), where the string does not set them itself.
    r.connection =
        std::make_unique<Connection>(db::with_driver_defaults(d.connection, o.statement_cache));
    for (const std::string& sql : o.session) db::execute(r.connection->dbc(), sql);
    if (o.statement_cache) r.cache = std::make_unique<DeclaredCache>(r.connection->dbc());
    r.data = std::make_unique<Dataset>(o.seed, d.rows, d.shape);
    r.cases = make_cases(*r.data, r.connection->env_handle(), r.connection->conn_handle(), entries);
    r.samples.resize(r.cases.size());
    r.codes.resize(r.cases.size());
    check_forwarding(r);
    runs.push_back(std::move(r));
  }
  if (o.callgrind) {
    count_instructions(o, runs);
    return 0;
  }
  if (!o.plan_costs.empty()) measure_plan_costs(o, runs);
  if (!o.floor.empty()) measure_floors(o, runs, entries);
  if (o.plan_only) return 0;

  const TimingCost overhead{timed_call_overhead_ns(), timed_program_call_overhead_ns()};
  std::fprintf(stderr, "timing adds %.1f ns per ODBC call, %.1f ns per suite program call\n",
               overhead.odbc_call_ns, overhead.program_call_ns);
  measure(o, runs);

  std::vector<ResultRow> rows;
  bool read_failed = false;
  for (DatasetRun& run : runs) {
    const std::string engine(db::engine_name(run.connection->engine()));
    for (std::size_t ci = 0; ci < run.cases.size(); ++ci) {
      if (run.samples[ci].empty()) continue;
      const Case& c = run.cases[ci];
      if (run.codes[ci].count("09999")) read_failed = true;
      rows.push_back({engine, run.label, run.rows, c.entry, c.function, c.order_rows,
                      c.order_locations, summarize(run.samples[ci], overhead),
                      codes_text(run.codes[ci])});
    }
  }
  if (!o.csv.empty()) {
    std::ofstream csv(o.csv);
    write_csv(csv, rows);
  } else {
    write_csv(std::cout, rows);
  }
  bool holds;
  if (!o.summary.empty()) {
    std::ofstream summary(o.summary);
    holds = write_summary(summary, rows, overhead);
  } else {
    holds = write_summary(std::cout, rows, overhead);
  }
  if (read_failed) std::fprintf(stderr, "stockloc_bench: some calls answered 09999 (see codes)\n");
  std::fprintf(stderr, "targets %s\n", holds ? "hold" : "missed (see the summary)");
  return read_failed ? 1 : 0;
}

}  // namespace
}  // namespace stockloc::bench

int main(int argc, char** argv) {
  try {
    return stockloc::bench::run(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "stockloc_bench: %s\n", e.what());
    return 1;
  }
}
