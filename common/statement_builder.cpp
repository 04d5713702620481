/*
 * Copies literals and value bytes into fixed arrays, so each SqlValue views bytes of its own
 * builder. Copying a builder therefore replays the pieces through append, and append and display
 * cut the text at the stored marker offsets.
 */
#include "common/statement_builder.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace stockloc {

Sql& Sql::operator=(const Sql& other) {
  // Self-assignment must skip the reset, which would empty the source before append reads it.
  if (this != &other) {
    size_ = 0;
    text_[0] = '\0';
    bytes_used_ = 0;
    count_ = 0;
    append(other);
  }
  return *this;
}

Sql& Sql::text(std::string_view literal) {
  const std::size_t k = std::min(kMaxText - size_, literal.size());
  std::memcpy(text_ + size_, literal.data(), k);
  size_ += k;
  text_[size_] = '\0';
  return *this;
}

Sql& Sql::value(std::string_view v, std::size_t column_size) {
  if (size_ >= kMaxText) return *this;
  // Compares with the bytes left: with 500 of 512 used, 12 more fit and 13 throw.
  if (count_ == kMaxValues || v.size() > kMaxValueBytes - bytes_used_) {
    throw std::length_error("a statement holds more values than its builder keeps");
  }
  char* held = bytes_ + bytes_used_;
  std::memcpy(held, v.data(), v.size());
  bytes_used_ += v.size();
  // The marker is taken before text() writes the "?" at that position.
  values_[count_++] = {std::string_view(held, v.size()), column_size, size_};
  return text("?");
}

Sql& Sql::append(const Sql& other) {
  std::size_t done = 0;  // characters of other's text copied so far
  for (const SqlValue& v : other.values()) {
    text(other.str().substr(done, v.marker - done));
    value(v.value, v.column_size);
    done = v.marker + 1;
  }
  text(other.str().substr(done));
  return *this;
}

std::string Sql::display() const {
  std::string out;
  std::size_t done = 0;
  for (const SqlValue& v : values()) {
    out.append(str().substr(done, v.marker - done));
    out += '\'';
    for (char c : v.value) {
      if (c == '\'') out += '\'';
      out += c;
    }
    out += '\'';
    done = v.marker + 1;
  }
  // The tail after the last marker, or the whole text without values.
  out.append(str().substr(done));
  return out;
}

}  // namespace stockloc
