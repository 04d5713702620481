// What a return code means: the system's own codes (STOCKLOC_RETURN_CODES of
// include/stockloc.h), and a code that a program of the suite set itself.
#pragma once

#include <span>
#include <string_view>

namespace stockloc::host {

struct CodeMeaning {
  std::string_view code;
  std::string_view meaning;
};

// The system's own codes with their meanings, in the header's order.
std::span<const CodeMeaning> return_codes();

std::string_view return_code_meaning(std::string_view code);

}  // namespace stockloc::host
