// The string literals of a C++ source text, as the compiler sees them: comments, character
// literals and preprocessor-free text skipped, adjacent literals joined, escapes kept as
// written. Enough to read the statement pieces of this project's sources.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace stockloc::readonly_test {

struct Literal {
  std::string text;  // adjacent literals joined
  int line;          // where it starts
};

std::vector<Literal> string_literals(std::string_view source);

// The words of `text` (runs of capitals, digits and "_") that would make a statement write
// or change the database: INSERT, UPDATE, DELETE, ... Only capitals count: the statements are
// written in capitals, messages in lower case.
std::vector<std::string> writing_words(std::string_view text);

}  // namespace stockloc::readonly_test
