#include "host/orders/batch.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "host/calls/failure.h"
#include "host/orders/order_check.h"
#include "host/session/reconnect.h"
#include "stockloc.h"

namespace stockloc::host {

namespace {

using Clock = ReconnectClock;

// What a worker made of an item.
struct BatchResult {
  std::optional<CallReport> report;  // the check's report; nothing when not checked
  bool invalid = false;
};

// A worker as the batch sees it: the item it checks and since when its call runs.
struct Job {
  std::size_t index = 0;
  const BatchItem* item = nullptr;           // the worker's item while it has one
  std::optional<Clock::time_point> calling;  // while a call on its connection runs
  bool abandoned = false;  // its call ran past the bound: its item went to another worker
};

// Shared with its threads (std::shared_ptr): a worker given up on may still be waiting in a
// call that never returns when the batch ends, and is left behind holding it.
class Batch : public std::enable_shared_from_this<Batch> {
 public:
  Batch(Session& session, const BatchSettings& settings)
      : session_(session),
        settings_(settings),
        reconnector_(session.options().connection,
                     {.budget = settings.reconnect_for,
                      .first_pause = std::chrono::milliseconds(250),
                      .longest_pause = std::chrono::milliseconds(4000)}) {}

  BatchOutcome run(std::vector<std::unique_ptr<Connection>>& connections,
                   const std::function<std::optional<BatchItem>()>& next, const BatchSink& sink);

 private:
  void read(const std::function<std::optional<BatchItem>()>& next);
  // A worker with a job of its own in workers_ (only the thread of run() calls it).
  void start_worker(std::unique_ptr<Connection> connection);
  void work(std::unique_ptr<Connection> connection, Job& job);
  // The order checked on `connection`, reconnecting when the connection is lost; nothing
  // when it cannot reconnect or when the worker was given up on.
  std::optional<CallReport> check(std::unique_ptr<Connection>& connection, Job& job);
  std::unique_ptr<Connection> reconnect(std::optional<Clock::time_point> lost_since);
  void stop(const std::string& reason);
  // Gives up on every call that has run past settings_.call_limit: its item goes back to the
  // front of the queue, once more for each time, and a worker on a new connection takes the
  // place of the one left waiting. Called with mutex_ held.
  void abandon_stalled_calls();

