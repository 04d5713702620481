// Answers that say what went wrong, as problem documents (RFC 9457, application/problem+json):
// type, title, status, detail, and for a request field that does not fit the field's name,
// its kind and its width. No answer holds a path, a connection string or a driver's message.
#pragma once

#include <httplib.h>

#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

namespace stockloc::host::serve {

// A request that cannot be answered as asked: the HTTP status and the problem document.
class Problem : public std::runtime_error {
 public:
  Problem(int status, std::string type, std::string title, std::string detail)
      : std::runtime_error(detail),
        status_(status),
        document_({{"type", std::move(type)},
                   {"title", std::move(title)},
                   {"status", status},
                   {"detail", std::move(detail)}}) {}

  int status() const { return status_; }
  nlohmann::ordered_json& document() { return document_; }
  const nlohmann::ordered_json& document() const { return document_; }

 private:
  int status_;
  nlohmann::ordered_json document_;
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
}  // namespace problem_type

// A field of the request body that does not fit: 400, naming the field, its kind and width.
Problem invalid_field(const std::string& field, const std::string& kind, std::size_t width,
                      const std::string& detail);
// A body that is not what the route takes (not JSON, not an object, a list too long): 400.
Problem invalid_body(const std::string& detail);

// Writes the problem as the response.
void send(httplib::Response& response, const Problem& problem);

}  // namespace stockloc::host::serve
