// The cache of resolved entries of the suite's programs.
//
// A program is named by its path under the suite root ("PGMS/STK/STKAVAIL.so") and its
// entry ("STKAVAIL"). The suite root is the folder that holds the PGMS folder in which
// this component itself lies, or the current directory when it lies in no PGMS folder.
// Each entry is loaded on first use, once per process and component, safely when several
// threads make the first call at once, and kept for the rest of the process. A library or
// entry that cannot be loaded is reported once on standard error (path and the loader's
// message) and stays unresolved.
//
// The suite's own programs (NUMPARSE, SQLNOTE, AUXPROGA/B/C, not our components) may be
// timed by the host: when the process exports kProgramTimerName (the benchmark does, to keep
// their time out of ours), each of their calls runs through that function, which makes the
// call by call(closure) and returns its result. It is looked up once per entry, on loading.
//
// The calls an entry makes to the programs it consults (STKAVAIL, LOCOCCUP, AUXPROGA,
// AUXPROGB, AUXPROGC) may be observed by the host: when the process exports
// kProgramObserverName (the stockloc host does, for --explain), each of them runs through
// that function, given the program's entry name and the call's arguments in order (the
// fields, then the addresses of the two handles); it makes the call by call(closure) and
// returns its result. It is looked up once per entry, on loading. For a host that exports
// neither function a call makes the same calls with the same fields, after one more load of
// a flag set on loading.
#pragma once

#include <atomic>
#include <mutex>
#include <string>

#include "stockloc_suite.h"

namespace stockloc {

extern "C" typedef int (*ProgramTimer)(int (*call)(void*), void* closure);
inline constexpr const char* kProgramTimerName = "stockloc_time_program_call";
extern "C" typedef int (*ProgramObserver)(const char* program, void* const* arguments, int count,
                                          int (*call)(void*), void* closure);
inline constexpr const char* kProgramObserverName = "stockloc_observe_program_call";

// The suite root of this component, with a trailing slash.
const std::string& suite_root();

class SuiteLibrary {
 public:
  // `timed`: one of the suite's own programs, which the host may time; `observed`: a
  // program an entry consults, whose calls the host may observe.
  constexpr SuiteLibrary(const char* relative_path, const char* entry_name, bool timed,
                         bool observed)
      : relative_path_(relative_path),
        entry_name_(entry_name),
        timed_(timed),
        observed_(observed) {}

  // The entry's address, or null when it cannot be loaded. Every call of every entry comes
  // here: after the first, one atomic load.
  void* resolve() {
    if (!resolved_.load(std::memory_order_acquire)) load_once();
    return entry_;
  }
  // After resolve(): whether the host times or observes this entry's calls, its timer and
  // its observer (or null), and the entry's name.
  bool hooked() const { return hooked_; }
  ProgramTimer timer() const { return timer_; }
  ProgramObserver observer() const { return observer_; }
  const char* name() const { return entry_name_; }

 private:
  void load_once();
  void load();

  const char* relative_path_;
  const char* entry_name_;
  bool timed_;
  bool observed_;
  std::once_flag once_;
  std::atomic<bool> resolved_{false};  // set, with release order, once entry_ is final
  void* entry_ = nullptr;
  ProgramTimer timer_ = nullptr;
  ProgramObserver observer_ = nullptr;
  bool hooked_ = false;  // timer_ or observer_
};

template <class Fn>
class SuiteEntry {
 public:
  constexpr SuiteEntry(const char* relative_path, const char* entry_name, bool timed, bool observed)
      : library_(relative_path, entry_name, timed, observed) {}
  Fn get() { return reinterpret_cast<Fn>(library_.resolve()); }
  bool hooked() const { return library_.hooked(); }
  ProgramTimer timer() const { return library_.timer(); }
  ProgramObserver observer() const { return library_.observer(); }
  const char* name() const { return library_.name(); }

 private:
  SuiteLibrary library_;
};

// The programs of the suite; each component holds its own slots.
SuiteEntry<stockloc_sqlnote_fn>& sqlnote_entry();
SuiteEntry<stockloc_numparse_fn>& numparse_entry();
SuiteEntry<stockloc_stkavail_fn>& stkavail_entry();
SuiteEntry<stockloc_lococcup_fn>& lococcup_entry();
SuiteEntry<stockloc_auxproga_fn>& auxproga_entry();
SuiteEntry<stockloc_auxprogb_fn>& auxprogb_entry();
SuiteEntry<stockloc_auxprogc_fn>& auxprogc_entry();

}  // namespace stockloc
