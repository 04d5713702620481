// Reading what stockloc prints as a script would: its lines, its CSV (RFC 4180 quoting), and
// its JSON with nlohmann::json: strict parsing (invalid JSON or bytes that are not UTF-8 throw),
// members in the order written.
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

// The lines of `text`.
inline std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The fields of one CSV line.
inline std::vector<std::string> csv_fields(const std::string& line) {
  std::vector<std::string> fields(1);
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quoted && c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
      fields.back() += '"';
      ++i;
    } else if (c == '"') {
      quoted = !quoted;
    } else if (c == ',' && !quoted) {
      fields.emplace_back();
    } else {
      fields.back() += c;
    }
  }
  return fields;
}

}  // namespace stockloc::testing_host
