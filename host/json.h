// Writing JSON: one object on one line, its members in the order added.
#pragma once

#include <string>
#include <string_view>

namespace stockloc::host {

// `text` as a JSON string, quotes included.
std::string json_string(std::string_view text);

class JsonObject {
 public:
  JsonObject& string(std::string_view key, std::string_view value);
  JsonObject& integer(std::string_view key, long long value);
  JsonObject& boolean(std::string_view key, bool value);
  // A value already written as JSON: a number literal, null, an object.
  JsonObject& raw(std::string_view key, std::string_view json);
  std::string str() const { return "{" + members_ + "}"; }

 private:
  std::string members_;
};

}  // namespace stockloc::host
