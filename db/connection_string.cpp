/*
 * Edits a connection string by parsing it into a list of attributes, changing that list and
 * joining it again. Keys and untouched values come back exactly as written, but blank parts
 * between semicolons are dropped. Redaction takes the same path, with a second scanner for the
 * libpq options nested in Pqopt.
 */
#include "db/connection_string.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <vector>

namespace stockloc::db {

namespace {

struct Attribute {
  std::string key;
  std::optional<std::string> value;  // as written, braces included; nothing without "="
};

// Splits at ";" outside braces.
std::vector<Attribute> parse(std::string_view connection) {
  std::vector<Attribute> attributes;
  std::string part;
  int depth = 0;
  auto flush = [&] {
    // The first "=" splits key from value, so "Pqopt={a=b}" gives the key "Pqopt" and the value
    // "{a=b}".
    const auto equals = part.find('=');
    if (part.find_first_not_of(' ') != std::string::npos) {
      if (equals == std::string::npos)
        attributes.push_back({part, std::nullopt});
      else
        attributes.push_back({part.substr(0, equals), part.substr(equals + 1)});
    }
    part.clear();
  };
  for (char c : connection) {
    if (c == '{') ++depth;
    // A closing brace with none open is ignored; a negative depth would stop later semicolons from
    // splitting.
    if (c == '}' && depth > 0) --depth;
    if (c == ';' && depth == 0) {
      flush();
      continue;
    }
    part += c;
  }
  // The last attribute usually has no ";" after it and would be lost without this call.
  flush();
  return attributes;
}

std::string join(const std::vector<Attribute>& attributes) {
  std::string text;
  for (const Attribute& attribute : attributes) {
    if (!text.empty()) text += ';';
    text += attribute.key;
    if (attribute.value) text += '=' + *attribute.value;
  }
  return text;
}

bool same_key(std::string_view a, std::string_view b) {
  auto trim = [](std::string_view s) {
    const auto first = s.find_first_not_of(' ');
    // A key of spaces only becomes empty here, since substr would throw for a start of npos.
    return first == std::string_view::npos ? std::string_view{}
                                           : s.substr(first, s.find_last_not_of(' ') - first + 1);
  };
  a = trim(a);
  b = trim(b);
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](unsigned char x, unsigned char y) {
    return std::tolower(x) == std::tolower(y);
  });
}

}  // namespace

std::string attribute_value(std::string_view value) {
  std::string written(value);
  if (written.find_first_of(";{}") != std::string::npos) written = '{' + written + '}';
  return written;
}

std::string with_attribute(std::string_view connection, std::string_view key,
                           std::string_view value) {
  std::vector<Attribute> attributes = parse(connection);
  // Only the first attribute with this key is replaced; later duplicates stay, whereas
  // without_attribute removes them all.
  const auto found = std::find_if(attributes.begin(), attributes.end(),
                                  [&](const Attribute& a) { return same_key(a.key, key); });
  if (found != attributes.end())
    found->value = attribute_value(value);
  else
    attributes.push_back({std::string(key), attribute_value(value)});
  return join(attributes);
}

std::string without_attribute(std::string_view connection, std::string_view key) {
  std::vector<Attribute> attributes = parse(connection);
  std::erase_if(attributes, [&](const Attribute& a) { return same_key(a.key, key); });
  return join(attributes);
}

std::string attribute(std::string_view connection, std::string_view key) {
  for (const Attribute& a : parse(connection)) {
    // A key written without "=" has no value to return, so the search goes on to a later one.
    if (!same_key(a.key, key) || !a.value) continue;
    const std::string& v = *a.value;
    if (v.size() >= 2 && v.front() == '{' && v.back() == '}') return v.substr(1, v.size() - 2);
    return v;
  }
  return {};
}

std::string with_driver_defaults(std::string_view connection, bool prepared) {
  // The braces are already off and case is folded next, so "{PostgreSQL Unicode}" matches. A
  // string without Driver gives an empty name and is returned unchanged.
  std::string driver = attribute(connection, "Driver");
  std::transform(driver.begin(), driver.end(), driver.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  const bool psqlodbc = driver.find("postgresql") != std::string::npos ||
                        driver.find("psqlodbc") != std::string::npos;
  if (!psqlodbc) return std::string(connection);
  // Looks for the key itself, because attribute() returns an empty text both for an absent key and
  // for one set to nothing.
  for (const Attribute& a : parse(connection))
    if (same_key(a.key, "UseServerSidePrepare")) return std::string(connection);
  return with_attribute(connection, "UseServerSidePrepare", prepared ? "1" : "0");
}

namespace {

bool secret_key(std::string_view key) { return same_key(key, "Pwd") || same_key(key, "Password"); }

// libpq's options ("key=value key='quoted \\' value'") with the value of every "password"
// replaced by "***"; `found` tells whether there was one.
std::string redacted_libpq_options(std::string_view options, bool& found) {
  std::string out;
  std::size_t at = 0;
  const auto space = [&](std::size_t i) {
    return i < options.size() && std::isspace(static_cast<unsigned char>(options[i]));
  };
  while (at < options.size()) {
    const std::size_t start = at;
    while (space(at)) ++at;
    std::size_t key_end = at;
    while (key_end < options.size() && options[key_end] != '=' && !space(key_end)) ++key_end;
    std::string key(options.substr(at, key_end - at));
    std::size_t value = key_end;
    while (space(value)) ++value;
    if (value >= options.size() || options[value] != '=') {  // not key=value: kept as it is
      out += options.substr(start, value - start);
      at = value;
      continue;
    }
    ++value;
    while (space(value)) ++value;
    std::size_t end = value;
    if (end < options.size() && options[end] == '\'') {
      // A backslash skips the character after it, so an escaped quote does not end the value early
      // and leave its rest in the output. An unclosed quote runs to the end of the options.
      for (++end; end < options.size() && options[end] != '\''; ++end)
        if (options[end] == '\\') ++end;
      if (end < options.size()) ++end;
    } else {
      while (end < options.size() && !space(end)) ++end;
    }
    std::transform(key.begin(), key.end(), key.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (key == "password") {
      found = true;
      out += std::string(options.substr(start, value - start)) + "***";
    } else {
      out += options.substr(start, end - start);
    }
    at = end;
  }
  return out;
}

std::string redacted(std::string_view connection, bool& found) {
  std::vector<Attribute> attributes = parse(connection);
  for (Attribute& attribute : attributes) {
    if (!attribute.value) continue;
    if (secret_key(attribute.key)) {
      found = true;
      attribute.value = "***";
    } else if (same_key(attribute.key, "Pqopt")) {
      const std::string& value = *attribute.value;
      // The braces come off before the scan, or the first key would read "{password" and not
      // match; they are put back afterwards.
      const bool braced = value.size() >= 2 && value.front() == '{' && value.back() == '}';
      const std::string inner = braced ? value.substr(1, value.size() - 2) : value;
      const std::string hidden = redacted_libpq_options(inner, found);
      attribute.value = braced ? "{" + hidden + "}" : hidden;
    }
  }
  return join(attributes);
}

}  // namespace

std::string redacted(std::string_view connection) {
  bool found = false;
  return redacted(connection, found);
}

// Runs the full redaction and drops its text, so the answer agrees with redacted(). "Pwd=" counts
// as a secret even when empty, a bare "Pwd" does not.
bool has_secret(std::string_view connection) {
  bool found = false;
  redacted(connection, found);
  return found;
}

}  // namespace stockloc::db
