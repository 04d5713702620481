#include "bench/odbc/odbc_layers.h"

#include <atomic>
#include <type_traits>

#include "common/suite_entry.h"

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_TOGGLE_COLLECT
#endif

namespace stockloc::bench {

namespace {

using interposer::monotonic_ns;

// Toggles callgrind's collection around every call below it, while on.
class CallgrindToggle final : public interposer::EachCallWrapper<CallgrindToggle> {
 public:
  using EachCallWrapper::EachCallWrapper;
  std::atomic<bool> on{false};

  SQLRETURN around(OdbcFunction, auto forward) {
    if (!on.load(std::memory_order_relaxed)) return forward();
    CALLGRIND_TOGGLE_COLLECT;
    const SQLRETURN r = forward();
    CALLGRIND_TOGGLE_COLLECT;
    return r;
  }
};

// The harness's layers on `bottom`.
struct Layers {
  explicit Layers(interposer::OdbcLayer& bottom) : toggle(bottom) {}
  CallgrindToggle toggle;
  interposer::CallTimer timer{toggle};
  interposer::CallCounter counter{timer};
};

struct Installed {
  Layers layers{interposer::driver_manager()};
  interposer::StatementList statements;
  interposer::StatementRecorder recorder{layers.counter, statements};
  Installed() { interposer::install(&layers.counter); }
  ~Installed() { interposer::install(nullptr); }
};

Installed& installed() {
  static Installed i;
  return i;
}

// Installed before main(): every ODBC call of the process is counted.
[[maybe_unused]] const bool g_installed = (installed(), true);

// A driver that does nothing, for measuring what the layers add: every call answers
// SQL_SUCCESS and goes no further.
class NoDriver final : public interposer::EachCallWrapper<NoDriver> {
 public:
  NoDriver() : EachCallWrapper(interposer::driver_manager()) {}
  SQLRETURN around(OdbcFunction, auto) { return SQL_SUCCESS; }
};

SQLRETURN nothing(SQLHSTMT) { return SQL_SUCCESS; }
int no_program(void*) { return 0; }

// What `timed()` adds outside what `booked()` shows as its inside, against `plain()`, per
// call: the least of five rounds.
template <class Timed, class Plain, class Booked>
double added_per_call(Timed timed, Plain plain, Booked booked) {
  constexpr int kCalls = 200000;
  double best = 1e9;
  for (int round = 0; round < 5; ++round) {
    const std::uint64_t before = booked();
    const std::uint64_t t0 = monotonic_ns();
    for (int i = 0; i < kCalls; ++i) timed();
    const std::uint64_t t1 = monotonic_ns();
    const std::uint64_t inside = booked() - before;
    for (int i = 0; i < kCalls; ++i) plain();
    const std::uint64_t t2 = monotonic_ns();
    const double per_call = (static_cast<double>(t1 - t0) - static_cast<double>(inside) -
                             static_cast<double>(t2 - t1)) /
                            kCalls;
    if (per_call < best) best = per_call;
  }
  return best < 0 ? 0.0 : best;
}

}  // namespace

// The host's timer of the suite's programs (looked up by name by common/suite_entry.cpp).
extern "C" __attribute__((visibility("default"))) int stockloc_time_program_call(int (*call)(void*),
                                                                                 void* closure) {
  return installed().layers.timer.around_program([&] { return call(closure); });
}
static_assert(std::is_same_v<decltype(&stockloc_time_program_call), ProgramTimer>);

const interposer::CallCounter& odbc_counter() { return installed().layers.counter; }
const interposer::CallTimer& odbc_timer() { return installed().layers.timer; }

void reset_odbc_counts() {
  installed().layers.counter.reset();
  installed().layers.timer.reset();
}

void set_odbc_timing(bool on) { installed().layers.timer.set_enabled(on); }

void set_driver_collection_toggled(bool on) { installed().layers.toggle.on = on; }

double timed_call_overhead_ns() {
  static const double overhead = [] {
    // Calls through the exported SQLFetch and the same layers on a driver that does nothing,
    // against calls of a do-nothing function: the difference, less what the timer books as
    // inside, is what the layers add outside the driver.
    NoDriver no_driver;
    Layers layers(no_driver);
    SQLRETURN (*volatile target)(SQLHSTMT) = nothing;
    SQLRETURN (*volatile exported)(SQLHSTMT) = SQLFetch;
    interposer::ScopedLayer measured(layers.counter);
    return added_per_call([&] { exported(nullptr); }, [&] { target(nullptr); },
                          [&] { return layers.timer.inside_ns(); });
  }();
  return overhead;
}

double timed_program_call_overhead_ns() {
  static const double overhead = [] {
    // A program that does nothing, called through the exported timer as a component calls
    // it, against called directly.
    ProgramTimer volatile timer = stockloc_time_program_call;
    int (*volatile program)(void*) = no_program;
    const interposer::CallTimer& booking = installed().layers.timer;
    const double added = added_per_call([&] { timer(program, nullptr); }, [&] { program(nullptr); },
                                        [&] { return booking.program_ns(); });
    installed().layers.timer.reset();
    return added;
  }();
  return overhead;
}

void set_odbc_recording(bool on) {
  Installed& i = installed();
  if (!on) i.recorder.flush();
  interposer::install(on ? static_cast<interposer::OdbcLayer*>(&i.recorder) : &i.layers.counter);
}

std::vector<interposer::RecordedStatement> take_recorded_statements() {
  return installed().statements.take();
}

}  // namespace stockloc::bench
