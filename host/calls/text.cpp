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

std::string unpadded(std::string_view value) {
  return std::string(value.substr(0, value.find_last_not_of(' ') + 1));
}

}  // namespace stockloc::host
