/*
 * Looks up the host's two functions in the process's global scope and keeps them in a local
 * static; a missing one stays null, making found() false.
 */
#include "common/statement_cache.h"

#include <dlfcn.h>

namespace stockloc {

const StatementCacheApi& statement_cache_api() {
  static const StatementCacheApi api = [] {
    StatementCacheApi found;
    found.take = reinterpret_cast<stockloc_statement_cache_take_fn>(
        dlsym(RTLD_DEFAULT, kStatementCacheTakeName));
    found.give = reinterpret_cast<stockloc_statement_cache_give_fn>(
        dlsym(RTLD_DEFAULT, kStatementCacheGiveName));
    return found;
  }();
  return api;
}

}  // namespace stockloc
