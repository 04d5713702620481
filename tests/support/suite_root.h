// Test suite roots: a suite tree of a test's own (tests/CMakeLists.txt, stockloc_suite_root)
// where some programs are missing or replaced by spies, and loading an entry from it.
//
// A spy (tests/support/spy_program.cpp) hands each call to stockloc_spy_call of the test
// executable that loaded it, with its arguments in order (the handles last); a test that uses
// spies defines that function and answers through it (0 = the spy's program accepts).
#pragma once

#include <dlfcn.h>

#include <stdexcept>
#include <string>

extern "C" __attribute__((visibility("default"))) int stockloc_spy_call(const char* program,
                                                                        void** args);

namespace stockloc::testsupport {

// The entry `name` of the library at `relative` under `root` ("PGMS/STK/RSVCHECK.so"),
// loaded on its own (RTLD_LOCAL), so that it calls the programs of its own root.
template <class Fn>
Fn load_entry(const std::string& root, const std::string& relative, const char* name) {
  const std::string path = root + "/" + relative;
  void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library) throw std::runtime_error(dlerror());
  void* entry = dlsym(library, name);
  if (!entry) throw std::runtime_error(path + " has no entry " + name);
  return reinterpret_cast<Fn>(entry);
}

}  // namespace stockloc::testsupport
