// What the service counts, in the Prometheus text format (GET /metrics): requests by route and
// status, answers of the entries by return code, request latency per route as a histogram,
// connections of the pool in use and open, reconnects, requests in flight and waiting for a
// worker; of the HTTP layer the client connections open, those closed at once by the caps
// (by cap: "connections", "client") and those closed for a deadline (by phase: "idle" between
// requests, "reading" a request, "writing" an answer).
//
// Routes are the service's own fixed names ("other" for any path it does not serve), so no
// request can add a label value of its own. Safe to use from every thread.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <utility>

namespace stockloc::host::serve {

class Metrics {
 public:
  // One answered request.
  void request(const std::string& route, int status, std::chrono::nanoseconds latency);
  // One call of an entry and its return code.
  void answer(const std::string& entry, const std::string& return_code);
  void reconnect() { reconnects_.fetch_add(1, std::memory_order_relaxed); }
  void in_flight(int change) { in_flight_.fetch_add(change, std::memory_order_relaxed); }
  void queued(int change) { queued_.fetch_add(change, std::memory_order_relaxed); }
  void connection(int change) { connections_.fetch_add(change, std::memory_order_relaxed); }
  // A connection closed at once by a cap ("connections", "client").
  void refused(const char* cap);
  // A connection closed when its deadline passed ("idle", "reading", "writing").
  void timed_out(const char* phase);

  // The pool's figures, read when the metrics are written.
  struct PoolFigures {
    std::size_t size = 0;
    std::size_t in_use = 0;
    std::size_t open = 0;
  };

  std::string text(const PoolFigures& pool) const;

 private:
  // Upper bounds of the latency buckets, in seconds.
  static constexpr std::array<double, 12> kBuckets = {0.0005, 0.001, 0.0025, 0.005, 0.01, 0.025,
                                                      0.05,   0.1,   0.25,   0.5,   1.0,  5.0};
  struct Histogram {
    std::array<unsigned long long, kBuckets.size()> counts{};
    unsigned long long total = 0;
    double sum = 0;
  };

  mutable std::mutex mutex_;
  std::map<std::pair<std::string, int>, unsigned long long> requests_;
  std::map<std::pair<std::string, std::string>, unsigned long long> answers_;
  std::map<std::string, Histogram> latency_;
  std::atomic<unsigned long long> reconnects_{0};
  std::atomic<long long> in_flight_{0};
  std::atomic<long long> queued_{0};
  std::atomic<long long> connections_{0};
  std::map<std::string, unsigned long long> refused_;
  std::map<std::string, unsigned long long> timed_out_;
};

}  // namespace stockloc::host::serve
