/*
 * Grows a text and a list of values side by side; each value's marker offset lets append and
 * display split the text again at its question marks.
 */
#include "common/sql.h"

#include <algorithm>

namespace stockloc {

Sql& Sql::text(std::string_view literal) {
  // The text never exceeds kMaxText, so this subtraction cannot wrap.
  std::size_t room = kMaxText - text_.size();
  text_.append(literal.substr(0, std::min(room, literal.size())));
  return *this;
}

Sql& Sql::value(std::string_view v, std::size_t column_size) {
  if (text_.size() < kMaxText) {
    // The size before the push is the index of the "?" itself.
    values_.push_back({std::string(v), column_size, text_.size()});
    text_.push_back('?');
  }
  return *this;
}

Sql& Sql::append(const Sql& other) {
  std::size_t done = 0;  // characters of other's text copied so far
  for (const SqlValue& v : other.values_) {
    text(std::string_view(other.text_).substr(done, v.marker - done));
    value(v.value, v.column_size);
    done = v.marker + 1;
  }
  text(std::string_view(other.text_).substr(done));
  return *this;
}

std::string Sql::display() const {
  std::string out;
  std::size_t done = 0;
  for (const SqlValue& v : values_) {
    out.append(text_, done, v.marker - done);
    out += '\'';
    for (char c : v.value) {
      // A quote inside a value is doubled: O'Neil shows as 'O''Neil'.
      if (c == '\'') out += '\'';
      out += c;
    }
    out += '\'';
    done = v.marker + 1;
  }
  out.append(text_, done);
  return out;
}

}  // namespace stockloc
