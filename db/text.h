// Text helpers shared by the loader's files.
#pragma once

#include <algorithm>
#include <cctype>
#include <string>

namespace stockloc::db {

// `text` with its ASCII letters in lower case (names of engines, types and columns).
inline std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

}  // namespace stockloc::db
