/*
 * Builds the 400 answers for a bad field or body, and writes a Problem as the HTTP response with
 * its status and JSON body from the same object.
 */
#include "host/serve/problem.h"

namespace stockloc::host::serve {

Problem invalid_field(const std::string& field, const std::string& kind, std::size_t width,
                      const std::string& detail) {
  Problem problem(400, problem_type::kInvalidField, "A request field does not fit", detail);
  // The document keeps insertion order, so these members follow detail.
  problem.document()["field"] = field;
  problem.document()["kind"] = kind;
  problem.document()["width"] = width;
  return problem;
}

Problem invalid_body(const std::string& detail) {
  return Problem(400, problem_type::kInvalidBody, "The request body cannot be read", detail);
}

void send(httplib::Response& response, const Problem& problem) {
  response.status = problem.status();
  response.set_content(problem.document().dump(), "application/problem+json");
}

}  // namespace stockloc::host::serve
