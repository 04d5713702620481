/*
 * Turns JSON text into a tree of JsonValue by recursive descent, with one cursor that only moves
 * forward. The first character after whitespace decides how a value is read, and objects and
 * arrays recurse for what they hold. An error throws where it is found, so the caller never gets a
 * partly read tree. The reader of several lines splits at newlines and gives each non-blank line a
 * parser of its own.
 */
#include "tests/host/json_reader.h"

#include <stdexcept>

namespace stockloc::testing_host {

namespace {

class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text) {}

  JsonValue document() {
    JsonValue value = parse_value();
    skip_space();
    // Without this check "1 2" would be read as 1 and the rest dropped.
    if (at_ < text_.size()) fail("text after the value");
    return value;
  }

 private:
  [[noreturn]] void fail(const std::string& why) const {
    throw std::runtime_error("bad JSON at " + std::to_string(at_) + " (" + why +
                             "): " + std::string(text_));
  }
  void skip_space() {
    while (at_ < text_.size() &&
           std::string_view(" \t\r\n").find(text_[at_]) != std::string_view::npos)
      ++at_;
  }
  // Leaves the cursor on the character returned, past any whitespace, so a plain ++at_ afterwards
  // consumes exactly that character.
  char peek() {
    skip_space();
    if (at_ >= text_.size()) fail("unexpected end");
    return text_[at_];
  }
  void expect(char c) {
    if (peek() != c) fail(std::string("expected ") + c);
    ++at_;
  }
  // Moves only on a match, so a failed try leaves the cursor for the next one. It does not look at
  // what follows the word: in "truex" the x is left for the caller to reject.
  bool take_word(std::string_view word) {
    if (text_.substr(at_, word.size()) != word) return false;
    at_ += word.size();
    return true;
  }

  std::string parse_string() {
    expect('"');
    std::string out;
    while (true) {
      if (at_ >= text_.size()) fail("unterminated string");
      const char c = text_[at_++];
      if (c == '"') return out;
      // The cast matters where char is signed: bytes of a UTF-8 sequence would be negative there
      // and be taken for control characters.
      if (static_cast<unsigned char>(c) < 0x20) fail("control character in a string");
      if (c != '\\') {
        out += c;
        continue;
      }
      if (at_ >= text_.size()) fail("unterminated escape");
      const char e = text_[at_++];
      switch (e) {
        case '"':
          out += '"';
          break;
        case '\\':
          out += '\\';
          break;
        case '/':
          out += '/';
          break;
        case 'n':
          out += '\n';
          break;
        case 'r':
          out += '\r';
          break;
        case 't':
          out += '\t';
          break;
        case 'b':
          out += '\b';
          break;
        case 'f':
          out += '\f';
          break;
        case 'u': {
          if (at_ + 4 > text_.size()) fail("short \\u escape");
          const unsigned code = std::stoul(std::string(text_.substr(at_, 4)), nullptr, 16);
          at_ += 4;
          if (code >= 0x80) fail("only ASCII escapes are read here");
          out += static_cast<char>(code);
          break;
        }
        default:
          fail("unknown escape");
      }
    }
  }

  JsonValue parse_value() {
    JsonValue value;
    const char c = peek();
    if (c == '{') {
      value.kind = JsonValue::Kind::object;
      ++at_;
      if (peek() == '}') {
        ++at_;
        return value;
      }
      while (true) {
        std::string key = parse_string();
        expect(':');
        // The value is read before the insertion, so a repeated key is reported with the cursor
        // already past its second value.
        if (!value.members.emplace(key, parse_value()).second) fail("repeated key " + key);
        if (peek() == ',') {
          ++at_;
          // The next round must start with a quote, so a trailing comma as in {"a":1,} fails.
          continue;
        }
        expect('}');
        return value;
      }
    }
    if (c == '[') {
      value.kind = JsonValue::Kind::array;
      ++at_;
      if (peek() == ']') {
        ++at_;
        return value;
      }
      while (true) {
        value.items.push_back(parse_value());
        if (peek() == ',') {
          ++at_;
          continue;
        }
        expect(']');
        return value;
      }
    }
    if (c == '"') {
      value.kind = JsonValue::Kind::string;
      value.text = parse_string();
      return value;
    }
    if (take_word("true") || take_word("false")) {
      value.kind = JsonValue::Kind::boolean;
      // The cursor is just past the word: "true" ends in "ue", "false" in "se".
      value.boolean = text_[at_ - 1] == 'e' && text_[at_ - 2] == 'u';
      return value;
    }
    // A new JsonValue already has kind null.
    if (take_word("null")) return value;
    // A number: -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
    const std::size_t start = at_;
    if (text_[at_] == '-') ++at_;
    auto digits = [&] {
      const std::size_t from = at_;
      while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') ++at_;
      return at_ - from;
    };
    const std::size_t whole = digits();
    if (whole == 0) fail("not a value");
    // For "-012" whole is 3 and the digit after the sign is 0, so it fails; "0" and "-0.5" have a
    // single whole digit and pass.
    if (whole > 1 && text_[start + (text_[start] == '-' ? 1 : 0)] == '0') fail("leading zero");
    if (at_ < text_.size() && text_[at_] == '.') {
      ++at_;
      if (digits() == 0) fail("no digits after the point");
    }
    if (at_ < text_.size() && (text_[at_] == 'e' || text_[at_] == 'E')) {
      ++at_;
      if (at_ < text_.size() && (text_[at_] == '+' || text_[at_] == '-')) ++at_;
      if (digits() == 0) fail("no exponent digits");
    }
    value.kind = JsonValue::Kind::number;
    value.text = std::string(text_.substr(start, at_ - start));
    return value;
  }

  // A view, not a copy: the text must outlive the parser.
  std::string_view text_;
  std::size_t at_ = 0;
};

}  // namespace

// The reference points into this value and is valid only while that member exists.
const JsonValue& JsonValue::operator[](const std::string& key) const {
  const auto it = members.find(key);
  if (kind != Kind::object || it == members.end())
    throw std::runtime_error("no member \"" + key + "\"");
  return it->second;
}

JsonValue parse_json(std::string_view text) { return Parser(text).document(); }

std::vector<JsonValue> parse_json_lines(std::string_view text) {
  std::vector<JsonValue> values;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    if (line.find_first_not_of(" \r\t") != std::string_view::npos)
      values.push_back(parse_json(line));
    // Must come before the next step: npos + 1 wraps to 0, which would remove nothing and repeat
    // the last line for ever.
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return values;
}

}  // namespace stockloc::testing_host
