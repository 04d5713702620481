#include "host/serve/problem.h"

#include "host/calls/field_input.h"

namespace stockloc::host::serve {

Problem invalid_field(const std::string& field, const std::string& kind, std::size_t width,
                      const std::string& detail) {
  Problem problem(400, problem_type::kInvalidField, "A request field does not fit", detail);
  problem.document()["field"] = field_input::visible_bytes(field);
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
  set_content(response, problem.document().dump(), "application/problem+json");
}

}  // namespace stockloc::host::serve
