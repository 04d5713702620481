/*
 * Fills a table of ODBC function pointers at run time, one slot per entry of the function list.
 * The first odbc_api() call runs load(), which takes each slot through resolve() and find(). Later
 * calls return the same table.
 */
#include "common/odbc_api.h"

#include <dlfcn.h>

#include <cstdio>
#include <type_traits>

namespace stockloc {

// Each entry of the list is declared by the driver manager with exactly these parameters.
#define STOCKLOC_ODBC_SAME_TYPE(name, member, result, params, args)                 \
  static_assert(std::is_same_v<decltype(&::name), decltype(OdbcApi::member)>, #name \
                " in common/odbc_functions.h differs from the driver manager's "    \
                "declaration");
STOCKLOC_ODBC_FUNCTIONS(STOCKLOC_ODBC_SAME_TYPE)
#undef STOCKLOC_ODBC_SAME_TYPE

namespace {

constexpr const char* kDriverManager = "libodbc.so.2";

void* find(const char* name, void*& driver_manager) {
  // A definition already loaded in the process wins, so a linked interposer sees the calls.
  if (void* f = dlsym(RTLD_DEFAULT, name)) return f;
  // The caller keeps the handle for later lookups; it stays open because the table points into the
  // library.
  if (!driver_manager) driver_manager = dlopen(kDriverManager, RTLD_NOW | RTLD_LOCAL);
  if (void* f = driver_manager ? dlsym(driver_manager, name) : nullptr) return f;
  std::fprintf(stderr, "stockloc: ODBC function %s not found (in the process or %s)\n", name,
               kDriverManager);
  // The slot stays null and loading continues with the next function.
  return nullptr;
}

template <class Fn>
void resolve(Fn& slot, const char* name, void*& driver_manager) {
  slot = reinterpret_cast<Fn>(find(name, driver_manager));
}

OdbcApi load() {
  OdbcApi api;
  void* dm = nullptr;
#define STOCKLOC_ODBC_RESOLVE(name, member, result, params, args) resolve(api.member, #name, dm);
  STOCKLOC_ODBC_FUNCTIONS(STOCKLOC_ODBC_RESOLVE)
#undef STOCKLOC_ODBC_RESOLVE
  return api;
}

}  // namespace

void* OdbcApi::address(OdbcFunction f) const {
  switch (f) {
#define STOCKLOC_ODBC_ADDRESS(name, member, result, params, args) \
  case OdbcFunction::member:                                      \
    return reinterpret_cast<void*>(member);
    STOCKLOC_ODBC_FUNCTIONS(STOCKLOC_ODBC_ADDRESS)
#undef STOCKLOC_ODBC_ADDRESS
  }
  return nullptr;
}

const OdbcApi& odbc_api() {
  // Concurrent first calls still load once.
  static const OdbcApi api = load();
  return api;
}

}  // namespace stockloc
