/*
 * Checks a list of orders on several connections at once and reports the results in list order.
 * One thread reads and numbers the items into a queue, workers that each own a connection take
 * them from there, and the thread that called run_batch hands the finished ones to the table by
 * number. They share one mutex and one condition variable. A stop does not break this flow: the
 * remaining items still pass through it, and the valid ones end up listed as unchecked.
 */
#include "host/batch.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "host/failure.h"
#include "host/order_check.h"
#include "host/reconnect.h"
#include "stockloc.h"

namespace stockloc::host {

namespace {

// What a worker made of an item.
struct BatchResult {
  std::optional<CallReport> report;  // the check's report; nothing when not checked
  bool invalid = false;
};

class Batch {
 public:
  Batch(Session& session, const BatchSettings& settings)
      : session_(session),
        settings_(settings),
        reconnector_(session.options().connection,
                     {.tries = settings.reconnect_tries,
                      .first_pause = std::chrono::milliseconds(250),
                      .longest_pause = std::chrono::milliseconds(4000)}) {}

  BatchOutcome run(const std::function<std::optional<BatchItem>()>& next, OrderTable& table);

 private:
  void read(const std::function<std::optional<BatchItem>()>& next);
  void work(std::unique_ptr<Connection> connection);
  // The order checked on `connection`, reconnecting when the connection is lost; nothing
  // when it cannot reconnect.
  std::optional<CallReport> check(std::unique_ptr<Connection>& connection, const BatchItem& item);
  std::unique_ptr<Connection> reconnect();
  void stop(const std::string& reason);

  Session& session_;
  BatchSettings settings_;
  Reconnector reconnector_;

  // Guards the members from queue_ to reason_. The reader, the workers and run() wait on changed_
  // for different conditions, hence notify_all throughout.
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::pair<std::size_t, BatchItem>> queue_;  // read, not yet taken
  std::map<std::size_t, std::pair<BatchItem, BatchResult>> done_;
  std::size_t read_ = 0;
  // The number of the next item due in the table. With 0 and 2 finished, 2 stays in done_ until 1
  // arrives.
  std::size_t printed_ = 0;
  bool input_ended_ = false;
  bool stopped_ = false;
  std::string reason_;
};

void Batch::read(const std::function<std::optional<BatchItem>()>& next) {
  // With 3 jobs the limit is 12: item 12 is queued only once run() has taken item 0, so one slow
  // order cannot let done_ grow without bound.
  const std::size_t limit = 4 * settings_.jobs;  // read ahead only as far as the workers need
  for (;;) {
    std::optional<BatchItem> item;
    try {
      item = next();
    } catch (const std::exception& e) {
      // A failure ends the list here, and items still queued go unchecked. stop() locks mutex_
      // itself, so it must run before the lock below.
      stop(std::string("reading the list: ") + e.what());
      item.reset();
    }
    std::unique_lock lock(mutex_);
    if (!item) {
      input_ended_ = true;
      changed_.notify_all();
      return;
    }
    // After a stop the rest of the list is still read, to be listed as not checked.
    changed_.wait(lock, [&] { return read_ - printed_ < limit || stopped_; });
    queue_.emplace_back(read_++, std::move(*item));
    changed_.notify_all();
  }
}

void Batch::stop(const std::string& reason) {
  std::lock_guard lock(mutex_);
  // Several workers may lose the database at once; the first reason is the one reported.
  if (!stopped_) reason_ = reason;
  stopped_ = true;
  changed_.notify_all();
}

std::unique_ptr<Connection> Batch::reconnect() {
  Reopened reopened = reconnector_.open([&](std::chrono::milliseconds pause) {
    std::unique_lock lock(mutex_);
    // A stop cuts the pause short and gives false; a pause that runs its full time gives true.
    return !changed_.wait_for(lock, pause, [&] { return stopped_; });
  });
  if (!reopened.connection && !reopened.abandoned)
    stop("the database cannot be reached again after " + std::to_string(settings_.reconnect_tries) +
         " attempts to reconnect: " + reopened.error);
  return std::move(reopened.connection);
}

std::optional<CallReport> Batch::check(std::unique_ptr<Connection>& connection,
                                       const BatchItem& item) {
  // The server went away under the check: its "09999" says nothing about the order.
  Reconnected<CallReport> checked = reconnector_.call(
      connection.get(), [&](Connection& on) { return check_order(session_, on, *item.record); },
      read_failed,
      [&] {
        // The lost connection is destroyed before another is opened. When the attempts run out it
        // stays null, but stopped_ is set by then, so work() passes no later item to check().
        connection.reset();
        connection = reconnect();
        return connection.get();
      });
  if (checked.lost_each_time)
    stop("the connection was lost again each time order " + item.text + " was checked");
  return std::move(checked.answer);
}

void Batch::work(std::unique_ptr<Connection> connection) {
  for (;;) {
    std::pair<std::size_t, BatchItem> taken;
    bool skip = false;
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [&] { return !queue_.empty() || input_ended_; });
      // The input has ended too, or the wait would go on; queued items are drained first.
      if (queue_.empty()) return;
      taken = std::move(queue_.front());
      queue_.pop_front();
      skip = stopped_;
      changed_.notify_all();
    }
    // Left with neither member set, it means unchecked. An item without a record counts as invalid
    // even after a stop.
    BatchResult result;
    if (!taken.second.record)
      result.invalid = true;
    else if (!skip)
      result.report = check(connection, taken.second);
    std::lock_guard lock(mutex_);
    done_.emplace(taken.first, std::make_pair(std::move(taken.second), std::move(result)));
    changed_.notify_all();
  }
}

