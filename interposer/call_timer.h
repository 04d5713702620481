// Times the inside of each call that passes through it: the time spent below this layer
// (driver manager, driver, server), per function and in all. Put it directly above the
// bottom layer to time the driver only. Counters are atomic.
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
  void reset();
  // Off: calls pass through untimed. On at construction.
  void set_enabled(bool on) { enabled_.store(on, std::memory_order_relaxed); }

  SQLRETURN around(OdbcFunction f, auto forward) {
    if (!enabled_.load(std::memory_order_relaxed)) return forward();
    const std::uint64_t start = monotonic_ns();
    const SQLRETURN r = forward();
    inside_[index_of(f)].fetch_add(monotonic_ns() - start, std::memory_order_relaxed);
    return r;
  }

 private:
  std::array<std::atomic<std::uint64_t>, kOdbcFunctionCount> inside_{};
  std::atomic<bool> enabled_{true};
};

}  // namespace stockloc::interposer
