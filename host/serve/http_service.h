// The HTTP side of `stockloc serve`: an event-driven layer (Boost.Beast on Boost.Asio) under
// the routes (routes.h). A few I/O threads accept, read and write every connection; no thread
// waits on a client. A request is handed to the workers (work_queue.h), which wait for the
// pool's connections, only once it is complete and within its limits:
//
//   - a deadline per request (`read_time`, its head and body together), per idle connection
//     between requests (`idle_time`) and per answer written (`read_time`): past it the
//     connection is closed and counted
//   - the head: at most `header_bytes` (else 431), checked before any byte of the body is
//     read (head_checks.h: Host, framing, route, method, token, declared length, media type)
//   - the body: at most `body_bytes` whatever its transfer encoding (else 413)
//   - at most `connections` connections open and `client_connections` from one address: a
//     connection beyond either is closed at once and counted
//   - at most `concurrent_requests` requests worked on at once; one beyond them waits at most
//     `queue_time`, then 503 with Retry-After; a request is given `request_time` from its head
//     to find a connection of the pool and be answered
//
// Pipelined requests are answered one after the other in their order; a client that closed
// its sending side after its request is still answered. A refusal before the body is read
// closes the connection once answered (the unread body is never taken as the next request).
// The listening socket is bound without SO_REUSEPORT: a port in use is a Failure (exit 3).
//
// stop() may be called from any thread, and again: from then on /readyz answers 503
// "stopping" and the entries 503 to new requests, every request whose head was read before
// is answered, and then run() returns.
#pragma once

#include <chrono>
#include <cstddef>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "host/serve/api.h"
#include "host/serve/head_checks.h"
#include "host/serve/metrics.h"
#include "host/serve/routes.h"
#include "host/serve/work_queue.h"

namespace boost::asio {
class io_context;
}

namespace stockloc::host::serve {

struct ServiceLimits {
  std::size_t body_bytes = 1 << 20;
  std::size_t header_bytes = 16 << 10;
  std::size_t concurrent_requests = 64;
  std::size_t connections = 4096;
  std::size_t client_connections = 1024;
  std::chrono::milliseconds request_time{30000};
  std::chrono::milliseconds read_time{10000};
  std::chrono::milliseconds idle_time{5000};
  std::chrono::milliseconds queue_time{5000};
};

struct ServiceSettings {
  std::string address = "127.0.0.1";
  int port = 8080;
  ServiceLimits limits;
  std::optional<BearerToken> token;
  std::string allowed_hosts;  // comma-separated names besides those of loopback
  std::size_t io_threads = 2;
};

class HttpConnection;

class HttpService {
 public:
  HttpService(ServiceSettings settings, Api& api, Metrics& metrics);
  ~HttpService();
  HttpService(const HttpService&) = delete;
  HttpService& operator=(const HttpService&) = delete;

  // Binds the address; Failure (exit status 3) when it cannot.
  void bind();
  // The port bound (the one chosen by the system for port 0).
  int port() const { return port_; }
  // Serves until stop() and the requests taken before it are answered.
  void run();
  void stop();

  // For the connections (http_connection.h).
  const ServiceLimits& limits() const { return settings_.limits; }
  const HeadRules& head_rules() const { return head_rules_; }
  const Routes& routes() const { return routes_; }
  Metrics& metrics() { return metrics_; }
  WorkQueue& workers() { return workers_; }
  // A request's head was read: whether it came after stop() (then it is not waited for).
  bool begin_request();
  // The answer of a request begun before stop() was written (or its connection closed).
  void end_request();
  void closed(HttpConnection* connection, const std::string& client);

 private:
  struct Listener;
  void accept();
  void finish();

  ServiceSettings settings_;
  Metrics& metrics_;
  Routes routes_;
  HeadRules head_rules_;
  std::unique_ptr<boost::asio::io_context> io_;
  std::unique_ptr<Listener> listener_;
  WorkQueue workers_;
  int port_ = 0;

  std::mutex mutex_;
  bool stopping_ = false;
  bool finished_ = false;
  std::size_t working_ = 0;  // requests begun before stop() and not answered yet
  std::map<std::string, std::size_t> by_client_;
  std::map<HttpConnection*, std::weak_ptr<HttpConnection>> open_;
};

}  // namespace stockloc::host::serve
