// Entries of the fake suite root, loaded as a host would load them.
#pragma once

#include <dlfcn.h>

#include <stdexcept>
#include <string>

namespace stockloc::fake {

template <class Fn>
Fn root_entry(const std::string& relative_path, const char* name) {
  void* library = dlopen(("./" + relative_path).c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library) throw std::runtime_error(dlerror());
  void* entry = dlsym(library, name);
  if (!entry) throw std::runtime_error(dlerror());
  return reinterpret_cast<Fn>(entry);
}

}  // namespace stockloc::fake
