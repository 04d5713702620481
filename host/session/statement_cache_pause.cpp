#include "host/session/statement_cache_pause.h"

#include "stockloc_statement_cache.h"

namespace stockloc::host {

// 0: the cache had begun and is ended now (1: it had not; 2: a statement could not be dropped,
// and the cache is ended all the same).
StatementCachePause::StatementCachePause(SQLHDBC dbc)
    : dbc_(dbc), paused_(stockloc_statement_cache_end(dbc) != 1) {}

StatementCachePause::~StatementCachePause() {
  if (paused_) stockloc_statement_cache_begin(dbc_);
}

DraftStatementCache::DraftStatementCache(SQLHDBC dbc) : dbc_(dbc) {
  stockloc_statement_cache_begin(dbc);
}

DraftStatementCache::~DraftStatementCache() { stockloc_statement_cache_end(dbc_); }

}  // namespace stockloc::host
