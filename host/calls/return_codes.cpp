/*
 * Gives the meaning of a return code by a linear search of a table that STOCKLOC_RETURN_CODES
 * fills at compile time; a code outside the table gets one shared text.
 */
#include "host/calls/return_codes.h"

#include "stockloc.h"

namespace stockloc::host {

namespace {

#define STOCKLOC_MEANING(code, meaning) {code, meaning},
constexpr CodeMeaning kMeanings[] = {STOCKLOC_RETURN_CODES(STOCKLOC_MEANING)};
#undef STOCKLOC_MEANING

}  // namespace

std::span<const CodeMeaning> return_codes() { return kMeanings; }

std::string_view return_code_meaning(std::string_view code) {
  for (const CodeMeaning& entry : kMeanings)
    if (entry.code == code) return entry.meaning;
  return "a code set by a program of the suite (AUXPROGA, AUXPROGB or AUXPROGC)";
}

}  // namespace stockloc::host
