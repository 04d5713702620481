/*
 * Loads the service's token at start and checks Authorization headers against it. load prefers the
 * file to the environment and trims what it reads; accepts strips the scheme and leaves the
 * comparison to equal_in_constant_time.
 */
#include "host/serve/bearer_token.h"

#include <cstdlib>
#include <fstream>

#include "host/calls/failure.h"
#include "host/calls/text.h"

namespace stockloc::host::serve {

namespace {

constexpr std::string_view kEnvironmentVariable = "STOCKLOC_SERVE_TOKEN";

}  // namespace

std::optional<BearerToken> BearerToken::load(const std::optional<std::string>& token_file) {
  std::string token;
  if (token_file) {
    std::ifstream file(*token_file);
    if (!file) usage_error("--token-file: cannot read " + *token_file);
    std::getline(file, token);
    token = std::string(trimmed(token));
    // An empty token would equal the empty text that accepts compares for a header without the
    // scheme, so none may get past here.
    if (token.empty()) usage_error("--token-file: the first line of " + *token_file + " is empty");
  } else if (const char* value = std::getenv(std::string(kEnvironmentVariable).c_str())) {
    token = std::string(trimmed(value));
    if (token.empty()) usage_error(std::string(kEnvironmentVariable) + " is set but empty");
  } else {
    return std::nullopt;
  }
  return BearerToken(std::move(token));
}

bool BearerToken::accepts(std::string_view authorization) const {
  constexpr std::string_view kScheme = "Bearer ";
  // Even a header too short for the scheme is compared, so that the token's bytes are still
  // walked.
  if (authorization.size() < kScheme.size()) return equal_in_constant_time(token_, {});
  // The scheme is case-insensitive (RFC 9110); it is no secret.
  for (std::size_t i = 0; i < kScheme.size(); ++i)
    if ((authorization[i] | 0x20) != (kScheme[i] | 0x20)) return equal_in_constant_time(token_, {});
  // The rest is not trimmed: a second space after "Bearer" makes the token differ.
  return equal_in_constant_time(token_, authorization.substr(kScheme.size()));
}

bool equal_in_constant_time(std::string_view expected, std::string_view given) {
  // Every byte of the expected token is compared, whatever the given one holds.
  unsigned difference = expected.size() == given.size() ? 0u : 1u;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    // Past the end of `given` a zero stands in; the unequal sizes have already set `difference`.
    const unsigned char other = i < given.size() ? static_cast<unsigned char>(given[i]) : 0;
    difference |= static_cast<unsigned>(static_cast<unsigned char>(expected[i])) ^ other;
  }
  volatile unsigned result = difference;
  return result == 0;
}

}  // namespace stockloc::host::serve
