// Answers that say what went wrong, as problem documents (RFC 9457, application/problem+json):
// type, title, status, detail, and for a request field that does not fit the field's name,
// its kind and its width. No answer holds a path, a connection string or a driver's message.
// The detail shows every byte of what it quotes: a control byte or one that is not UTF-8
// stands as \xNN, so that nothing of a value is cut or hidden and the document is valid JSON.
#pragma once

#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/serve/http_message.h"

namespace stockloc::host::serve {

// `text` with every control byte (and DEL) and every byte that is not part of a well-formed
// UTF-8 character written as \xNN, the rest as it is: a detail quotes what it was sent, and
// stays valid JSON with nothing of it hidden.
std::string visible_bytes(std::string_view text);

// A request that cannot be answered as asked: the HTTP status and the problem document.
class Problem : public std::runtime_error {
 public:
  Problem(int status, std::string type, std::string title, const std::string& detail)
      : std::runtime_error(detail),
        status_(status),
        document_({{"type", std::move(type)},
                   {"title", std::move(title)},
                   {"status", status},
                   {"detail", visible_bytes(detail)}}) {}

  int status() const { return status_; }
  nlohmann::ordered_json& document() { return document_; }
  const nlohmann::ordered_json& document() const { return document_; }

  // A header of the answer besides its type (Allow, Retry-After, WWW-Authenticate).
  Problem&& with_header(std::string name, std::string value) && {
    headers_.emplace_back(std::move(name), std::move(value));
    return std::move(*this);
  }
  const std::vector<std::pair<std::string, std::string>>& headers() const { return headers_; }

 private:
  int status_;
  nlohmann::ordered_json document_;
  std::vector<std::pair<std::string, std::string>> headers_;
};

// The problem types of the service.
namespace problem_type {
inline constexpr const char* kInvalidField = "urn:stockloc:problem:invalid-field";
inline constexpr const char* kInvalidBody = "urn:stockloc:problem:invalid-body";
inline constexpr const char* kTooLarge = "urn:stockloc:problem:too-large";
inline constexpr const char* kUnauthorized = "urn:stockloc:problem:unauthorized";
inline constexpr const char* kNotFound = "urn:stockloc:problem:not-found";
inline constexpr const char* kMethod = "urn:stockloc:problem:method-not-allowed";
inline constexpr const char* kUnavailable = "urn:stockloc:problem:database-unavailable";
inline constexpr const char* kBusy = "urn:stockloc:problem:busy";
inline constexpr const char* kDraftRefused = "urn:stockloc:problem:draft-refused";
inline constexpr const char* kInternal = "urn:stockloc:problem:internal";
inline constexpr const char* kHeadTooLarge = "urn:stockloc:problem:header-too-large";
inline constexpr const char* kMediaType = "urn:stockloc:problem:unsupported-media-type";
inline constexpr const char* kHost = "urn:stockloc:problem:host-not-allowed";
inline constexpr const char* kStopping = "urn:stockloc:problem:stopping";
}  // namespace problem_type

// A field of the request body that does not fit: 400, naming the field, its kind and width.
Problem invalid_field(const std::string& field, const std::string& kind, std::size_t width,
                      const std::string& detail);
// A body that is not what the route takes (not JSON, not an object, a list too long): 400.
Problem invalid_body(const std::string& detail);

// Writes the problem as the response.
void send(Response& response, const Problem& problem);

}  // namespace stockloc::host::serve