BatchOutcome Batch::run(const std::function<std::optional<BatchItem>()>& next, OrderTable& table) {
  // Every connection first: one that cannot be made ends the command before any result.
  std::vector<std::unique_ptr<Connection>> connections;
  connections.push_back(session_.connect());
  for (std::size_t i = 1; i < settings_.jobs; ++i) connections.push_back(session_.connect());

  std::vector<std::thread> threads;
  threads.emplace_back([&] { read(next); });
  for (auto& connection : connections)
    threads.emplace_back([this, c = std::move(connection)]() mutable { work(std::move(c)); });

  BatchOutcome outcome;
  for (;;) {
    std::pair<BatchItem, BatchResult> entry;
    {
      std::unique_lock lock(mutex_);
      changed_.wait(
          lock, [&] { return done_.contains(printed_) || (input_ended_ && printed_ == read_); });
      if (!done_.contains(printed_)) break;
      entry = std::move(done_.at(printed_));
      // Advancing printed_ may let the waiting reader queue another item.
      done_.erase(printed_++);
      changed_.notify_all();
    }
    const BatchItem& item = entry.first;
    if (entry.second.invalid)
      table.add_invalid(item.line, item.text, item.error);
    else if (entry.second.report)
      table.add(*entry.second.report, item.note, item.expected);
    else
      outcome.unchecked.push_back(std::string(item.record->value("order_number")));
  }
  for (std::thread& thread : threads) thread.join();
  // No lock is needed once the threads are joined.
  outcome.reason = reason_;
  return outcome;
}

}  // namespace

BatchOutcome run_batch(Session& session, const BatchSettings& settings,
                       const std::function<std::optional<BatchItem>()>& next, OrderTable& table) {
  Batch batch(session, settings);
  return batch.run(next, table);
}

std::size_t default_jobs(const Connection& connection) {
  // hardware_concurrency() may return 0, hence the floor of 1. With 8 threads, 3 free connections
  // give 3 jobs and 0 free still give 1.
  std::size_t jobs = std::max(1u, std::thread::hardware_concurrency());
  if (const auto free = connection.free_connections())
    jobs = std::min(jobs, std::max<std::size_t>(1, *free));
  return jobs;
}

}  // namespace stockloc::host
