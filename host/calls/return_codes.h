// What a return code means: the system's own codes (STOCKLOC_RETURN_CODES of
// include/stockloc.h), and a code that a program of the suite set itself.
#pragma once

#include <string_view>

namespace stockloc::host {

std::string_view return_code_meaning(std::string_view code);

}  // namespace stockloc::host
