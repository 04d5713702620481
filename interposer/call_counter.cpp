/*
 * Adds up, reads and clears the call and statement counters. Both overrides go through around(),
 * which counts the call before passing it on, and they touch the statement counters only once the
 * layer below has answered with success. Relaxed order keeps each counter exact by itself, but a
 * sum or difference read while calls run is not one snapshot.
 */
#include "interposer/call_counter.h"

namespace stockloc::interposer {

std::uint64_t CallCounter::calls(OdbcFunction f) const {
  return calls_[index_of(f)].load(std::memory_order_relaxed);
}

std::uint64_t CallCounter::total_calls() const {
  std::uint64_t n = 0;
  for (const auto& c : calls_) n += c.load(std::memory_order_relaxed);
  return n;
}

std::uint64_t CallCounter::statements_allocated() const {
  return allocated_.load(std::memory_order_relaxed);
}

std::uint64_t CallCounter::statements_dropped() const {
  return dropped_.load(std::memory_order_relaxed);
}

std::int64_t CallCounter::open_statements() const {
  // Signed, because the difference can fall below 0: a statement allocated before reset() and
  // dropped after it gives 0 - 1 = -1.
  return static_cast<std::int64_t>(statements_allocated()) -
         static_cast<std::int64_t>(statements_dropped());
}

void CallCounter::reset() {
  for (auto& c : calls_) c.store(0, std::memory_order_relaxed);
  allocated_.store(0, std::memory_order_relaxed);
  dropped_.store(0, std::memory_order_relaxed);
}

SQLRETURN CallCounter::alloc_stmt(SQLHDBC connection, SQLHSTMT* statement) {
  const SQLRETURN r =
      around(OdbcFunction::alloc_stmt, [&] { return target().alloc_stmt(connection, statement); });
  if (SQL_SUCCEEDED(r)) allocated_.fetch_add(1, std::memory_order_relaxed);
  return r;
}

SQLRETURN CallCounter::free_stmt(SQLHSTMT statement, SQLUSMALLINT option) {
  const SQLRETURN r =
      around(OdbcFunction::free_stmt, [&] { return target().free_stmt(statement, option); });
  // Other options, such as SQL_CLOSE, leave the handle allocated, so the statement still counts as
  // open.
  if (option == SQL_DROP && SQL_SUCCEEDED(r)) dropped_.fetch_add(1, std::memory_order_relaxed);
  return r;
}

}  // namespace stockloc::interposer
