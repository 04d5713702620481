// The statement cache a host may declare for its connections (include/stockloc_statement_cache.h),
// as the statement protocol sees it.
//
// The host's functions are looked up by name in the process's global scope, once per
// component and process, on the first statement; a process that exports none of them (a host
// that does not link the cache) runs every statement afresh. Separate from the lookups of the
// suite's programs (suite_entry.h): nothing here is loaded, only found.
#pragma once

#include "stockloc_statement_cache.h"

namespace stockloc {

struct StatementCacheApi {
  stockloc_statement_cache_take_fn take = nullptr;
  stockloc_statement_cache_give_fn give = nullptr;
  // Both found: the protocol may ask for a connection's cache.
  bool found() const { return take && give; }
};

inline constexpr const char* kStatementCacheTakeName = "stockloc_statement_cache_take";
inline constexpr const char* kStatementCacheGiveName = "stockloc_statement_cache_give";

const StatementCacheApi& statement_cache_api();

}  // namespace stockloc
