// Reading the JSON that stockloc prints, to check it as a script would: strict parsing (an
// error throws), numbers kept as their text so that decimals can be compared exactly.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace stockloc::testing_host {

struct JsonValue {
  enum class Kind { null, boolean, number, string, array, object } kind = Kind::null;
  bool boolean = false;
  std::string text;  // a number's literal, or a string's value
  std::vector<JsonValue> items;
  std::map<std::string, JsonValue> members;

  // The member `key` of an object; throws when there is none.
  const JsonValue& operator[](const std::string& key) const;
};

// One JSON value; throws std::runtime_error when `text` is not exactly one.
JsonValue parse_json(std::string_view text);

// Each non-empty line of `text` as one JSON value.
std::vector<JsonValue> parse_json_lines(std::string_view text);

}  // namespace stockloc::testing_host
