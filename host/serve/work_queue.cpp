#include "host/serve/work_queue.h"

namespace stockloc::host::serve {

WorkQueue::WorkQueue(std::size_t workers, std::chrono::milliseconds wait, Metrics& metrics)
    : wait_(wait), metrics_(metrics) {
  for (std::size_t i = 0; i < workers; ++i) threads_.emplace_back([this] { work(); });
  threads_.emplace_back([this] { expire(); });
}

WorkQueue::~WorkQueue() { stop(); }

void WorkQueue::submit(std::function<void()> work, std::function<void()> expired) {
  {
    std::lock_guard lock(mutex_);
    waiting_.push_back({Clock::now() + wait_, std::move(work), std::move(expired)});
  }
  metrics_.queued(+1);
  work_ready_.notify_one();
}

void WorkQueue::work() {
  for (;;) {
    std::function<void()> work;
    {
      std::unique_lock lock(mutex_);
      work_ready_.wait(lock, [&] { return !waiting_.empty() || stopped_; });
      if (waiting_.empty()) return;
      work = std::move(waiting_.front().work);
      waiting_.pop_front();
    }
    metrics_.queued(-1);
    work();
  }
}

// Every request waits as long: the front of the line is the first to expire. The line is
// looked at every tenth of a second (so a submit wakes only a worker): a request waits at
// most that much longer than `wait`.
void WorkQueue::expire() {
  std::unique_lock lock(mutex_);
  for (;;) {
    if (stopped_ && waiting_.empty()) return;
    if (waiting_.empty() || (!stopped_ && waiting_.front().until > Clock::now())) {
      stopping_.wait_for(lock, std::chrono::milliseconds(100));
      continue;
    }
    std::function<void()> expired = std::move(waiting_.front().expired);
    waiting_.pop_front();
    lock.unlock();
    metrics_.queued(-1);
    expired();
    lock.lock();
  }
}

void WorkQueue::stop() {
  {
    std::lock_guard lock(mutex_);
    if (stopped_ && threads_.empty()) return;
    stopped_ = true;
  }
  work_ready_.notify_all();
  stopping_.notify_all();
  for (std::thread& thread : threads_) thread.join();
  threads_.clear();
}

}  // namespace stockloc::host::serve
