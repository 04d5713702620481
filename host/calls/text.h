// Text as the host reads it: a value a person typed (a line of a list, a token) and a
// fixed-width value as the database returns it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace stockloc::host {

// `text` without the spaces, tabs and line ends before and after it.
std::string_view trimmed(std::string_view text);

// A line of a list (order numbers, draft rows) without the blanks around it; nothing for a
// blank line or a comment (a line whose first character other than a blank is "#").
std::optional<std::string_view> list_line(std::string_view line);

// The text with each control character (below 0x20, and 0x7f) shown as \xNN, so that what a
// person typed or a list holds never reaches a terminal as an escape sequence.
std::string escaped(std::string_view text);

// A fixed-width value (a field, or a column as the database gives it) without the spaces that
// pad it to its width, at its end only: a leading space is part of the value.
std::string unpadded(std::string_view value);

}  // namespace stockloc::host
