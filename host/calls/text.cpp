/*
 * Cleans text by returning views into the caller's buffer (trimmed, list_line) or new strings
 * (escaped, unpadded); a view must not outlive that buffer.
 */
#include "host/calls/text.h"

namespace stockloc::host {

std::string_view trimmed(std::string_view text) {
  constexpr std::string_view kBlank = " \t\r\n";
  const std::size_t begin = text.find_first_not_of(kBlank);
  if (begin == std::string_view::npos) return {};
  return text.substr(begin, text.find_last_not_of(kBlank) + 1 - begin);
}

std::optional<std::string_view> list_line(std::string_view line) {
  const std::string_view entry = trimmed(line);
  if (entry.empty() || entry.front() == '#') return std::nullopt;
  return entry;
}

std::string escaped(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string shown;
  for (char c : text) {
    // A plain char may be signed, and then bytes from 0x80 up would compare below 0x20 and be
    // escaped.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f) {
      shown += "\\x";
      shown += kHex[byte >> 4];
      shown += kHex[byte & 0xf];
    } else {
      shown += c;
    }
  }
  return shown;
}

std::string unpadded(std::string_view value) {
  // With spaces only, npos + 1 wraps to 0 and the result is empty.
  return std::string(value.substr(0, value.find_last_not_of(' ') + 1));
}

}  // namespace stockloc::host
