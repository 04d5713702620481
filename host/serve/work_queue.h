// The workers of the service: a fixed number of threads that answer the requests that wait
// for the pool (the I/O threads never wait), and the requests beyond them in line, oldest
// first. A request waits at most `wait`: then it leaves the line and `expired` is called
// instead (the service answers 503 with Retry-After). Every request is given to exactly one of
// `work` and `expired`, on a thread of the queue.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "host/serve/metrics.h"

namespace stockloc::host::serve {

class WorkQueue {
 public:
  using Clock = std::chrono::steady_clock;

  WorkQueue(std::size_t workers, std::chrono::milliseconds wait, Metrics& metrics);
  ~WorkQueue();
  WorkQueue(const WorkQueue&) = delete;
  WorkQueue& operator=(const WorkQueue&) = delete;

  void submit(std::function<void()> work, std::function<void()> expired);
  // Lets the workers finish what they took and ends them; what still waits expires.
  void stop();

 private:
  struct Entry {
    Clock::time_point until;
    std::function<void()> work;
    std::function<void()> expired;
  };
  void work();
  void expire();

  std::chrono::milliseconds wait_;
  Metrics& metrics_;
  std::mutex mutex_;
  std::condition_variable work_ready_;  // a request came, or the queue stops: one worker
  std::condition_variable stopping_;    // the queue stops
  std::deque<Entry> waiting_;
  bool stopped_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace stockloc::host::serve
