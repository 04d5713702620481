// The one builder of statement texts.
//
// A statement is literal pieces and values. A value never enters the text: it becomes a
// "?" marker and a bound parameter (character data at the column size of its field,
// trailing spaces kept), so no value can change what a statement does. The same text goes
// to every database kind. A text is at most kMaxText characters, several times the longest
// statement of the components; a piece that would run past that is cut there (and a value
// that finds no room is left out with its marker).
//
// A builder keeps its text and values in storage of its own (no heap allocation: statements
// are built on every call of every entry), a few KiB on the caller's stack: at most
// kMaxValues values of kMaxValueBytes in all, more is a programming error
// (std::length_error).
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace stockloc {

struct SqlValue {
  std::string_view value;   // exactly the characters bound (held by the builder)
  std::size_t column_size;  // width of the field it comes from
  std::size_t marker;       // position of its "?" in the text
};

class Sql {
 public:
  static constexpr std::size_t kMaxText = 4095;  // a 4096-character buffer and its NUL
  static constexpr std::size_t kMaxValues = 16;
  static constexpr std::size_t kMaxValueBytes = 512;

  Sql() { text_[0] = '\0'; }
  explicit Sql(std::string_view literal) : Sql() { text(literal); }
  Sql(const Sql& other) : Sql() { append(other); }
  Sql& operator=(const Sql& other);

  Sql& text(std::string_view literal);
  // A value at the full width of its field.
  Sql& value(std::string_view v, std::size_t column_size);
  template <class Field>
  Sql& value(const Field& f) {
    return value(f.view(), Field::width);
  }
  // Another builder's pieces, in order.
  Sql& append(const Sql& other);

  std::string_view str() const { return {text_, size_}; }
  const char* c_str() const { return text_; }
  std::span<const SqlValue> values() const { return {values_, count_}; }
  bool empty() const { return size_ == 0; }

  // The text with every value written in as a quoted literal, for reading only (traces,
  // tests, messages); never sent to a database.
  std::string display() const;

 private:
  char text_[kMaxText + 1];
  std::size_t size_ = 0;
  char bytes_[kMaxValueBytes];
  std::size_t bytes_used_ = 0;
  SqlValue values_[kMaxValues];
  std::size_t count_ = 0;
};

}  // namespace stockloc
