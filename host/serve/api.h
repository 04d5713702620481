// The entries over HTTP: each /v1 route takes one JSON object whose members are the entry's
// fields, named and checked as the CLI names and checks them (the entries' tables,
// entries.h), makes the call on a pooled connection and answers the report the CLI prints
// with --json.
//
//   check-order   {"order_number": "2", "location_filter": "R%", ..., "explain": true}
//   check-orders  {"order_numbers": ["1", "2"], <the other fields of check-order>}
//   check-draft   {"rows": [{"item": "PECA-A", "lot": "L1", "location": "R01", "quantity": "2"}],
//                  <the fields of check-order, the order number optional>, "explain": true}
//   occupancy     {"function_code": "1", "location": "R06", ...}
//   stock         {"function_code": "3", "item_code": "PECA-A", ...}
//
// With "explain": true the report holds what decided the order's answer, as --explain shows
// it (explain.h). A value is a JSON string (a number is taken as the text JSON writes for it). A
// member that is no field, or a value that does not fit its field, is a Problem (400) naming the
// field, its kind and width, and no call is made; a database that cannot be reached is
// DatabaseUnavailable (503). The database kind, when the request does not give it, is the
// engine of the connection.
//
// A draft (draft_check.h) is checked on a leased connection that serves nothing else until its
// session's table is dropped. Every value of every row is checked before anything is called:
// one that does not fit is a Problem (400) naming "rows[N].field"; more rows than the service
// takes is one too. Where the session cannot make its table (a standby, a role without
// TEMPORARY) the answer is a Problem (409, draft-refused) saying why; the stored rows are never
// checked in the draft's place.
#pragma once

#include <chrono>
#include <nlohmann/json.hpp>

#include "host/serve/connection_pool.h"
#include "host/serve/metrics.h"
#include "host/session/session.h"

namespace stockloc::host::serve {

class Api {
 public:
  using Deadline = std::chrono::steady_clock::time_point;
  using Json = nlohmann::ordered_json;

  // `session` holds the entries, loaded; it outlives the Api.
  Api(Session& session, ConnectionPool& pool, Metrics& metrics, std::size_t list_length);

  Json check_order(const Json& body, Deadline deadline);
  Json check_orders(const Json& body, Deadline deadline);
  Json check_draft(const Json& body, Deadline deadline);
  Json occupancy(const Json& body, Deadline deadline);
  Json stock(const Json& body, Deadline deadline);

  // Whether a pooled connection answers (opened anew when it was lost).
  bool ready(Deadline deadline);
  Metrics::PoolFigures pool_figures() const { return pool_.figures(); }

 private:
  Session& session_;
  ConnectionPool& pool_;
  Metrics& metrics_;
  std::size_t list_length_;
};

}  // namespace stockloc::host::serve
