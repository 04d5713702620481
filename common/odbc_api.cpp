#include "common/odbc_api.h"

#include <dlfcn.h>

#include <cstdio>

namespace stockloc {

namespace {

constexpr const char* kDriverManager = "libodbc.so.2";

void* find(const char* name, void*& driver_manager) {
  if (void* f = dlsym(RTLD_DEFAULT, name)) return f;
  if (!driver_manager) driver_manager = dlopen(kDriverManager, RTLD_NOW | RTLD_LOCAL);
  if (void* f = driver_manager ? dlsym(driver_manager, name) : nullptr) return f;
  std::fprintf(stderr, "stockloc: ODBC function %s not found (in the process or %s)\n", name,
               kDriverManager);
  return nullptr;
}

template <class Fn>
void resolve(Fn& slot, const char* name, void*& driver_manager) {
  slot = reinterpret_cast<Fn>(find(name, driver_manager));
}

OdbcApi load() {
  OdbcApi api;
  void* dm = nullptr;
  resolve(api.alloc_stmt, "SQLAllocStmt", dm);
  resolve(api.set_stmt_option, "SQLSetStmtOption", dm);
  resolve(api.exec_direct, "SQLExecDirect", dm);
  resolve(api.bind_col, "SQLBindCol", dm);
  resolve(api.fetch, "SQLFetch", dm);
  resolve(api.free_stmt, "SQLFreeStmt", dm);
  resolve(api.bind_parameter, "SQLBindParameter", dm);
  return api;
}

}  // namespace

const OdbcApi& odbc_api() {
  static const OdbcApi api = load();
  return api;
}

}  // namespace stockloc
