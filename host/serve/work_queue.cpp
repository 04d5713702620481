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
  changed_.notify_all();
}

void WorkQueue::work() {
  for (;;) {
    std::function<void()> work;
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [&] { return !waiting_.empty() || stopped_; });
      if (waiting_.empty()) return;
      work = std::move(waiting_.front().work);
      waiting_.pop_front();
    }
    metrics_.queued(-1);
    changed_.notify_all();  // the line's front changed
    work();
  }
}

// Every request waits as long: the front of the line is the first to expire.
void WorkQueue::expire() {
  std::unique_lock lock(mutex_);
  for (;;) {
    if (stopped_ && waiting_.empty()) return;
    if (waiting_.empty() || (!stopped_ && waiting_.front().until > Clock::now())) {
      if (waiting_.empty())
        changed_.wait(lock);
      else
        changed_.wait_until(lock, waiting_.front().until);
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
  changed_.notify_all();
  for (std::thread& thread : threads_) thread.join();
  threads_.clear();
}

}  // namespace stockloc::host::serve
