// What a request's head alone decides, before any byte of its body is read: the refusal, or
// nothing (the body may be read and the request answered). In this order:
//
//   Host      when the service listens on loopback: a name of this machine (localhost,
//             127.0.0.1, [::1], the address listened on, the --allowed-host names), else 421;
//             none at all in HTTP/1.1, or two: 400. A page of another site that a browser
//             sends here (cross-site, or a name rebound to 127.0.0.1) names its own host.
//   framing   two Content-Length headers (equal or not) or a list in one, a Transfer-Encoding
//             other than "chunked": 400 (the parser refuses Content-Length with
//             Transfer-Encoding itself), so that no front end may read another request
//             boundary than the service does
//   route     404 for a path the service does not answer, 405 with Allow for another method
//   token     401 with WWW-Authenticate on a guarded route without the token
//   length    413 for a declared length above the limit (a chunked body is held to the same
//             limit as it is read)
//   type      415 for a POST whose Content-Type is not application/json
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "host/serve/bearer_token.h"
#include "host/serve/http_message.h"
#include "host/serve/problem.h"
#include "host/serve/routes.h"

namespace stockloc::host::serve {

struct HeadRules {
  std::size_t body_bytes = 1 << 20;
  bool check_host = false;
  std::vector<std::string> allowed_hosts;  // lower case, without a port
  std::optional<BearerToken> token;
};

// The request's path: its target up to the query.
std::string_view target_path(std::string_view target);

std::optional<Problem> refuse_head(const RequestHead& head, const Route* route,
                                   const HeadRules& rules, const Routes& routes);

// The hosts a service bound to `address` takes, with the `allowed` names (a comma-separated
// list): nothing unless `address` is a loopback address.
std::vector<std::string> loopback_hosts(const std::string& address, const std::string& allowed);

}  // namespace stockloc::host::serve
