// The service's connections: a fixed number of ODBC connections, each used by one request at
// a time (the entries may run at once on separate connections, never two on one).
//
// Every connection is opened when the pool is made; one that cannot be opened then (the
// database is down) is opened when a request next needs it. A connection that was lost is
// opened anew: a call that failed because its connection is gone is made once more on a fresh
// connection (call_with_retry). What cannot be reached is DatabaseUnavailable, which the
// service answers with 503; the driver's message (with the connection string) goes to standard
// error only.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/serve/metrics.h"
#include "host/session/connection.h"
#include "host/session/reconnect.h"

namespace stockloc::host::serve {

// The database cannot be reached.
class DatabaseUnavailable : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// No connection came free before the request's time ran out.
class PoolExhausted : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class ConnectionPool {
 public:
  using Clock = std::chrono::steady_clock;

  ConnectionPool(ConnectionOptions options, std::size_t size, Metrics& metrics);
  ~ConnectionPool();
  ConnectionPool(const ConnectionPool&) = delete;
  ConnectionPool& operator=(const ConnectionPool&) = delete;

  // One connection, for one request.
  class Lease {
   public:
    Lease(Lease&& other) noexcept : pool_(other.pool_), slot_(other.slot_) {
      other.pool_ = nullptr;
    }
    Lease& operator=(Lease&&) = delete;
    ~Lease();

    // The slot's connection, opened when it is not; DatabaseUnavailable when that fails.
    Connection& connection();
    // Whether the connection is still there (Connection::lost).
    bool alive();
    // Drops the connection and opens a fresh one; DatabaseUnavailable when that fails.
    Connection& reconnect();
    // The connection out of its slot (opened first when it is not), for a batch's job, and
    // back in it; nothing given back leaves the slot to be opened when next needed.
    std::unique_ptr<Connection> take();
    void give_back(std::unique_ptr<Connection> connection);

   private:
    friend class ConnectionPool;
    Lease(ConnectionPool& pool, std::size_t slot) : pool_(&pool), slot_(slot) {}
    ConnectionPool* pool_;
    std::size_t slot_;
  };

  // A free connection, waiting for one until `deadline` (in the order the requests came);
  // PoolExhausted when none came free.
  Lease acquire(Clock::time_point deadline);
  // A connection that is free now and waited for by no request, or nothing.
  std::optional<Lease> try_acquire();

  // Makes `call(connection)` on a leased connection. When the answer says a read failed
  // (`failed(answer)`) and the connection is gone, the call is made once more on a fresh
  // connection; DatabaseUnavailable when the database cannot be reached then.
  template <class Call, class Failed>
  auto call_with_retry(Lease& lease, Call call, Failed failed) {
    auto retried = reconnector_.call(&lease.connection(), call, failed,
                                     [&](auto) -> Connection* { return &lease.reconnect(); });
    if (!retried.answer) throw DatabaseUnavailable("the connection was lost again");
    return std::move(*retried.answer);
  }

  Metrics::PoolFigures figures() const;
  std::size_t size() const { return slots_.size(); }

  // Waits for every lease to come back, then closes every connection.
  void close();

 private:
  // The connection string as given: a slot's first connection.
  std::unique_ptr<Connection> open() const;
  // A new connection, to the next of several hosts first (reconnect.h).
  std::unique_ptr<Connection> open_again();
  void release(std::size_t slot);

  ConnectionOptions options_;
  Metrics& metrics_;
  mutable std::mutex mutex_;
  std::condition_variable idle_;  // a connection was returned and nobody waits for it
  std::vector<std::unique_ptr<Connection>> slots_;
  std::vector<bool> leased_;
  struct Waiter {
    std::condition_variable handed;
    std::optional<std::size_t> slot;  // the connection handed to it
  };
  std::deque<Waiter*> waiting_;  // the requests waiting for a connection, oldest first
  Reconnector reconnector_;      // once, without a pause: a request is waiting
};

}  // namespace stockloc::host::serve
