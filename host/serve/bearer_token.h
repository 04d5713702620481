// The optional bearer token of the service: every /v1 request and /metrics must then carry
// "Authorization: Bearer TOKEN".
//
// The token is read from a file (--token-file, its first line) or from the environment
// (STOCKLOC_SERVE_TOKEN), never from the command line, where every user of the machine could
// read it. It is compared in constant time: how long a comparison takes depends on the
// token's length only, never on how much of a guess is right.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace stockloc::host::serve {

class BearerToken {
 public:
  // The token of --token-file when given, else of STOCKLOC_SERVE_TOKEN, else none. Failure
  // (exit status 2) for a file that cannot be read or an empty token.
  static std::optional<BearerToken> load(const std::optional<std::string>& token_file);

  explicit BearerToken(std::string token) : token_(std::move(token)) {}

  // Whether an Authorization header's value carries the token.
  bool accepts(std::string_view authorization) const;

 private:
  std::string token_;
};

// Whether `given` equals `expected`, in a time that depends on expected.size() only.
bool equal_in_constant_time(std::string_view expected, std::string_view given);

}  // namespace stockloc::host::serve
