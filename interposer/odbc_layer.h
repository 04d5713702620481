// The ODBC interposer: the functions of common/odbc_functions.h, exported by an executable
// that links this library (with ENABLE_EXPORTS: stockloc_interpose() in CMake), so that the
// components, which look them up in the process first, call these instead of the driver
// manager's. Each exported function hands the call to the installed layer.
//
// A layer is an OdbcLayer: one virtual member per function of the list. The bottom layer is
// the driver manager itself (driver_manager(): libodbc.so.2, opened on first use), or a fake
// driver of a test. LayerWrapper forwards every call to the layer below it; each need (count,
// time, record, fail) is a thin wrapper on top of it (interposer/call_counter.h,
// call_timer.h, statement_recorder.h, fault_injector.h), stacked in the order a caller
// chooses and installed with ScopedLayer:
//
//   interposer::CallCounter counter(interposer::driver_manager());
//   interposer::FaultInjector faults(counter);
//   faults.add({.function = OdbcFunction::fetch, .call = 3, .persistent = true});
//   interposer::ScopedLayer installed(faults);   // until the end of the scope
//
// With nothing installed every call goes straight to the driver manager. The layers belong
// to the caller and must outlive their installation; install and uninstall between calls,
// not while another thread is inside one. The executable's own calls of these functions
// (its db/ code, say) bind to the exported ones too and pass through whatever is installed;
// the other ODBC functions (SQLAllocHandle, SQLDriverConnect, SQLGetDiagRec, ...) do not.
#pragma once

#include <string>

#include "common/odbc_functions.h"

namespace stockloc::interposer {

class OdbcLayer {
 public:
  OdbcLayer() = default;
  OdbcLayer(const OdbcLayer&) = delete;
  OdbcLayer& operator=(const OdbcLayer&) = delete;
  virtual ~OdbcLayer() = default;

#define STOCKLOC_LAYER_MEMBER(name, member, result, params, args) virtual result member params = 0;
  STOCKLOC_ODBC_FUNCTIONS(STOCKLOC_LAYER_MEMBER)
#undef STOCKLOC_LAYER_MEMBER
};

// Forwards every call to `target` unchanged (LevelDB's EnvWrapper).
class LayerWrapper : public OdbcLayer {
 public:
  explicit LayerWrapper(OdbcLayer& target) : target_(target) {}
  OdbcLayer& target() const { return target_; }

#define STOCKLOC_LAYER_FORWARD(name, member, result, params, args) \
  result member params override { return target_.member args; }
  STOCKLOC_ODBC_FUNCTIONS(STOCKLOC_LAYER_FORWARD)
#undef STOCKLOC_LAYER_FORWARD

 private:
  OdbcLayer& target_;
};

// A wrapper that passes every call through Derived::around(function, forward), where
// forward() makes the call on the layer below and returns its result. Derived may still
// override single functions (calling around() itself where it wants the common part).
template <class Derived>
class EachCallWrapper : public LayerWrapper {
 public:
  using LayerWrapper::LayerWrapper;

#define STOCKLOC_LAYER_AROUND(name, member, result, params, args)                     \
  result member params override {                                                     \
    return static_cast<Derived&>(*this).around(OdbcFunction::member,                  \
                                               [&] { return target().member args; }); \
  }
  STOCKLOC_ODBC_FUNCTIONS(STOCKLOC_LAYER_AROUND)
#undef STOCKLOC_LAYER_AROUND
};

// The driver manager's own functions (libodbc.so.2, opened on first use with RTLD_LOCAL and
// searched by handle, so they are never the exported ones). A function it lacks answers
// SQL_ERROR, after one line on standard error.
OdbcLayer& driver_manager();

// The text that SQLPrepare gave `statement` through the driver manager layer, while the
// statement is allocated; empty for one it did not prepare.
std::string prepared_text(SQLHSTMT statement);

// The layer the exported functions call: this thread's (ScopedThreadLayer), else the one
// installed for the process, else the driver manager.
OdbcLayer& installed();

// Installs `top` for the life of this object, then puts back what was installed before.
class ScopedLayer {
 public:
  explicit ScopedLayer(OdbcLayer& top);
  ScopedLayer(const ScopedLayer&) = delete;
  ScopedLayer& operator=(const ScopedLayer&) = delete;
  ~ScopedLayer();

 private:
  OdbcLayer* previous_;
};

// Installs `top` for the calls of this thread only, for the life of this object, over
// whatever is installed for the process (which the layer may target: installed() before
// the construction): a host that records one call while other threads make theirs.
class ScopedThreadLayer {
 public:
  explicit ScopedThreadLayer(OdbcLayer& top);
  ScopedThreadLayer(const ScopedThreadLayer&) = delete;
  ScopedThreadLayer& operator=(const ScopedThreadLayer&) = delete;
  ~ScopedThreadLayer();

 private:
  OdbcLayer* previous_;
};

// Installs `top` until the next install; nullptr: the driver manager again.
void install(OdbcLayer* top);

}  // namespace stockloc::interposer
