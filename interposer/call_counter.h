// Counts the calls that pass through it, per function, and the statements: allocated
// (SQLAllocStmt succeeded), dropped (SQLFreeStmt with SQL_DROP succeeded) and open (the
// difference). Counters are atomic: safe when several threads call at once.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "interposer/odbc_layer.h"

namespace stockloc::interposer {

class CallCounter final : public EachCallWrapper<CallCounter> {
 public:
  using EachCallWrapper::EachCallWrapper;

  std::uint64_t calls(OdbcFunction f) const;
  std::uint64_t total_calls() const;
  std::uint64_t statements_allocated() const;
  std::uint64_t statements_dropped() const;
  // Allocated and not dropped.
  std::int64_t open_statements() const;
  // Every counter back to 0.
  void reset();

  SQLRETURN around(OdbcFunction f, auto forward) {
    calls_[index_of(f)].fetch_add(1, std::memory_order_relaxed);
    return forward();
  }
  SQLRETURN alloc_stmt(SQLHDBC connection, SQLHSTMT* statement) override;
  SQLRETURN free_stmt(SQLHSTMT statement, SQLUSMALLINT option) override;

 private:
  std::array<std::atomic<std::uint64_t>, kOdbcFunctionCount> calls_{};
  std::atomic<std::uint64_t> allocated_{0};
  std::atomic<std::uint64_t> dropped_{0};
};

}  // namespace stockloc::interposer
