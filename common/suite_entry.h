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
#pragma once

#include <atomic>
#include <mutex>
#include <string>

#include "stockloc_suite.h"

namespace stockloc {

extern "C" typedef int (*ProgramTimer)(int (*call)(void*), void* closure);
inline constexpr const char* kProgramTimerName = "stockloc_time_program_call";

// The suite root of this component, with a trailing slash.
const std::string& suite_root();

class SuiteLibrary {
 public:
  // `timed`: one of the suite's own programs, which the host may time.
  constexpr SuiteLibrary(const char* relative_path, const char* entry_name, bool timed)
      : relative_path_(relative_path), entry_name_(entry_name), timed_(timed) {}

  // The entry's address, or null when it cannot be loaded. Every call of every entry comes
  // here: after the first, one atomic load.
  void* resolve() {
    if (!resolved_.load(std::memory_order_acquire)) load_once();
    return entry_;
  }
  // The host's timer of this entry's calls, or null; after resolve().
  ProgramTimer timer() const { return timer_; }

 private:
  void load_once();
  void load();

  const char* relative_path_;
  const char* entry_name_;
  bool timed_;
  std::once_flag once_;
  std::atomic<bool> resolved_{false};  // set, with release order, once entry_ is final
  void* entry_ = nullptr;
  ProgramTimer timer_ = nullptr;
};

template <class Fn>
class SuiteEntry {
 public:
  constexpr SuiteEntry(const char* relative_path, const char* entry_name, bool timed)
      : library_(relative_path, entry_name, timed) {}
  Fn get() { return reinterpret_cast<Fn>(library_.resolve()); }
  ProgramTimer timer() const { return library_.timer(); }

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
