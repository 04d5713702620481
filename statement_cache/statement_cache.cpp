// The statement caches of the host's declared connections (include/stockloc_statement_cache.h).
//
// One registry for the process: each declared connection has its free statements by text.
// A use takes a statement out and gives it back after it, so a statement is never handed
// out twice at once, and an outer statement's text being in use means no free one for an
// inner use of the same text. The registry's lock is shared by the uses (taken exclusively
// only to begin and end a cache); each cache has its own lock, uncontended when a connection
// is used by one thread at a time.
#include "stockloc_statement_cache.h"

#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <new>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <dlfcn.h>

namespace {

// SQLFreeStmt of the process (the driver manager, or what the executable puts in its place),
// as the entries find it.
using FreeStmt = SQLRETURN (*)(SQLHSTMT, SQLUSMALLINT);
FreeStmt free_stmt_function() {
  static const auto f = reinterpret_cast<FreeStmt>(dlsym(RTLD_DEFAULT, "SQLFreeStmt"));
  return f;
}

struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const noexcept {
    return std::hash<std::string_view>{}(text);
  }
};

struct Cache {
  std::mutex mutex;
  std::unordered_map<std::string, std::vector<SQLHSTMT>, TextHash, std::equal_to<>> free;
};

struct Registry {
  std::shared_mutex mutex;
  std::unordered_map<SQLHDBC, std::unique_ptr<Cache>> caches;
  std::atomic<std::size_t> count{0};  // declared connections: none means no lock at all
};

Registry& registry() {
  static Registry r;
  return r;
}

// The connection's cache, under the registry's shared lock held by the caller.
Cache* cache_of(Registry& r, SQLHDBC connection) {
  auto it = r.caches.find(connection);
  return it == r.caches.end() ? nullptr : it->second.get();
}

}  // namespace

#define STOCKLOC_CACHE_EXPORT extern "C" __attribute__((visibility("default")))

STOCKLOC_CACHE_EXPORT int stockloc_statement_cache_begin(SQLHDBC connection) {
  Registry& r = registry();
  try {
    std::unique_lock lock(r.mutex);
    auto [it, added] = r.caches.try_emplace(connection);
    if (!added) return 1;
    it->second = std::make_unique<Cache>();
    r.count.fetch_add(1, std::memory_order_release);
    return 0;
  } catch (const std::bad_alloc&) {
    r.caches.erase(connection);
    return 2;
  }
}

STOCKLOC_CACHE_EXPORT int stockloc_statement_cache_end(SQLHDBC connection) {
  Registry& r = registry();
  std::unique_ptr<Cache> ended;
  {
    std::unique_lock lock(r.mutex);
    auto it = r.caches.find(connection);
    if (it == r.caches.end()) return 1;
    ended = std::move(it->second);
    r.caches.erase(it);
    r.count.fetch_sub(1, std::memory_order_release);
  }
  const FreeStmt free_stmt = free_stmt_function();
  int result = 0;
  for (auto& [text, statements] : ended->free)
    for (SQLHSTMT statement : statements)
      if (!free_stmt || free_stmt(statement, SQL_DROP) != SQL_SUCCESS) result = 2;
  return result;
}

STOCKLOC_CACHE_EXPORT int stockloc_statement_cache_take(SQLHDBC connection, const char* text,
                                                        SQLHSTMT* statement) {
  *statement = SQL_NULL_HSTMT;
  Registry& r = registry();
  if (r.count.load(std::memory_order_acquire) == 0) return -1;
  std::shared_lock lock(r.mutex);
  Cache* cache = cache_of(r, connection);
  if (!cache) return -1;
  std::lock_guard cache_lock(cache->mutex);
  auto it = cache->free.find(std::string_view(text));
  if (it == cache->free.end() || it->second.empty()) return 1;
  *statement = it->second.back();
  it->second.pop_back();
  return 0;
}

STOCKLOC_CACHE_EXPORT int stockloc_statement_cache_give(SQLHDBC connection, const char* text,
                                                        SQLHSTMT statement) {
  Registry& r = registry();
  if (r.count.load(std::memory_order_acquire) == 0) return 1;
  try {
    std::shared_lock lock(r.mutex);
    Cache* cache = cache_of(r, connection);
    if (!cache) return 1;
    std::lock_guard cache_lock(cache->mutex);
    auto it = cache->free.find(std::string_view(text));
    if (it == cache->free.end()) it = cache->free.emplace(text, std::vector<SQLHSTMT>{}).first;
    it->second.push_back(statement);
    return 0;
  } catch (const std::bad_alloc&) {
    return 2;
  }
}
