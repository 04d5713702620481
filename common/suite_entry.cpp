/*
 * Gives each suite program one static slot and fills it when first resolved. SuiteEntry::get()
 * reaches load_once(), which runs load() to open the library under the shared suite root and store
 * the entry with the host's hooks. The hook accessors do no loading themselves, so they mean
 * something only after get() has run.
 */
#include "common/suite_entry.h"

#include <dlfcn.h>

#include <cstdio>
#include <filesystem>

namespace stockloc {

namespace {

// Climbs from this component's own file to the nearest PGMS folder and returns its parent:
// /opt/app/PGMS/STK/X.so gives "/opt/app/". The address of this very function tells dladdr which
// library to report.
std::string find_suite_root() {
  namespace fs = std::filesystem;
  Dl_info info{};
  std::error_code ec;
  if (dladdr(reinterpret_cast<void*>(&find_suite_root), &info) && info.dli_fname) {
    fs::path self = fs::absolute(info.dli_fname, ec);
    for (fs::path dir = self.parent_path(); !dir.empty() && dir != dir.root_path();
         dir = dir.parent_path()) {
      if (dir.filename() == "PGMS") return dir.parent_path().string() + "/";
    }
  }
  fs::path cwd = fs::current_path(ec);
  return ec ? std::string("./") : cwd.string() + "/";
}

}  // namespace

const std::string& suite_root() {
  static const std::string root = find_suite_root();
  return root;
}

void SuiteLibrary::load_once() {
  std::call_once(once_, [this] {
    load();
    // Set even when load() failed, so a missing library is not tried again and entry_ stays null.
    // The release store pairs with the acquire load in resolve(), which makes the plain fields
    // written by load() visible to other threads.
    resolved_.store(true, std::memory_order_release);
  });
}

void SuiteLibrary::load() {
  const std::string path = suite_root() + relative_path_;
  // The handle is never closed, because entry_ points into the library for the rest of the
  // process.
  void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    std::fprintf(stderr, "stockloc: cannot load %s: %s\n", path.c_str(), dlerror());
    return;
  }
  entry_ = dlsym(library, entry_name_);
  if (!entry_) {
    std::fprintf(stderr, "stockloc: no entry %s in %s: %s\n", entry_name_, path.c_str(), dlerror());
  }
  if (timed_) timer_ = reinterpret_cast<ProgramTimer>(dlsym(RTLD_DEFAULT, kProgramTimerName));
  if (observed_)
    observer_ = reinterpret_cast<ProgramObserver>(dlsym(RTLD_DEFAULT, kProgramObserverName));
  hooked_ = timer_ != nullptr || observer_ != nullptr;
}

#define STOCKLOC_SUITE_ENTRY(fn_name, type, path, entry, timed, observed) \
  SuiteEntry<type>& fn_name() {                                           \
    static SuiteEntry<type> slot(path, entry, timed, observed);           \
    return slot;                                                          \
  }

// The suite's own programs are timed, the components not; the programs an entry consults
// are observed, the helpers of every statement (SQLNOTE, NUMPARSE) not.
constexpr bool kSuiteProgram = true, kComponent = false;
constexpr bool kConsulted = true, kHelper = false;
STOCKLOC_SUITE_ENTRY(sqlnote_entry, stockloc_sqlnote_fn, "PGMS/SQLNOTE.so", "SQLNOTE",
                     kSuiteProgram, kHelper)
STOCKLOC_SUITE_ENTRY(numparse_entry, stockloc_numparse_fn, "PGMS/NUMPARSE.so", "NUMPARSE",
                     kSuiteProgram, kHelper)
STOCKLOC_SUITE_ENTRY(stkavail_entry, stockloc_stkavail_fn, "PGMS/STK/STKAVAIL.so", "STKAVAIL",
                     kComponent, kConsulted)
STOCKLOC_SUITE_ENTRY(lococcup_entry, stockloc_lococcup_fn, "PGMS/STK/LOCOCCUP.so", "LOCOCCUP",
                     kComponent, kConsulted)
STOCKLOC_SUITE_ENTRY(auxproga_entry, stockloc_auxproga_fn, "PGMS/STK/AUXPROGA.so", "AUXPROGA",
                     kSuiteProgram, kConsulted)
STOCKLOC_SUITE_ENTRY(auxprogb_entry, stockloc_auxprogb_fn, "PGMS/STK/AUXPROGB.so", "AUXPROGB",
                     kSuiteProgram, kConsulted)
STOCKLOC_SUITE_ENTRY(auxprogc_entry, stockloc_auxprogc_fn, "PGMS/STK/AUXPROGC.so", "AUXPROGC",
                     kSuiteProgram, kConsulted)

#undef STOCKLOC_SUITE_ENTRY

}  // namespace stockloc
