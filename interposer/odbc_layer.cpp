#include "interposer/odbc_layer.h"

#include <dlfcn.h>

#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>
#include <unordered_map>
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
  // A null slot is kept as the sign of a missing function; DriverManager tests it before calling.
  slot = library ? reinterpret_cast<Fn>(dlsym(library, name)) : nullptr;
  if (library && !slot)
    std::fprintf(stderr, "stockloc interposer: %s not found in %s\n", name, kDriverManager);
}

const RealFunctions& real() {
  // A static local is initialized once even when several threads arrive together. The library
  // handle is never closed, so the pointers stay valid.
  static const RealFunctions functions = [] {
    RealFunctions f;
    void* library = dlopen(kDriverManager, RTLD_NOW | RTLD_LOCAL);
    if (!library)
      std::fprintf(stderr, "stockloc interposer: cannot open %s: %s\n", kDriverManager, dlerror());
#define STOCKLOC_REAL_RESOLVE(name, member, result, params, args) resolve(library, f.member, #name);
    // After a failed open this still runs, with a null library: the slots stay null and no further
    // line is printed per function.
    STOCKLOC_ODBC_FUNCTIONS(STOCKLOC_REAL_RESOLVE)
#undef STOCKLOC_REAL_RESOLVE
    return f;
  }();
  return functions;
}

class RealCalls : public OdbcLayer {
 public:
#define STOCKLOC_REAL_CALL(name, member, result, params, args) \
  result member params override {                              \
    auto fn = real().member;                                   \
    return fn ? fn args : SQL_ERROR;                           \
  }
  STOCKLOC_ODBC_FUNCTIONS(STOCKLOC_REAL_CALL)
#undef STOCKLOC_REAL_CALL
};

// The texts of the statements prepared through the driver manager layer, by handle, while
// they are allocated: a layer installed after a statement was prepared (a recorder of one
// call, on a connection whose statements are kept between calls) still names what it
// executes.
struct PreparedTexts {
  std::mutex mutex;
  std::unordered_map<SQLHSTMT, std::string> texts;
};

PreparedTexts& prepared_texts() {
  static PreparedTexts p;
  return p;
}

class DriverManager final : public RealCalls {
 public:
  SQLRETURN prepare(SQLHSTMT statement, SQLCHAR* text, SQLINTEGER text_length) override {
    const SQLRETURN r = RealCalls::prepare(statement, text, text_length);
    if (SQL_SUCCEEDED(r) && text) {
      const char* chars = reinterpret_cast<const char*>(text);
      PreparedTexts& p = prepared_texts();
      std::lock_guard lock(p.mutex);
      p.texts[statement] =
          text_length == SQL_NTS
              ? std::string(chars)
              : std::string(chars, static_cast<std::size_t>(text_length < 0 ? 0 : text_length));
    }
    return r;
  }
  SQLRETURN free_stmt(SQLHSTMT statement, SQLUSMALLINT option) override {
    if (option == SQL_DROP) {
      PreparedTexts& p = prepared_texts();
      std::lock_guard lock(p.mutex);
      p.texts.erase(statement);
    }
    return RealCalls::free_stmt(statement, option);
  }
};

std::atomic<OdbcLayer*> g_installed{nullptr};
thread_local OdbcLayer* t_installed = nullptr;

}  // namespace

OdbcLayer& driver_manager() {
  static DriverManager layer;
  return layer;
}

std::string prepared_text(SQLHSTMT statement) {
  PreparedTexts& p = prepared_texts();
  std::lock_guard lock(p.mutex);
  auto it = p.texts.find(statement);
  return it == p.texts.end() ? std::string() : it->second;
}

OdbcLayer& installed() {
  if (t_installed) return *t_installed;
  OdbcLayer* top = g_installed.load(std::memory_order_acquire);
  return top ? *top : driver_manager();
}

void install(OdbcLayer* top) { g_installed.store(top, std::memory_order_release); }

// The exchange saves the old layer and sets the new one in one step. Nested objects must end in
// reverse order, since each puts back the pointer it found.
ScopedLayer::ScopedLayer(OdbcLayer& top)
    : previous_(g_installed.exchange(&top, std::memory_order_acq_rel)) {}

ScopedLayer::~ScopedLayer() { install(previous_); }

ScopedThreadLayer::ScopedThreadLayer(OdbcLayer& top)
    : previous_(std::exchange(t_installed, &top)) {}

ScopedThreadLayer::~ScopedThreadLayer() { t_installed = previous_; }

}  // namespace stockloc::interposer
