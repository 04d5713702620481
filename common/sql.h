// The one builder of statement texts.
//
// A statement is literal pieces and values. A value never enters the text: it becomes a
// "?" marker and a bound parameter (character data at the column size of its field,
// trailing spaces kept), so no value can change what a statement does. The same text goes
// to every database kind. A text is at most kMaxText characters; a piece that would run
// past that is cut there (and a value that finds no room is left out with its marker).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace stockloc {

struct SqlValue {
  std::string value;         // exactly the characters bound
  std::size_t column_size;   // width of the field it comes from
  std::size_t marker;        // position of its "?" in the text
};

class Sql {
 public:
  static constexpr std::size_t kMaxText = 9999;  // a 10000-character buffer and its NUL

  Sql() = default;
  explicit Sql(std::string_view literal) { text(literal); }

  Sql& text(std::string_view literal);
  // A value at the full width of its field.
  Sql& value(std::string_view v, std::size_t column_size);
  template <class Field>
  Sql& value(const Field& f) { return value(f.view(), Field::width); }
  // Another builder's pieces, in order.
  Sql& append(const Sql& other);

  const std::string& str() const { return text_; }
  const std::vector<SqlValue>& values() const { return values_; }
  bool empty() const { return text_.empty(); }

  // The text with every value written in as a quoted literal, for reading only (traces,
  // tests, messages); never sent to a database.
  std::string display() const;

 private:
  std::string text_;
  std::vector<SqlValue> values_;
};

}  // namespace stockloc
