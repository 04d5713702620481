/*
 * Supplies the clock whose readings the timer subtracts, and sums or clears the times that
 * around() and around_program() book.
 */
#include "interposer/call_timer.h"

#include <ctime>

namespace stockloc::interposer {

std::uint64_t monotonic_ns() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  // Widened before multiplying: 2 s and 5 ns give 2000000005.
  return static_cast<std::uint64_t>(ts.tv_sec) * 1000000000ULL +
         static_cast<std::uint64_t>(ts.tv_nsec);
}

std::uint64_t CallTimer::inside_ns(OdbcFunction f) const {
  return inside_[index_of(f)].load(std::memory_order_relaxed);
}

std::uint64_t CallTimer::inside_ns() const {
  std::uint64_t n = 0;
  for (const auto& t : inside_) n += t.load(std::memory_order_relaxed);
  return n;
}

// Timing stays on or off as it was set.
void CallTimer::reset() {
  for (auto& t : inside_) t.store(0, std::memory_order_relaxed);
  program_ns_.store(0, std::memory_order_relaxed);
  program_calls_.store(0, std::memory_order_relaxed);
}

}  // namespace stockloc::interposer
