/*
 * Finds the folder that holds PGMS and loads program libraries from it. locate settles the root,
 * from the option or from the executable's own place, and load resolves libraries under that root.
 * The requested entry is resolved last, so its address is returned once the programs it calls have
 * loaded too.
 */
#include "host/calls/suite.h"

#include <dlfcn.h>

#include <system_error>
#include <vector>

#include "host/calls/failure.h"

#ifndef STOCKLOC_INSTALLED_SUITE_ROOT
// Joined to the executable's folder: /opt/bin gives /opt/lib/stockloc. An absolute value replaces
// that folder, as path's / operator does.
#define STOCKLOC_INSTALLED_SUITE_ROOT "../lib/stockloc"
#endif

namespace stockloc::host {

namespace fs = std::filesystem;

namespace {

bool holds_suite(const fs::path& dir) {
  std::error_code ec;
  return fs::is_directory(dir / "PGMS", ec);
}

fs::path executable_folder() {
  std::error_code ec;
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::path() : self.parent_path();
}

constexpr SuiteProgram kCommonPrograms[] = {
    {"PGMS/SQLNOTE.so", "SQLNOTE"},
    {"PGMS/NUMPARSE.so", "NUMPARSE"},
};
constexpr SuiteProgram kRsvcheckCallees[] = {
    kStkavail, kLococcup, kAuxproga, kAuxprogb, kAuxprogc,
};

}  // namespace

Suite Suite::locate(const std::optional<std::string>& suite_root_option) {
  if (suite_root_option) {
    // Made absolute so that a later change of working directory does not move the root. A given
    // root without PGMS ends here, with no fallback to the folders below.
    const fs::path root = fs::absolute(*suite_root_option);
    if (!holds_suite(root))
      unreachable("--suite-root " + *suite_root_option + ": no PGMS folder in " + root.string());
    return Suite(root);
  }
  const fs::path folder = executable_folder();
  std::vector<fs::path> tried;
  for (const fs::path& candidate :
       {folder, (folder / STOCKLOC_INSTALLED_SUITE_ROOT).lexically_normal()}) {
    if (holds_suite(candidate)) return Suite(candidate);
    tried.push_back(candidate);
  }
  std::string message = "no suite tree found (a PGMS folder in";
  for (const fs::path& dir : tried) message += " " + dir.string();
  unreachable(message + "); name one with --suite-root");
}

void* Suite::resolve(const SuiteProgram& program) const {
  const std::string path = (root_ / program.relative_path).string();
  // Kept loaded for the process, as the entries keep the programs they call.
  void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library) unreachable("cannot load " + path + ": " + dlerror());
  // dlsym needs a terminated string, which a string_view does not promise, hence the copy.
  void* entry = dlsym(library, std::string(program.entry).c_str());
  if (!entry)
    unreachable("no entry " + std::string(program.entry) + " in " + path + ": " + dlerror());
  return entry;
}

void* Suite::load(const SuiteProgram& program) const {
  // The addresses are dropped: these calls are made to load each library and to fail on a missing
  // one.
  for (const SuiteProgram& common : kCommonPrograms) resolve(common);
  if (program.entry == kRsvcheck.entry)
    for (const SuiteProgram& callee : kRsvcheckCallees) resolve(callee);
  return resolve(program);
}

}  // namespace stockloc::host
