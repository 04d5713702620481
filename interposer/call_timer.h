// Times the inside of each call that passes through it: the time spent below this layer
// (driver manager, driver, server), per function and in all. Put it directly above the
// bottom layer to time the driver only. Counters are atomic.
//
// It times the calls of the suite's programs the same way (around_program, for a host that
// lends its timing to the components: common/suite_entry.h), booking their time apart and
// without the ODBC calls they make, which stay booked as ODBC time. Program calls are not
// for several threads at once.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "interposer/odbc_layer.h"

namespace stockloc::interposer {

// The monotonic clock the timing reads, in nanoseconds.
std::uint64_t monotonic_ns();

class CallTimer final : public EachCallWrapper<CallTimer> {
 public:
  using EachCallWrapper::EachCallWrapper;

  std::uint64_t inside_ns(OdbcFunction f) const;
  std::uint64_t inside_ns() const;
  // In the suite's programs (less the ODBC calls they made), and how many calls.
  std::uint64_t program_ns() const { return program_ns_.load(std::memory_order_relaxed); }
  std::uint64_t program_calls() const { return program_calls_.load(std::memory_order_relaxed); }
  void reset();
  // Off: calls pass through untimed. On at construction.
  void set_enabled(bool on) { enabled_.store(on, std::memory_order_relaxed); }

  SQLRETURN around(OdbcFunction f, auto forward) {
    if (!enabled_.load(std::memory_order_relaxed)) return forward();
    const std::uint64_t start = monotonic_ns();
    const SQLRETURN r = forward();
    const std::uint64_t took = monotonic_ns() - start;
    inside_[index_of(f)].fetch_add(took, std::memory_order_relaxed);
    if (in_program_.load(std::memory_order_relaxed))
      odbc_in_program_ns_.fetch_add(took, std::memory_order_relaxed);
    return r;
  }

  int around_program(auto forward) {
    if (!enabled_.load(std::memory_order_relaxed)) return forward();
    odbc_in_program_ns_.store(0, std::memory_order_relaxed);
    in_program_.store(true, std::memory_order_relaxed);
    const std::uint64_t start = monotonic_ns();
    const int r = forward();
    const std::uint64_t took = monotonic_ns() - start;
    in_program_.store(false, std::memory_order_relaxed);
    program_ns_.fetch_add(took - odbc_in_program_ns_.load(std::memory_order_relaxed),
                          std::memory_order_relaxed);
    program_calls_.fetch_add(1, std::memory_order_relaxed);
    return r;
  }

 private:
  std::array<std::atomic<std::uint64_t>, kOdbcFunctionCount> inside_{};
  std::atomic<std::uint64_t> program_ns_{0}, program_calls_{0}, odbc_in_program_ns_{0};
  std::atomic<bool> in_program_{false};
  std::atomic<bool> enabled_{true};
};

}  // namespace stockloc::interposer
