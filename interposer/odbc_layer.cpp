#include "interposer/odbc_layer.h"

#include <dlfcn.h>

#include <atomic>
#include <cstdio>
#include <utility>

namespace stockloc::interposer {

namespace {

constexpr const char* kDriverManager = "libodbc.so.2";

// One pointer per function of the list, from the driver manager's own handle.
struct RealFunctions {
#define STOCKLOC_REAL_POINTER(name, member, result, params, args) \
  result(SQL_API* member) params = nullptr;
  STOCKLOC_ODBC_FUNCTIONS(STOCKLOC_REAL_POINTER)
#undef STOCKLOC_REAL_POINTER
};

template <class Fn>
void resolve(void* library, Fn& slot, const char* name) {
  slot = library ? reinterpret_cast<Fn>(dlsym(library, name)) : nullptr;
  if (library && !slot)
    std::fprintf(stderr, "stockloc interposer: %s not found in %s\n", name, kDriverManager);
}

const RealFunctions& real() {
  static const RealFunctions functions = [] {
    RealFunctions f;
    void* library = dlopen(kDriverManager, RTLD_NOW | RTLD_LOCAL);
    if (!library)
      std::fprintf(stderr, "stockloc interposer: cannot open %s: %s\n", kDriverManager, dlerror());
#define STOCKLOC_REAL_RESOLVE(name, member, result, params, args) resolve(library, f.member, #name);
    STOCKLOC_ODBC_FUNCTIONS(STOCKLOC_REAL_RESOLVE)
#undef STOCKLOC_REAL_RESOLVE
    return f;
  }();
  return functions;
}

class DriverManager final : public OdbcLayer {
 public:
#define STOCKLOC_REAL_CALL(name, member, result, params, args) \
  result member params override {                              \
    auto fn = real().member;                                   \
    return fn ? fn args : SQL_ERROR;                           \
  }
  STOCKLOC_ODBC_FUNCTIONS(STOCKLOC_REAL_CALL)
#undef STOCKLOC_REAL_CALL
};

std::atomic<OdbcLayer*> g_installed{nullptr};
thread_local OdbcLayer* t_installed = nullptr;

}  // namespace

OdbcLayer& driver_manager() {
  static DriverManager layer;
  return layer;
}

OdbcLayer& installed() {
  if (t_installed) return *t_installed;
  OdbcLayer* top = g_installed.load(std::memory_order_acquire);
  return top ? *top : driver_manager();
}

void install(OdbcLayer* top) { g_installed.store(top, std::memory_order_release); }

ScopedLayer::ScopedLayer(OdbcLayer& top)
    : previous_(g_installed.exchange(&top, std::memory_order_acq_rel)) {}

ScopedLayer::~ScopedLayer() { install(previous_); }

ScopedThreadLayer::ScopedThreadLayer(OdbcLayer& top)
    : previous_(std::exchange(t_installed, &top)) {}

ScopedThreadLayer::~ScopedThreadLayer() { t_installed = previous_; }

}  // namespace stockloc::interposer
