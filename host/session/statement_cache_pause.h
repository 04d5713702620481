// A connection's statement cache (stockloc_statement_cache.h) set aside while the connection's
// session holds a table of its own in place of a shared one (a draft, draft_check.h): a
// statement prepared before the table was made may keep reading the table its name meant then
// (PostgreSQL keeps a prepared plan on the table it found), so the cache of a connection the
// host declared is ended, the entries run each statement afresh meanwhile, and a new cache is
// begun when the pause ends. On a connection without a cache nothing happens.
#pragma once

#include <sql.h>

namespace stockloc::host {

class StatementCachePause {
 public:
  explicit StatementCachePause(SQLHDBC dbc);
  ~StatementCachePause();
  StatementCachePause(const StatementCachePause&) = delete;
  StatementCachePause& operator=(const StatementCachePause&) = delete;

  // Whether the connection had a cache, which the pause ended.
  bool paused() const { return paused_; }

 private:
  SQLHDBC dbc_;
  bool paused_;
};

// A cache of the connection's own while a session's table stands in for a shared one: begun
// once the table is in place (each statement prepared meanwhile means that table) and ended,
// every statement dropped, before the table goes, so that the entries' calls in a loop over
// one draft (suggestions) prepare each text once. Made inside a StatementCachePause.
class DraftStatementCache {
 public:
  explicit DraftStatementCache(SQLHDBC dbc);
  ~DraftStatementCache();
  DraftStatementCache(const DraftStatementCache&) = delete;
  DraftStatementCache& operator=(const DraftStatementCache&) = delete;

 private:
  SQLHDBC dbc_;
};

}  // namespace stockloc::host
