/*
 * Turns quoted request data into text that is safe to place in JSON, and builds and writes the
 * problem documents that carry it. The Problem constructor passes its detail through
 * visible_bytes; invalid_field escapes the field name itself because it adds that after
 * construction. send then copies status, extra headers and document into the response.
 */
#include "host/serve/problem.h"

namespace stockloc::host::serve {

namespace {

// The length of the UTF-8 character that starts `text` (well formed: no overlong form, no
// surrogate, at most U+10FFFF), 0 when none does.
std::size_t utf8_length(std::string_view text) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const auto follows = [&](std::size_t i, unsigned char low, unsigned char high) {
    return i < text.size() && byte(i) >= low && byte(i) <= high;
  };
  const unsigned char lead = byte(0);
  if (lead >= 0xC2 && lead <= 0xDF) return follows(1, 0x80, 0xBF) ? 2 : 0;
  if (lead >= 0xE0 && lead <= 0xEF) {
    // After E0 the second byte starts at A0, which rules out overlong forms such as E0 80 80;
    // after ED it ends at 9F, which rules out the surrogates from U+D800.
    const unsigned char low = lead == 0xE0 ? 0xA0 : 0x80;
    const unsigned char high = lead == 0xED ? 0x9F : 0xBF;
    return follows(1, low, high) && follows(2, 0x80, 0xBF) ? 3 : 0;
  }
  if (lead >= 0xF0 && lead <= 0xF4) {
    const unsigned char low = lead == 0xF0 ? 0x90 : 0x80;
    const unsigned char high = lead == 0xF4 ? 0x8F : 0xBF;
    return follows(1, low, high) && follows(2, 0x80, 0xBF) && follows(3, 0x80, 0xBF) ? 4 : 0;
  }
  return 0;
}

}  // namespace

std::string visible_bytes(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte >= 0x20 && byte < 0x7F) {
      out += text[i++];
      continue;
    }
    if (const std::size_t length = byte >= 0x80 ? utf8_length(text.substr(i)) : 0) {
      out.append(text.substr(i, length));
      i += length;
      continue;
    }
    out += "\\x";
    // One byte is escaped at a time and the scan resumes at the next, so a broken character hides
    // nothing after it: E2 82 41 becomes \xe2\x82A.
    out += kHex[byte >> 4];
    out += kHex[byte & 0xF];
    ++i;
  }
  return out;
}

Problem invalid_field(const std::string& field, const std::string& kind, std::size_t width,
                      const std::string& detail) {
  Problem problem(400, problem_type::kInvalidField, "A request field does not fit", detail);
  problem.document()["field"] = visible_bytes(field);
  problem.document()["kind"] = kind;
  problem.document()["width"] = width;
  return problem;
}

Problem invalid_body(const std::string& detail) {
  return Problem(400, problem_type::kInvalidBody, "The request body cannot be read", detail);
}

void send(Response& response, const Problem& problem) {
  response.result(static_cast<unsigned>(problem.status()));
  for (const auto& [name, value] : problem.headers()) response.set(name, value);
  // dump() throws on a string that is not UTF-8, so quoted text must be escaped before it enters
  // the document.
  set_content(response, problem.document().dump(), "application/problem+json");
}

}  // namespace stockloc::host::serve
