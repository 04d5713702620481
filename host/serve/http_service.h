// The HTTP side of `stockloc serve`: the routes, the limits, the bearer token, the metrics of
// every request and the orderly stop.
//
//   POST /v1/check-order  /v1/check-orders  /v1/occupancy  /v1/stock    the entries (api.h)
//   GET  /healthz  /readyz  /metrics  /openapi.json  /                  the service itself
//
// Limits: a body larger than `body_bytes` is refused with 413 before it is read; at most
// `concurrent_requests` requests are worked on at once (more wait for their turn); a request
// is given `request_time` to find a connection and be answered. With a token, /v1 and
// /metrics answer 401 without it; the console page, the API description and the health
// checks need none (they show nothing of the data). stop() may be called from any thread:
// the service stops accepting, answers every request it is working on, and run() returns.
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "host/serve/api.h"
#include "host/serve/bearer_token.h"
#include "host/serve/metrics.h"

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace stockloc::host::serve {

struct ServiceLimits {
  std::size_t body_bytes = 1 << 20;
  std::size_t concurrent_requests = 64;
  std::chrono::milliseconds request_time{30000};
};

struct ServiceSettings {
  std::string address = "127.0.0.1";
  int port = 8080;
  ServiceLimits limits;
  std::optional<BearerToken> token;
};

class HttpService {
 public:
  HttpService(ServiceSettings settings, Api& api, Metrics& metrics);
  ~HttpService();

  // Binds the address; Failure (exit status 3) when it cannot.
  void bind();
  // The port bound (the one chosen by the system for port 0).
  int port() const { return port_; }
  // Serves until stop().
  void run();
  // Stops accepting; run() returns once the requests in flight are answered. Does nothing
  // before run() listens: the caller repeats it until run() has returned.
  void stop();

 private:
  void add_routes();
  void count(const httplib::Request& request, const httplib::Response& response);

  ServiceSettings settings_;
  Api& api_;
  Metrics& metrics_;
  std::unique_ptr<httplib::Server> server_;
  std::atomic<bool> stopping_{false};
  std::atomic<bool> stopped_{false};
  int port_ = 0;
  int listening_socket_ = -1;
};

}  // namespace stockloc::host::serve
