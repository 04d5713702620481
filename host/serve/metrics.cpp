/*
 * Counts what the service does and renders the counts in the Prometheus text format. The recording
 * methods each take mutex_ for a few increments, and a map entry comes into being at 0 on its
 * first use. text() holds the same mutex for the whole rendering, so the counts it prints from the
 * maps belong to one moment; the pool's figures are handed in by its caller.
 */
#include "host/serve/metrics.h"

#include <cstdio>

namespace stockloc::host::serve {

namespace {

// Nine significant digits without trailing zeros, so 0.25 gives 0.25 and 5.0 gives 5. The longest
// finite result, such as -1.23456789e-308, has 16 characters and fits the buffer.
std::string number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.9g", value);
  return text;
}

}  // namespace

void Metrics::request(const std::string& route, int status, std::chrono::nanoseconds latency) {
  const double seconds = std::chrono::duration<double>(latency).count();
  std::lock_guard lock(mutex_);
  ++requests_[{route, status}];
  Histogram& histogram = latency_[route];
  // Buckets are cumulative, as the format wants: each bound at or above the value is raised. Were
  // the bounds 0.1, 0.5 and 1, a request of 0.3 s would raise the last two. One beyond the largest
  // bound shows only in total and sum.
  for (std::size_t i = 0; i < kBuckets.size(); ++i)
    if (seconds <= kBuckets[i]) ++histogram.counts[i];
  ++histogram.total;
  histogram.sum += seconds;
}

// text() prints only the caps "connections" and "client"; another name would be counted but not
// shown until the list there has it.
void Metrics::refused(const char* cap) {
  std::lock_guard lock(mutex_);
  ++refused_[cap];
}

void Metrics::timed_out(const char* phase) {
  std::lock_guard lock(mutex_);
  ++timed_out_[phase];
}

void Metrics::answer(const std::string& entry, const std::string& return_code) {
  std::lock_guard lock(mutex_);
  ++answers_[{entry, return_code}];
}

std::string Metrics::text(const PoolFigures& pool) const {
  std::string out;
  std::lock_guard lock(mutex_);
  out += "# HELP stockloc_http_requests_total Requests answered, by route and HTTP status.\n";
  out += "# TYPE stockloc_http_requests_total counter\n";
  // The connections pass a known route's path or "other" as the route, so paths made up by clients
  // add no series.
  for (const auto& [key, count] : requests_)
    out += "stockloc_http_requests_total{route=\"" + key.first + "\",status=\"" +
           std::to_string(key.second) + "\"} " + std::to_string(count) + "\n";

  out += "# HELP stockloc_answers_total Calls of the entries, by entry and return code.\n";
  out += "# TYPE stockloc_answers_total counter\n";
  for (const auto& [key, count] : answers_)
    out += "stockloc_answers_total{entry=\"" + key.first + "\",return_code=\"" + key.second +
           "\"} " + std::to_string(count) + "\n";

  out +=
      "# HELP stockloc_http_request_duration_seconds Time from the request's head to its "
      "answer, by route.\n";
  out += "# TYPE stockloc_http_request_duration_seconds histogram\n";
  for (const auto& [route, histogram] : latency_) {
    const std::string labels = "route=\"" + route + "\"";
    for (std::size_t i = 0; i < kBuckets.size(); ++i)
      out += "stockloc_http_request_duration_seconds_bucket{" + labels + ",le=\"" +
             number(kBuckets[i]) + "\"} " + std::to_string(histogram.counts[i]) + "\n";
    // The +Inf bucket takes every request, so it is written from total and equals the _count line
    // below.
    out += "stockloc_http_request_duration_seconds_bucket{" + labels + ",le=\"+Inf\"} " +
           std::to_string(histogram.total) + "\n";
    out += "stockloc_http_request_duration_seconds_sum{" + labels + "} " + number(histogram.sum) +
           "\n";
    out += "stockloc_http_request_duration_seconds_count{" + labels + "} " +
           std::to_string(histogram.total) + "\n";
  }

  out += "# HELP stockloc_pool_connections Connections of the pool.\n";
  out += "# TYPE stockloc_pool_connections gauge\n";
  out += "stockloc_pool_connections{state=\"configured\"} " + std::to_string(pool.size) + "\n";
  out += "stockloc_pool_connections{state=\"open\"} " + std::to_string(pool.open) + "\n";
  out += "stockloc_pool_connections{state=\"in_use\"} " + std::to_string(pool.in_use) + "\n";
  out += "# HELP stockloc_pool_reconnects_total Connections opened anew after one was lost.\n";
  out += "# TYPE stockloc_pool_reconnects_total counter\n";
  out += "stockloc_pool_reconnects_total " + std::to_string(reconnects_.load()) + "\n";
  out += "# HELP stockloc_http_requests_in_flight Requests being answered.\n";
  out += "# TYPE stockloc_http_requests_in_flight gauge\n";
  out += "stockloc_http_requests_in_flight " + std::to_string(in_flight_.load()) + "\n";
  out += "# HELP stockloc_http_requests_queued Requests waiting for a worker.\n";
  out += "# TYPE stockloc_http_requests_queued gauge\n";
  out += "stockloc_http_requests_queued " + std::to_string(queued_.load()) + "\n";
  out += "# HELP stockloc_http_connections_open Client connections open.\n";
  out += "# TYPE stockloc_http_connections_open gauge\n";
  out += "stockloc_http_connections_open " + std::to_string(connections_.load()) + "\n";
  out += "# HELP stockloc_http_connections_refused_total Connections closed at once by a cap.\n";
  out += "# TYPE stockloc_http_connections_refused_total counter\n";
  // Walks a fixed list and not the map, so a cap that was never hit is still printed, as 0.
  for (const char* cap : {"connections", "client"}) {
    const auto found = refused_.find(cap);
    out += std::string("stockloc_http_connections_refused_total{cap=\"") + cap + "\"} " +
           std::to_string(found == refused_.end() ? 0 : found->second) + "\n";
  }
  out += "# HELP stockloc_http_timeouts_total Connections closed when a deadline passed.\n";
  out += "# TYPE stockloc_http_timeouts_total counter\n";
  // A phase passed to timed_out() must be in this list to be shown; "reading" covers both the head
  // and the body.
  for (const char* phase : {"idle", "reading", "writing"}) {
    const auto found = timed_out_.find(phase);
    out += std::string("stockloc_http_timeouts_total{phase=\"") + phase + "\"} " +
           std::to_string(found == timed_out_.end() ? 0 : found->second) + "\n";
  }
  return out;
}

}  // namespace stockloc::host::serve
