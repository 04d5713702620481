/*
 * Prints one stderr line for an exception that run_entry has caught.
 */
#include "common/call_context.h"

#include <cstdio>

namespace stockloc {

void report_unexpected(const char* entry_name, const char* what) noexcept {
  std::fprintf(stderr, "stockloc: %s: %s\n", entry_name, what);
}

}  // namespace stockloc
