// The service's routes: each path with its one method, whether it needs the token, whether it
// waits for the pool (then a worker answers it, never an I/O thread), and what it answers.
//
//   POST /v1/check-order  /v1/check-orders  /v1/check-draft  /v1/occupancy  /v1/stock
//                                                                  the entries (api.h)
//   GET  /healthz  /readyz  /metrics  /openapi.json  /                  the service itself
//
// A GET route answers HEAD as GET without the body. A route may answer otherwise while the
// service stops (`while_stopping`): /readyz then answers 503 "stopping" and the entries 503
// with Retry-After, at once, so that the requests that came before the stop are the last.
// A new route is one more line of the table in routes.cpp.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/serve/api.h"
#include "host/serve/http_message.h"
#include "host/serve/metrics.h"

namespace stockloc::host::serve {

enum class Method { get, post };  // get: GET and HEAD

struct Route {
  using Deadline = std::chrono::steady_clock::time_point;
  std::string path;
  Method method = Method::get;
  bool guarded = false;    // needs the token, when the service has one
  bool uses_pool = false;  // answered by a worker
  std::function<void(const Request&, Response&, Deadline)> answer = {};
  std::function<std::optional<Response>()> while_stopping = {};  // none: answered as always
};

class Routes {
 public:
  Routes(Api& api, Metrics& metrics);

  // The route of a request's path (without its query), or nothing.
  const Route* find(std::string_view path) const;
  const std::vector<Route>& all() const { return routes_; }
  // "/, /healthz, ... and POST /v1/check-order, ...": the routes, for the 404's detail.
  std::string described() const;

 private:
  std::vector<Route> routes_;
};

// The value of an Allow header for the route's method.
std::string_view allowed_methods(Method method);

}  // namespace stockloc::host::serve
