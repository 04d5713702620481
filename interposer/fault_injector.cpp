/*
 * Decides under one mutex which calls get an injected result. around() asks next() before it
 * forwards, and returns to count_injected() only when a forwarded success becomes info; the mutex
 * is not held while the call below runs.
 */
#include "interposer/fault_injector.h"

namespace stockloc::interposer {

void FaultInjector::add(const Fault& fault) {
  std::lock_guard lock(mutex_);
  faults_.push_back(fault);
}

void FaultInjector::reset() {
  std::lock_guard lock(mutex_);
  faults_.clear();
  all_calls_ = 0;
  calls_.fill(0);
  injected_ = 0;
}

std::uint64_t FaultInjector::injected() const {
  std::lock_guard lock(mutex_);
  return injected_;
}

std::uint64_t FaultInjector::calls() const {
  std::lock_guard lock(mutex_);
  return all_calls_;
}

std::optional<SQLRETURN> FaultInjector::next(OdbcFunction f) {
  std::lock_guard lock(mutex_);
  const std::uint64_t overall = ++all_calls_;
  const std::uint64_t own = ++calls_[index_of(f)];
  // The first matching fault in the order of add() wins.
  for (const Fault& fault : faults_) {
    if (fault.function && *fault.function != f) continue;
    const std::uint64_t number = fault.function ? own : overall;
    // With call = 3, only call 3 matches; when persistent, 4, 5 and later ones do too.
    if (number == fault.call || (fault.persistent && number > fault.call)) {
      // Info is not counted yet: the call below may still answer something else.
      if (fault.result != SQL_SUCCESS_WITH_INFO) ++injected_;
      return fault.result;
    }
  }
  return std::nullopt;
}

SQLRETURN FaultInjector::count_injected(SQLRETURN r) {
  std::lock_guard lock(mutex_);
  ++injected_;
  return r;
}

}  // namespace stockloc::interposer
