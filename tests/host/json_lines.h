// Reading the JSON that stockloc prints as a script would, with nlohmann::json: strict parsing
// (invalid JSON or bytes that are not UTF-8 throw), members in the order written.
#pragma once

#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace stockloc::testing_host {

using Json = nlohmann::ordered_json;

inline Json parse_json(std::string_view text) { return Json::parse(text); }

// Each non-empty line of `text` as one JSON value.
inline std::vector<Json> parse_json_lines(std::string_view text) {
  std::vector<Json> values;
  std::istringstream in{std::string(text)};
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) values.push_back(Json::parse(line));
  return values;
}

}  // namespace stockloc::testing_host
