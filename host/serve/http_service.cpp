#include "host/serve/http_service.h"

#include <httplib.h>

#include <functional>
#include <iostream>
#include <set>

#include "host/calls/failure.h"
#include "host/serve/assets.h"
#include "host/serve/problem.h"

namespace stockloc::host::serve {

namespace {

using Clock = std::chrono::steady_clock;
using Route = nlohmann::ordered_json (Api::*)(const nlohmann::ordered_json&, Api::Deadline);

// The routes the service answers; any other path is counted as "other".
const std::set<std::string, std::less<>> kRoutes = {"/",
                                                    "/healthz",
                                                    "/readyz",
                                                    "/metrics",
                                                    "/openapi.json",
                                                    "/v1/check-order",
                                                    "/v1/check-orders",
                                                    "/v1/check-draft",
                                                    "/v1/occupancy",
                                                    "/v1/stock"};

std::string route_label(const std::string& path) { return kRoutes.contains(path) ? path : "other"; }

// When the request on this thread began (its head read), for the latency of its answer.
thread_local std::optional<Clock::time_point> request_start;

void no_store(httplib::Response& response) {
  response.set_header("Cache-Control", "no-store");
  response.set_header("X-Content-Type-Options", "nosniff");
}

void send_json(httplib::Response& response, const nlohmann::ordered_json& body) {
  response.status = 200;
  response.set_content(body.dump(), "application/json");
}

Problem unauthorized() {
  return Problem(401, problem_type::kUnauthorized, "A bearer token is needed",
                 "send the service's token as \"Authorization: Bearer TOKEN\"");
}

// The problem for an answer the routes did not write themselves.
Problem problem_of_status(int status) {
  switch (status) {
    case 404:
      return Problem(404, problem_type::kNotFound, "No such resource",
                     "the service answers /, /healthz, /readyz, /metrics, /openapi.json and "
                     "POST /v1/check-order, /v1/check-orders, /v1/check-draft, /v1/occupancy, "
                     "/v1/stock");
    case 413:
      return Problem(413, problem_type::kTooLarge, "The request body is too large",
                     "the body is larger than the service takes");
    case 400:
      return invalid_body("the request cannot be read as HTTP");
    default:
      return Problem(status, "about:blank", "The request cannot be answered",
                     "HTTP status " + std::to_string(status));
  }
}

}  // namespace

HttpService::HttpService(ServiceSettings settings, Api& api, Metrics& metrics)
    : settings_(std::move(settings)),
      api_(api),
      metrics_(metrics),
      server_(std::make_unique<httplib::Server>()) {
  httplib::Server& server = *server_;
  const std::size_t workers = settings_.limits.concurrent_requests;
  server.new_task_queue = [workers] { return new httplib::ThreadPool(workers); };
  server.set_payload_max_length(settings_.limits.body_bytes);
  server.set_read_timeout(5, 0);
  server.set_write_timeout(5, 0);
  server.set_keep_alive_timeout(2);
  server.set_keep_alive_max_count(1000);
  server.set_tcp_nodelay(true);
  // The library's own options, and the listening socket kept to widen its backlog once bound.
  server.set_socket_options([this](socket_t socket) {
    httplib::default_socket_options(socket);
    listening_socket_ = socket;
  });  // an answer goes out whole at once, not after a delayed ACK

  server.set_pre_routing_handler([](const httplib::Request&, httplib::Response&) {
    request_start = Clock::now();
    return httplib::Server::HandlerResponse::Unhandled;
  });
  // Answers the routes did not write (404, 413, a request that is not HTTP), counted here;
  // the routes count their own.
  server.set_error_handler(httplib::Server::HandlerWithResponse(
      [this](const httplib::Request& request, httplib::Response& response) {
        if (!response.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
        send(response, problem_of_status(response.status));
        count(request, response);
        return httplib::Server::HandlerResponse::Handled;
      }));
  server.set_exception_handler([this](const httplib::Request& request, httplib::Response& response,
                                      std::exception_ptr error) {
    try {
      if (error) std::rethrow_exception(error);
    } catch (const std::exception& e) {
      std::cerr << "stockloc serve: " << e.what() << "\n";
    } catch (...) {
    }
    send(response, Problem(500, problem_type::kInternal, "Internal error",
                           "the service could not answer; its log says why"));
    count(request, response);
  });
  add_routes();
}

// Counted before the answer is sent, so that a client that has its answer finds it counted.
void HttpService::count(const httplib::Request& request, const httplib::Response& response) {
  const auto latency = request_start ? Clock::now() - *request_start : Clock::duration{};
  request_start.reset();
  metrics_.request(route_label(request.path), response.status, latency);
}

HttpService::~HttpService() = default;

void HttpService::add_routes() {
  // Every route counts its answer.
  auto counted = [this](httplib::Server::Handler handler) {
    return [this, handler](const httplib::Request& request, httplib::Response& response) {
      handler(request, response);
      count(request, response);
    };
  };
  struct Routes {
    httplib::Server& server;
    decltype(counted)& wrap;
    void Get(const char* path, httplib::Server::Handler handler) {
      server.Get(path, wrap(std::move(handler)));
    }
    void Post(const char* path, httplib::Server::Handler handler) {
      server.Post(path, wrap(std::move(handler)));
    }
  } server{*server_, counted};
  const bool has_token = settings_.token.has_value();
  auto authorized = [this, has_token](const httplib::Request& request) {
    return !has_token || settings_.token->accepts(request.get_header_value("Authorization"));
  };

  // The entries: a JSON object in, the report out.
  auto entry_route = [this, authorized](Route route) {
    return [this, authorized, route](const httplib::Request& request, httplib::Response& response) {
      metrics_.in_flight(+1);
      no_store(response);
      try {
        if (!authorized(request)) {
          response.set_header("WWW-Authenticate", "Bearer");
          throw unauthorized();
        }
        const auto deadline = request_start.value_or(Clock::now()) + settings_.limits.request_time;
        nlohmann::ordered_json body = nlohmann::ordered_json::parse(request.body, nullptr, false);
        if (body.is_discarded()) throw invalid_body("the body is not JSON");
        if (!body.is_object()) throw invalid_body("the body is not a JSON object");
        send_json(response, (api_.*route)(body, deadline));
      } catch (const Problem& problem) {
        send(response, problem);
      } catch (const DatabaseUnavailable&) {
        response.set_header("Retry-After", "1");
        send(response, Problem(503, problem_type::kUnavailable, "The database cannot be reached",
                               "no call was made; try again later"));
      } catch (const PoolExhausted&) {
        response.set_header("Retry-After", "1");
        send(response, Problem(503, problem_type::kBusy, "The service is busy",
                               "no connection came free within the request's time"));
      }
      metrics_.in_flight(-1);
    };
  };
  const std::pair<const char*, Route> entry_routes[] = {
      {"/v1/check-order", &Api::check_order},
      {"/v1/check-orders", &Api::check_orders},
      {"/v1/check-draft", &Api::check_draft},
      {"/v1/occupancy", &Api::occupancy},
      {"/v1/stock", &Api::stock},
  };
  auto method_not_allowed = [](const char* allowed) {
    return [allowed](const httplib::Request&, httplib::Response& response) {
      response.set_header("Allow", allowed);
      send(response, Problem(405, problem_type::kMethod, "Method not allowed",
                             std::string("this resource takes ") + allowed));
    };
  };
  for (const auto& [path, route] : entry_routes) {
    server.Post(path, entry_route(route));
    server.Get(path, method_not_allowed("POST"));
  }

  server.Get("/healthz", [](const httplib::Request&, httplib::Response& response) {
    no_store(response);
    send_json(response, {{"status", "alive"}});
  });
  server.Get("/readyz", [this](const httplib::Request&, httplib::Response& response) {
    no_store(response);
    const auto deadline = Clock::now() + std::chrono::seconds(2);
    bool ready = false;
    if (!stopping_) {
      try {
        ready = api_.ready(deadline);
      } catch (const std::exception&) {
        ready = false;
      }
    }
    send_json(response, {{"status", ready ? "ready" : stopping_ ? "stopping" : "unavailable"}});
    if (!ready) response.status = 503;
  });
  server.Get(
      "/metrics", [this, authorized](const httplib::Request& request, httplib::Response& response) {
        no_store(response);
        if (!authorized(request)) {
          response.set_header("WWW-Authenticate", "Bearer");
          send(response, unauthorized());
          return;
        }
        response.set_content(metrics_.text(api_.pool_figures()), "text/plain; version=0.0.4");
      });
  server.Get("/openapi.json", [](const httplib::Request&, httplib::Response& response) {
    response.set_content(std::string(openapi_document()), "application/json");
  });
  server.Get("/", [](const httplib::Request&, httplib::Response& response) {
    response.set_header("Content-Security-Policy",
                        "default-src 'none'; script-src 'unsafe-inline'; style-src "
                        "'unsafe-inline'; connect-src 'self'; img-src 'self' data:; "
                        "base-uri 'none'; form-action 'none'; frame-ancestors 'none'");
    response.set_header("X-Content-Type-Options", "nosniff");
    response.set_header("Referrer-Policy", "no-referrer");
    response.set_content(std::string(console_page()), "text/html; charset=utf-8");
  });
  for (const char* path : {"/healthz", "/readyz", "/metrics", "/openapi.json", "/"})
    server.Post(path, method_not_allowed("GET"));
}

void HttpService::bind() {
  const std::string where = settings_.address + ":" + std::to_string(settings_.port);
  if (settings_.port == 0) {
    port_ = server_->bind_to_any_port(settings_.address);
    if (port_ <= 0) unreachable("cannot listen on " + where);
  } else {
    if (!server_->bind_to_port(settings_.address, settings_.port))
      unreachable("cannot listen on " + where);
    port_ = settings_.port;
  }
  // The library listens with a backlog of 5: clients that connect at once beyond it would
  // wait for their SYN to be sent again (a second or more). Listening again widens it.
  if (listening_socket_ >= 0) ::listen(listening_socket_, SOMAXCONN);
}

void HttpService::run() { server_->listen_after_bind(); }

void HttpService::stop() {
  stopping_ = true;
  // Once, and only once it listens: a stop that comes before is made again by the caller.
  if (server_->is_running() && !stopped_.exchange(true)) server_->stop();
}

}  // namespace stockloc::host::serve
