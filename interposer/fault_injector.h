// Makes chosen calls fail (LevelDB's FaultInjectionTestEnv): call N of one function, or of
// all functions counted together, answers a chosen result, once or persistently from call N
// on (the shape of a connection lost in the middle of a call).
//
//   - An error result (anything but SQL_SUCCESS_WITH_INFO): the call is not passed on at all
//     and answers that result; nothing below sees it (no statement allocated, no row
//     fetched, no statement dropped).
//   - SQL_SUCCESS_WITH_INFO: the call is passed on and does its work; when it answered
//     SQL_SUCCESS it answers SQL_SUCCESS_WITH_INFO instead (any other result stands).
//
// Calls are numbered from 1 by this layer, per function and in all, since construction or
// the last reset(). Safe when several threads call at once (the numbering is one order).
#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

#include "interposer/odbc_layer.h"

namespace stockloc::interposer {

struct Fault {
  std::optional<OdbcFunction> function;  // none: calls of every function, numbered together
  std::uint64_t call = 1;                // the first call that fails (1-based)
  bool persistent = false;               // and every later one counted the same way
  SQLRETURN result = SQL_ERROR;
};

class FaultInjector final : public EachCallWrapper<FaultInjector> {
 public:
  using EachCallWrapper::EachCallWrapper;

  void add(const Fault& fault);
  // No fault, calls numbered from 1 again, nothing injected.
  void reset();
  // Calls that a fault answered (the injected result, or info put in place of success).
  std::uint64_t injected() const;
  std::uint64_t calls() const;

  SQLRETURN around(OdbcFunction f, auto forward) {
    const std::optional<SQLRETURN> result = next(f);
    if (!result) return forward();
    if (*result != SQL_SUCCESS_WITH_INFO) return *result;
    const SQLRETURN r = forward();
    if (r != SQL_SUCCESS) return r;
    return count_injected(SQL_SUCCESS_WITH_INFO);
  }

 private:
  // Numbers the call; the result a fault gives it, if any (an error counted as injected).
  std::optional<SQLRETURN> next(OdbcFunction f);
  SQLRETURN count_injected(SQLRETURN r);

  mutable std::mutex mutex_;
  std::vector<Fault> faults_;
  std::uint64_t all_calls_ = 0;
  std::array<std::uint64_t, kOdbcFunctionCount> calls_{};
  std::uint64_t injected_ = 0;
};

}  // namespace stockloc::interposer
