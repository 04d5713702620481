/*
 * Finds the words in C++ source that would make an SQL statement write. One pass over the source
 * skips comments and character literals and gathers string literals with their starting lines,
 * joining neighbours as the language does. A separate pass splits a text into runs of capitals,
 * digits and underscores and keeps those on a fixed list. The caller feeds the text of each
 * literal to the second pass; neither keeps state between calls.
 */
#include "tests/readonly/statement_literals.h"

#include <algorithm>
#include <cctype>

namespace stockloc::readonly_test {

namespace {

// The casts matter: the ctype functions are undefined for a negative char, which a byte above 127
// can be.
bool is_word(char c) {
  return std::isupper(static_cast<unsigned char>(c)) ||
         std::isdigit(static_cast<unsigned char>(c)) || c == '_';
}

}  // namespace

std::vector<Literal> string_literals(std::string_view s) {
  std::vector<Literal> out;
  int line = 1;
  bool joining = false;  // only blanks and comments since the last literal
  std::size_t i = 0;
  // Moving through here keeps the line count right, as each newline passed is counted. It stops at
  // the end of the text.
  auto advance = [&](std::size_t n) {
    for (std::size_t k = 0; k < n && i < s.size(); ++k, ++i)
      if (s[i] == '\n') ++line;
  };
  while (i < s.size()) {
    const char c = s[i];
    if (s.substr(i, 2) == "//") {
      const std::size_t end = s.find('\n', i);
      advance((end == std::string_view::npos ? s.size() : end) - i);
    } else if (s.substr(i, 2) == "/*") {
      const std::size_t end = s.find("*/", i + 2);
      advance((end == std::string_view::npos ? s.size() : end + 2) - i);
    } else if (c == '\'') {  // a character literal, or a digit separator inside a number
      // In 1'000 the quote follows the digit 1, so just the quote is passed. After a blank or a
      // bracket it opens a character literal, whose content may be a double quote that must not
      // start a string.
      const bool separator = i > 0 && std::isxdigit(static_cast<unsigned char>(s[i - 1]));
      advance(1);
      if (!separator) {
        while (i < s.size() && s[i] != '\'') advance(s[i] == '\\' ? 2 : 1);
        advance(1);
      }
      joining = false;
    } else if (c == '"' || (c == 'R' && s.substr(i, 2) == "R\"")) {
      const int start = line;
      std::string text;
      if (c == 'R') {  // R"delim( ... )delim"
        const std::size_t open = s.find('(', i);
        const std::string close = ")" + std::string(s.substr(i + 2, open - i - 2)) + "\"";
        const std::size_t end = s.find(close, open);
        text = std::string(s.substr(open + 1, end - open - 1));
        advance(end + close.size() - i);
      } else {
        advance(1);
        while (i < s.size() && s[i] != '"') {
          if (s[i] == '\\') text += s[i], advance(1);
          text += s[i];
          advance(1);
        }
        advance(1);
      }
      // "INS" "ERT INTO T" becomes the single literal INSERT INTO T, on the line of its first
      // piece.
      if (joining && !out.empty())
        out.back().text += text;
      else
        out.push_back({text, start});
      joining = true;
    } else {
      if (!std::isspace(static_cast<unsigned char>(c))) joining = false;
      // A prefix of a literal (u8, L, u, U) or any other word.
      advance(1);
    }
  }
  return out;
}

std::vector<std::string> writing_words(std::string_view text) {
  static const std::string_view kWriting[] = {
      "INSERT", "UPDATE", "DELETE",  "MERGE",  "UPSERT", "REPLACE",  "TRUNCATE", "CREATE",
      "DROP",   "ALTER",  "RENAME",  "GRANT",  "REVOKE", "INTO",     "COPY",     "LOCK",
      "CALL",   "EXEC",   "EXECUTE", "VACUUM", "COMMIT", "ROLLBACK", "SAVEPOINT"};
  std::vector<std::string> found;
  std::size_t i = 0;
  while (i < text.size()) {
    if (!is_word(text[i])) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < text.size() && is_word(text[end])) ++end;
    // A word stands alone: "AESTQ_UNIDADE" holds no "UNIDADE" word of its own.
    const std::string_view word = text.substr(i, end - i);
    // In "UPDATEd" the run UPDATE touches a small letter, so it does not count.
    const bool glued = (i > 0 && std::islower(static_cast<unsigned char>(text[i - 1]))) ||
                       (end < text.size() && std::islower(static_cast<unsigned char>(text[end])));
    if (!glued && std::find(std::begin(kWriting), std::end(kWriting), word) != std::end(kWriting))
      found.emplace_back(word);
    i = end;
  }
  return found;
}

}  // namespace stockloc::readonly_test