  Session& session_;
  BatchSettings settings_;
  Reconnector reconnector_;

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::pair<std::size_t, BatchItem>> queue_;  // read, not yet taken
  std::map<std::size_t, std::pair<BatchItem, BatchResult>> done_;
  std::size_t read_ = 0;
  std::size_t printed_ = 0;
  bool input_ended_ = false;
  bool stopped_ = false;
  std::string reason_;
  std::vector<std::pair<std::thread, std::shared_ptr<Job>>> workers_;
  std::map<std::size_t, Clock::time_point> stalls_;    // item index: its first call given up on
  std::vector<std::unique_ptr<Connection>> finished_;  // of the workers that ended
};

void Batch::read(const std::function<std::optional<BatchItem>()>& next) {
  const std::size_t limit = 4 * settings_.jobs;  // read ahead only as far as the workers need
  for (;;) {
    std::optional<BatchItem> item;
    try {
      item = next();
    } catch (const std::exception& e) {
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
  if (!stopped_) reason_ = reason;
  stopped_ = true;
  changed_.notify_all();
}

std::unique_ptr<Connection> Batch::reconnect(std::optional<Clock::time_point> lost_since) {
  Reopened reopened = reconnector_.open(
      [&](std::chrono::milliseconds pause) {
        std::unique_lock lock(mutex_);
        return !changed_.wait_for(lock, pause, [&] { return stopped_; });
      },
      lost_since);
  if (!reopened.connection && !reopened.abandoned)
    stop("the database cannot be reached again within " +
         std::to_string(settings_.reconnect_for.count()) +
         " s (--reconnect-for): " + reopened.error);
  return std::move(reopened.connection);
}

std::optional<CallReport> Batch::check(std::unique_ptr<Connection>& connection, Job& job) {
  const BatchItem& item = *job.item;
  // The call runs from the check until its answer is known to stand or the connection is
  // known to be gone (Connection::lost probes it); whether it was given up on meanwhile.
  const auto call_ended = [&] {
    std::lock_guard lock(mutex_);
    job.calling.reset();
    return job.abandoned;
  };
  // The server went away under the check: its "09999" says nothing about the order.
  Reconnected<CallReport> checked = reconnector_.call(
      connection.get(),
      [&](Connection& on) {
        {
          std::lock_guard lock(mutex_);
          job.calling = Clock::now();
        }
        return check_order(session_, on, *item.record, settings_.after);
      },
      read_failed,
      [&](std::optional<Clock::time_point> lost_since) -> Connection* {
        if (call_ended()) return nullptr;
        connection.reset();
        connection = reconnect(lost_since);
        return connection.get();
      });
  if (call_ended()) return std::nullopt;
  if (checked.lost_each_time)
    stop("the connection was lost again each time order " + item.text + " was checked");
  return std::move(checked.answer);
}

void Batch::start_worker(std::unique_ptr<Connection> connection) {
  auto job = std::make_shared<Job>();
  std::thread thread([self = shared_from_this(), job, c = std::move(connection)]() mutable {
    self->work(std::move(c), *job);
  });
  workers_.emplace_back(std::move(thread), std::move(job));
}

void Batch::work(std::unique_ptr<Connection> connection, Job& job) {
  for (;;) {
    std::pair<std::size_t, BatchItem> taken;
    bool skip = false;
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [&] { return !queue_.empty() || input_ended_; });
      if (queue_.empty()) {
        finished_.push_back(std::move(connection));
        return;
      }
      taken = std::move(queue_.front());
      queue_.pop_front();
      skip = stopped_ || (settings_.deadline && Clock::now() > *settings_.deadline);
      job.index = taken.first;
      job.item = &taken.second;
      changed_.notify_all();
    }
    BatchResult result;
    if (!taken.second.record)
      result.invalid = true;
    else if (!skip)
      result.report = check(connection, job);
    std::lock_guard lock(mutex_);
    job.item = nullptr;
    // Given up on: another worker answers the item, this one leaves (once its call returns).
    if (job.abandoned) return;
    done_.emplace(taken.first, std::make_pair(std::move(taken.second), std::move(result)));
    changed_.notify_all();
  }
}

void Batch::abandon_stalled_calls() {
  const Clock::time_point now = Clock::now();
  // The new workers join workers_ in the loop: by index, over those there were before.
  for (std::size_t i = 0, n = workers_.size(); i < n; ++i) {
    Job& job = *workers_[i].second;
    if (job.abandoned || !job.calling || now - *job.calling < *settings_.call_limit) continue;
    job.abandoned = true;
    const BatchItem& item = *job.item;
    const auto [first, inserted] = stalls_.try_emplace(job.index, now);
    if (!inserted && now - first->second >= settings_.reconnect_for && !stopped_) {
      stopped_ = true;
      reason_ = "the check of order " + item.text + " did not return within " +
                std::to_string(settings_.call_limit->count()) + " ms, again each time for " +
                std::to_string(settings_.reconnect_for.count()) + " s (--reconnect-for)";
    }
    queue_.emplace_front(job.index, item);
    start_worker(nullptr);  // connects when it takes the item
  }
  changed_.notify_all();
}

BatchOutcome Batch::run(std::vector<std::unique_ptr<Connection>>& connections,
                        const std::function<std::optional<BatchItem>()>& next,
                        const BatchSink& sink) {
  std::thread reader([&] { read(next); });
  for (auto& connection : connections) start_worker(std::move(connection));

  BatchOutcome outcome;
  for (;;) {
    std::pair<BatchItem, BatchResult> entry;
    {
      std::unique_lock lock(mutex_);
      const auto ready = [&] {
        return done_.contains(printed_) || (input_ended_ && printed_ == read_);
      };
      if (settings_.call_limit) {
        // Looks for stalled calls a few times within the bound.
        while (!changed_.wait_for(lock, *settings_.call_limit / 4, ready)) abandon_stalled_calls();
      } else {
        changed_.wait(lock, ready);
      }
      if (!done_.contains(printed_)) break;
      entry = std::move(done_.at(printed_));
      done_.erase(printed_++);
      changed_.notify_all();
    }
    const BatchItem& item = entry.first;
    if (entry.second.invalid)
      sink(item, nullptr);
    else if (entry.second.report)
      sink(item, &*entry.second.report);
    else
      outcome.unchecked.push_back(std::string(item.record->value("order_number")));
  }
  reader.join();
  for (auto& [thread, job] : workers_) {
    bool abandoned = false;
    {
      std::lock_guard lock(mutex_);
      abandoned = job->abandoned;
    }
    // A worker given up on may wait for ever: it is left behind, holding the batch.
    if (abandoned)
      thread.detach();
    else
      thread.join();
  }
  std::lock_guard lock(mutex_);
  outcome.reason = reason_;
  connections = std::move(finished_);
  return outcome;
}

}  // namespace

BatchOutcome run_batch(Session& session, const BatchSettings& settings,
                       std::vector<std::unique_ptr<Connection>>& connections,
                       const std::function<std::optional<BatchItem>()>& next,
                       const BatchSink& sink) {
  BatchSettings bounded = settings;
  bounded.jobs = connections.size();
  if (!bounded.call_limit && session.options().connection.timeout)
    bounded.call_limit = std::chrono::seconds(2 * *session.options().connection.timeout);
  return std::make_shared<Batch>(session, bounded)->run(connections, next, sink);
}

BatchOutcome run_batch(Session& session, const BatchSettings& settings,
                       const std::function<std::optional<BatchItem>()>& next,
                       const BatchSink& sink) {
  // Every connection first: one that cannot be made ends the command before any result.
  std::vector<std::unique_ptr<Connection>> connections;
  connections.push_back(session.connect());
  for (std::size_t i = 1; i < settings.jobs; ++i) connections.push_back(session.connect());
  return run_batch(session, settings, connections, next, sink);
}

std::size_t default_jobs(const Connection& connection) {
  std::size_t jobs = std::max(1u, std::thread::hardware_concurrency());
  // Measured (docs/performance.md, "The statement cache"): SQLite's batches gain nothing past
  // 8 jobs when every statement is allocated and dropped afresh (the driver manager's lock of
  // the process), and go on gaining with the statement cache.
  constexpr std::size_t kFreshSqliteJobs = 8;
  if (connection.engine() == db::Engine::sqlite && !connection.statement_cache())
    jobs = std::min(jobs, kFreshSqliteJobs);
  if (const auto free = connection.free_connections())
    jobs = std::min(jobs, std::max<std::size_t>(1, *free));
  return jobs;
}

}  // namespace stockloc::host
