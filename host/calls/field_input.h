// Option values turned into the fixed-width fields the entries take, each checked against its
// field first. A value that does not fit is a usage error (exit status 2) whose message names
// the option, the field and the field's width; nothing is ever cut or guessed.
//
//   text N            at most N bytes of valid UTF-8 without control characters;
//                     left-aligned and padded with spaces
//   digits N          1 to N digits "0"-"9"; right-aligned with leading zeros
//   digits N.M        a decimal number without sign, at most N-M integer digits and M
//                     decimals ("1250.5"); signed digits N.M also take a leading "-" or "+"
//   flag              "S" (yes) or "N" (no), capitals only
//   choice            one character of a fixed set (function codes, location classes)
#pragma once

#include <string>
#include <string_view>

#include "common/decimal.h"

namespace stockloc::host {

// The option a value came from and the entry's field it goes into.
struct FieldName {
  std::string_view option;  // as the user writes it: "--location", "ORDER"
  std::string_view field;
};

namespace field_input {

void check_text(FieldName name, std::string_view value, std::size_t width);
void check_whole(FieldName name, std::string_view value, std::size_t width);
// The value of a decimal option; `integer_digits` and `decimals` as the field holds them.
Decimal parse_decimal(FieldName name, std::string_view value, std::size_t width, int decimals,
                      bool is_signed);
void check_choice(FieldName name, std::string_view value, std::string_view allowed,
                  std::string_view what);

}  // namespace field_input

}  // namespace stockloc::host
