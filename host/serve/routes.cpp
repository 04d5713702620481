/*
 * Builds the table that ties each path to its handler, and looks paths up in it. The entries share
 * one handler made by entry_route, which parses the JSON body, calls the given Api member and
 * turns failures into problem answers; the service's own routes are lambdas written in place. A
 * caller takes a route from find and runs its answer, or its while_stopping during a stop.
 * Handlers hold references to the Api and Metrics objects, so both must outlive the table.
 */
#include "host/serve/routes.h"

#include <iostream>

#include "host/serve/assets.h"
#include "host/serve/problem.h"

namespace stockloc::host::serve {

namespace {

using Deadline = Route::Deadline;
using Json = Api::Json;
using EntryCall = Json (Api::*)(const Json&, Api::Deadline);

void no_store(Response& response) {
  response.set("Cache-Control", "no-store");
  response.set("X-Content-Type-Options", "nosniff");
}

void send_json(Response& response, const Json& body, unsigned status = 200) {
  response.result(status);
  set_content(response, body.dump(), "application/json");
}

// Returns a whole response for while_stopping, which is given no response to fill in.
Response problem_response(const Problem& problem) {
  Response response;
  no_store(response);
  send(response, problem);
  return response;
}

// An entry: a JSON object in, the report out.
Route entry_route(std::string path, Api& api, Metrics& metrics, EntryCall call) {
  auto answer = [&api, &metrics, call](const Request& request, Response& response,
                                       Deadline deadline) {
    metrics.in_flight(+1);
    // Set before the try, so that reports and problem answers alike carry these headers.
    no_store(response);
    try {
      // With exceptions turned off, a failed parse yields a discarded value. It is tested before
      // is_object(), which is false for it too, so that the detail can tell broken JSON from valid
      // JSON of another kind, such as [1].
      const Json body = Json::parse(request.body(), nullptr, false);
      if (body.is_discarded()) throw invalid_body("the body is not JSON");
      if (!body.is_object()) throw invalid_body("the body is not a JSON object");
      send_json(response, (api.*call)(body, deadline));
    } catch (const Problem& problem) {
      // A Problem brings its own status and document. The two exceptions below become 503 with
      // Retry-After, which tells the client that the same request may succeed later.
      send(response, problem);
    } catch (const DatabaseUnavailable&) {
      send(response, Problem(503, problem_type::kUnavailable, "The database cannot be reached",
                             "no call was made; try again later")
                         .with_header("Retry-After", "1"));
    } catch (const PoolExhausted&) {
      send(response, Problem(503, problem_type::kBusy, "The service is busy",
                             "no connection came free within the request's time")
                         .with_header("Retry-After", "1"));
    }
    metrics.in_flight(-1);
  };
  // Needs neither the request nor the pool, so it can be answered at once.
  auto stopping = [] {
    return std::optional<Response>(problem_response(
        Problem(503, problem_type::kStopping, "The service is stopping",
                "it answers the requests it took before; send this one to another instance")
            .with_header("Retry-After", "1")));
  };
  return {.path = std::move(path),
          .method = Method::post,
          .guarded = true,
          .uses_pool = true,
          .answer = std::move(answer),
          .while_stopping = std::move(stopping)};
}

}  // namespace

std::string_view allowed_methods(Method method) {
  return method == Method::get ? "GET, HEAD" : "POST";
}

Routes::Routes(Api& api, Metrics& metrics) {
  routes_.push_back(entry_route("/v1/check-order", api, metrics, &Api::check_order));
  routes_.push_back(entry_route("/v1/check-orders", api, metrics, &Api::check_orders));
  routes_.push_back(entry_route("/v1/check-draft", api, metrics, &Api::check_draft));
  routes_.push_back(entry_route("/v1/occupancy", api, metrics, &Api::occupancy));
  routes_.push_back(entry_route("/v1/stock", api, metrics, &Api::stock));

  // Touches neither the pool nor the database: it shows that the process answers, while /readyz
  // shows whether it can do its work.
  routes_.push_back(
      {.path = "/healthz", .answer = [](const Request&, Response& response, Deadline) {
         no_store(response);
         send_json(response, {{"status", "alive"}});
       }});
  routes_.push_back(
      {.path = "/readyz",
       .uses_pool = true,
       .answer =
           [&api](const Request&, Response& response, Deadline) {
             no_store(response);
             bool ready = false;
             try {
               // The check has its own limit of two seconds and ignores the request's deadline. A
               // standard exception counts as not ready, so a probe gets 503 instead of a failed
               // handler.
               ready = api.ready(std::chrono::steady_clock::now() + std::chrono::seconds(2));
             } catch (const std::exception&) {
               ready = false;
             }
             send_json(response, {{"status", ready ? "ready" : "unavailable"}}, ready ? 200 : 503);
           },
       .while_stopping =
           [] {
             Response response;
             no_store(response);
             send_json(response, {{"status", "stopping"}}, 503);
             return std::optional<Response>(std::move(response));
           }});
  // uses_pool stays false, so the figures can be read even while the workers are waiting for
  // connections. The pool's figures are taken anew for each request.
  routes_.push_back({.path = "/metrics",
                     .guarded = true,
                     .answer = [&api, &metrics](const Request&, Response& response, Deadline) {
                       no_store(response);
                       set_content(response, metrics.text(api.pool_figures()),
                                   "text/plain; version=0.0.4");
                     }});
  routes_.push_back(
      {.path = "/openapi.json", .answer = [](const Request&, Response& response, Deadline) {
         set_content(response, std::string(openapi_document()), "application/json");
       }});
  routes_.push_back({.path = "/", .answer = [](const Request&, Response& response, Deadline) {
                       // Whatever is not listed is blocked: the page may run inline script and
                       // style and call its own origin, but a script, font or stylesheet loaded
                       // from elsewhere needs a change here too.
                       response.set("Content-Security-Policy",
                                    "default-src 'none'; script-src 'unsafe-inline'; style-src "
                                    "'unsafe-inline'; connect-src 'self'; img-src 'self' data:; "
                                    "base-uri 'none'; form-action 'none'; frame-ancestors 'none'");
                       response.set("X-Content-Type-Options", "nosniff");
                       response.set("Referrer-Policy", "no-referrer");
                       set_content(response, std::string(console_page()),
                                   "text/html; charset=utf-8");
                     }});
}

// Compares the whole path, so "/healthz/" finds nothing. The pointer leads into routes_, which is
// filled only in the constructor, so it holds as long as the table does.
const Route* Routes::find(std::string_view path) const {
  for (const Route& route : routes_)
    if (route.path == path) return &route;
  return nullptr;
}

std::string Routes::described() const {
  std::string get;
  std::string post;
  for (const Route& route : routes_) {
    std::string& list = route.method == Method::get ? get : post;
    // Paths keep the table's order, and the separator goes before each one but the first:
    // "/healthz", then "/healthz, /readyz".
    list += (list.empty() ? "" : ", ") + route.path;
  }
  return "the service answers GET " + get + " and POST " + post;
}

}  // namespace stockloc::host::serve
