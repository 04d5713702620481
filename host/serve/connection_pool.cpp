#include "host/serve/connection_pool.h"

#include <algorithm>
#include <iostream>

#include "host/calls/failure.h"

namespace stockloc::host::serve {

ConnectionPool::ConnectionPool(ConnectionOptions options, std::size_t size, Metrics& metrics)
    : options_(options),
      metrics_(metrics),
      slots_(size),
      leased_(size, false),
      reconnector_(std::move(options), {}) {
  for (auto& slot : slots_) {
    try {
      slot = open();
    } catch (const DatabaseUnavailable&) {
      // Opened when a request needs it.
    }
  }
}

ConnectionPool::~ConnectionPool() { close(); }

namespace {

// The message names the database: for the operator's log, never for a client.
[[noreturn]] void unavailable(const std::string& error) {
  std::cerr << "stockloc serve: " << error << "\n";
  throw DatabaseUnavailable("the database cannot be reached");
}

}  // namespace

std::unique_ptr<Connection> ConnectionPool::open() const {
  try {
    return std::make_unique<Connection>(options_);
  } catch (const Failure& failure) {
    unavailable(failure.what());
  }
}

std::unique_ptr<Connection> ConnectionPool::open_again() {
  Reopened reopened = reconnector_.open();
  if (!reopened.connection) unavailable(reopened.error);
  return std::move(reopened.connection);
}

ConnectionPool::Lease ConnectionPool::acquire(Clock::time_point deadline) {
  std::unique_lock lock(mutex_);
  if (waiting_.empty())
    for (std::size_t i = 0; i < leased_.size(); ++i)
      if (!leased_[i]) {
        leased_[i] = true;
        return Lease(*this, i);
      }
  // First come, first served: a returned connection goes to the request that waited longest.
  Waiter waiter;
  waiting_.push_back(&waiter);
  if (!waiter.handed.wait_until(lock, deadline, [&] { return waiter.slot.has_value(); })) {
    waiting_.erase(std::find(waiting_.begin(), waiting_.end(), &waiter));
    throw PoolExhausted("no connection came free in time");
  }
  return Lease(*this, *waiter.slot);
}

std::optional<ConnectionPool::Lease> ConnectionPool::try_acquire() {
  std::lock_guard lock(mutex_);
  if (waiting_.empty())
    for (std::size_t i = 0; i < leased_.size(); ++i)
      if (!leased_[i]) {
        leased_[i] = true;
        return Lease(*this, i);
      }
  return std::nullopt;
}

void ConnectionPool::release(std::size_t slot) {
  std::lock_guard lock(mutex_);
  if (!waiting_.empty()) {
    Waiter* next = waiting_.front();
    waiting_.pop_front();
    next->slot = slot;  // stays leased, now to the next request
    next->handed.notify_one();
    return;
  }
  leased_[slot] = false;
  idle_.notify_all();
}

Metrics::PoolFigures ConnectionPool::figures() const {
  std::lock_guard lock(mutex_);
  Metrics::PoolFigures figures;
  figures.size = slots_.size();
  for (std::size_t i = 0; i < slots_.size(); ++i) {
    if (leased_[i]) ++figures.in_use;
    if (slots_[i]) ++figures.open;
  }
  return figures;
}

void ConnectionPool::close() {
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [&] {
    for (bool leased : leased_)
      if (leased) return false;
    return true;
  });
  for (auto& slot : slots_) slot.reset();
}

ConnectionPool::Lease::~Lease() {
  if (pool_) pool_->release(slot_);
}

// A leased slot is touched by its lease's thread only; the mutex guards the lease flags, and
// figures() reads whether a slot is open while another thread may set it: the pointer is
// written under the mutex for that.
Connection& ConnectionPool::Lease::connection() {
  std::unique_ptr<Connection>* slot;
  {
    std::lock_guard lock(pool_->mutex_);
    slot = &pool_->slots_[slot_];
    if (*slot) return **slot;
  }
  std::unique_ptr<Connection> fresh = pool_->open_again();
  std::lock_guard lock(pool_->mutex_);
  *slot = std::move(fresh);
  return **slot;
}

bool ConnectionPool::Lease::alive() {
  std::unique_ptr<Connection>* slot;
  {
    std::lock_guard lock(pool_->mutex_);
    slot = &pool_->slots_[slot_];
    if (!*slot) return false;
  }
  return !(*slot)->lost();
}

Connection& ConnectionPool::Lease::reconnect() {
  std::unique_ptr<Connection> lost;
  {
    std::lock_guard lock(pool_->mutex_);
    lost = std::move(pool_->slots_[slot_]);
  }
  lost.reset();  // disconnects, outside the lock
  pool_->metrics_.reconnect();
  return connection();
}

std::unique_ptr<Connection> ConnectionPool::Lease::take() {
  connection();
  std::lock_guard lock(pool_->mutex_);
  return std::move(pool_->slots_[slot_]);
}

void ConnectionPool::Lease::give_back(std::unique_ptr<Connection> connection) {
  std::lock_guard lock(pool_->mutex_);
  pool_->slots_[slot_] = std::move(connection);
}

}  // namespace stockloc::host::serve
