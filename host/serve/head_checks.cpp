/*
 * Decides from a request's head alone whether to refuse it, before its body matters. refuse_head
 * runs the checks in a fixed order and returns the first Problem, or nothing when the request may
 * go on: host, framing, route, method, token, declared length, media type. loopback_hosts prepares
 * the names that the host check compares with, in the same lower-case form without a port that
 * host_name gives.
 */
#include "host/serve/head_checks.h"

#include <algorithm>
#include <boost/beast/core/string.hpp>

#include "host/calls/text.h"

namespace stockloc::host::serve {

namespace http = boost::beast::http;

namespace {

std::string lower(std::string_view text) {
  std::string out(text);
  // std::tolower needs a value in the range of unsigned char, so each character is taken as one.
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// Reading a field by head[...] gives one value even when the header is repeated, so repeats have
// to be counted.
std::size_t count(const RequestHead& head, http::field field) {
  const auto range = head.equal_range(field);
  return static_cast<std::size_t>(std::distance(range.first, range.second));
}

// "Host: 127.0.0.1:8080" -> "127.0.0.1", "[::1]:8080" -> "[::1]".
std::string host_name(std::string_view value) {
  value = trimmed(value);
  const std::size_t colon = value.rfind(':');
  // The last colon starts a port only if no "]" follows it. In "[::1]" the last colon lies inside
  // the brackets, so the value stays whole.
  if (colon != std::string_view::npos && value.find(']', colon) == std::string_view::npos)
    value = value.substr(0, colon);
  return lower(value);
}

Problem bad_request(const std::string& detail) {
  return Problem(400, problem_type::kInvalidBody, "The request cannot be read as HTTP", detail);
}

std::optional<Problem> refuse_host(const RequestHead& head, const HeadRules& rules) {
  if (!rules.check_host) return std::nullopt;
  const std::size_t hosts = count(head, http::field::host);
  if (hosts > 1) return bad_request("the request has more than one Host header");
  if (hosts == 0) {
    // HTTP/1.0 does not require a Host header, so only later versions are refused without one.
    if (head.version() < 11) return std::nullopt;
    return bad_request("an HTTP/1.1 request needs a Host header");
  }
  const std::string name = host_name(head[http::field::host]);
  if (std::find(rules.allowed_hosts.begin(), rules.allowed_hosts.end(), name) !=
      rules.allowed_hosts.end())
    return std::nullopt;
  return Problem(
      421, problem_type::kHost, "The service does not answer for this host",
      "the service listens on loopback and answers for " +
          [&] {
            std::string list;
            for (const std::string& host : rules.allowed_hosts)
              list += (list.empty() ? "" : ", ") + host;
            return list;
          }() +
          " only (--allowed-host adds names)");
}

// The end of the body must be unambiguous, so repeated lengths or encodings are refused, even when
// they agree.
std::optional<Problem> refuse_framing(const RequestHead& head) {
  const std::size_t lengths = count(head, http::field::content_length);
  if (lengths > 1) return bad_request("the request has more than one Content-Length header");
  // Repeated headers may also arrive joined in one line, as "5, 5", which the count above sees as
  // one.
  if (lengths == 1 && head[http::field::content_length].find(',') != std::string_view::npos)
    return bad_request("the Content-Length header holds more than one length");
  const std::size_t encodings = count(head, http::field::transfer_encoding);
  if (encodings > 1) return bad_request("the request has more than one Transfer-Encoding header");
  if (encodings == 1 &&
      !boost::beast::iequals(trimmed(head[http::field::transfer_encoding]), "chunked"))
    return bad_request("the service takes no Transfer-Encoding but \"chunked\"");
  return std::nullopt;
}

}  // namespace

// Without a "?" find gives npos and substr keeps the whole target.
std::string_view target_path(std::string_view target) { return target.substr(0, target.find('?')); }

std::optional<Problem> refuse_head(const RequestHead& head, const Route* route,
                                   const HeadRules& rules, const Routes& routes) {
  if (auto refused = refuse_host(head, rules)) return refused;
  if (auto refused = refuse_framing(head)) return refused;
  if (!route) return Problem(404, problem_type::kNotFound, "No such resource", routes.described());
  const http::verb method = head.method();
  // HEAD is accepted wherever GET is.
  const bool allowed = route->method == Method::get
                           ? method == http::verb::get || method == http::verb::head
                           : method == http::verb::post;
  if (!allowed)
    return Problem(405, problem_type::kMethod, "Method not allowed",
                   "this resource takes " + std::string(allowed_methods(route->method)))
        .with_header("Allow", std::string(allowed_methods(route->method)));
  // A missing header reads as an empty value, which accepts refuses. Without a configured token,
  // guarded routes are open to all.
  if (route->guarded && rules.token && !rules.token->accepts(head[http::field::authorization]))
    return Problem(401, problem_type::kUnauthorized, "A bearer token is needed",
                   "send the service's token as \"Authorization: Bearer TOKEN\"")
        .with_header("WWW-Authenticate", "Bearer");
  if (count(head, http::field::content_length) == 1) {
    unsigned long long length = 0;
    const std::string_view text = trimmed(head[http::field::content_length]);
    // Digits are added from the left: "120" gives 1, 12, 120. Above 2^60 the value stops growing,
    // so the multiplication cannot overflow. A chunked body declares no length and passes by this
    // check.
    for (char c : text)
      length = length > (1ULL << 60) ? length : length * 10 + static_cast<unsigned>(c - '0');
    if (length > rules.body_bytes)
      return Problem(413, problem_type::kTooLarge, "The request body is too large",
                     "the body is larger than the service takes (" +
                         std::to_string(rules.body_bytes) + " bytes)");
  }
  if (route->method == Method::post) {
    const std::string_view type = head[http::field::content_type];
    // Parameters are cut off, so "application/json; charset=utf-8" passes. A missing type is empty
    // and gets the 415.
    const std::string_view media = trimmed(type.substr(0, type.find(';')));
    if (!boost::beast::iequals(media, "application/json"))
      return Problem(415, problem_type::kMediaType, "The body must be JSON",
                     "send the body with \"Content-Type: application/json\"")
          .with_header("Accept-Post", "application/json");
  }
  return std::nullopt;
}

std::vector<std::string> loopback_hosts(const std::string& address, const std::string& allowed) {
  const bool loopback = address.rfind("127.", 0) == 0 || address == "::1" || address == "localhost";
  // An address outside loopback gives an empty list, whatever `allowed` holds.
  if (!loopback) return {};
  std::vector<std::string> hosts = {"localhost", "127.0.0.1", "[::1]"};
  const std::string own = address.find(':') != std::string::npos ? "[" + address + "]" : address;
  if (std::find(hosts.begin(), hosts.end(), lower(own)) == hosts.end()) hosts.push_back(lower(own));
  // For "a,b" the pieces start at 0 and 2, and the next start, 4, is past the size and ends the
  // loop. Empty pieces are skipped, so an empty `allowed` adds nothing.
  for (std::size_t start = 0; start <= allowed.size();) {
    const std::size_t comma = std::min(allowed.find(',', start), allowed.size());
    const std::string name = host_name(std::string_view(allowed).substr(start, comma - start));
    if (!name.empty()) hosts.push_back(name);
    start = comma + 1;
  }
  return hosts;
}

}  // namespace stockloc::host::serve
