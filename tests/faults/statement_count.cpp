/*
 * Forwards each statement allocation and free to the next definition in load order, then adds
 * successes to two totals that only grow; their difference is what is still open.
 */
#include "tests/faults/statement_count.h"

#include <dlfcn.h>
#include <sql.h>

#include <atomic>

namespace stockloc::faults_test {
namespace {

std::atomic<long> g_allocated{0};
std::atomic<long> g_dropped{0};

template <class Fn>
Fn next(const char* name) {
  // RTLD_NEXT starts the search after this object; a default search could find the wrapper itself
  // and recurse without end.
  return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

}  // namespace

long open_statements() { return g_allocated - g_dropped; }
long allocated_statements() { return g_allocated; }

}  // namespace stockloc::faults_test

using stockloc::faults_test::g_allocated;
using stockloc::faults_test::g_dropped;

extern "C" __attribute__((visibility("default"))) SQLRETURN SQL_API
SQLAllocStmt(SQLHDBC connection, SQLHSTMT* statement) {
  using Fn = SQLRETURN(SQL_API*)(SQLHDBC, SQLHSTMT*);
  static const Fn real = stockloc::faults_test::next<Fn>("SQLAllocStmt");
  const SQLRETURN result = real(connection, statement);
  if (SQL_SUCCEEDED(result)) ++g_allocated;
  return result;
}

extern "C" __attribute__((visibility("default"))) SQLRETURN SQL_API
SQLFreeStmt(SQLHSTMT statement, SQLUSMALLINT option) {
  using Fn = SQLRETURN(SQL_API*)(SQLHSTMT, SQLUSMALLINT);
  static const Fn real = stockloc::faults_test::next<Fn>("SQLFreeStmt");
  const SQLRETURN result = real(statement, option);
  // SQL_CLOSE and the other options keep the handle allocated, so allocate, SQL_CLOSE, SQL_DROP
  // counts 1 - 1 = 0.
  if (option == SQL_DROP && SQL_SUCCEEDED(result)) ++g_dropped;
  return result;
}
