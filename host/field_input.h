// Option values turned into the fixed-width fields the entries take, each checked against its
// field first. A value that does not fit is a usage error (exit status 2) whose message names
// the option, the field and the field's width; nothing is ever cut or guessed.
//
//   text N            at most N characters; left-aligned and padded with spaces
//   digits N          1 to N digits "0"-"9"; right-aligned with leading zeros
//   digits N.M        a decimal number without sign, at most N-M integer digits and M
//                     decimals ("1250.5"); signed digits N.M also take a leading "-" or "+"
//   flag              "S" (yes) or "N" (no), capitals only
//   choice            one character of a fixed set (function codes, location classes)
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "common/fields.h"
#include "host/options.h"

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

template <std::size_t N>
Text<N> text_field(FieldName name, std::string_view value) {
  field_input::check_text(name, value, N);
  return Text<N>(value);
}

template <std::size_t N>
Digits<N> whole_field(FieldName name, std::string_view value) {
  field_input::check_whole(name, value, N);
  Digits<N> field;
  // Right-aligned with leading zeros: the characters as given, no arithmetic needed.
  std::fill_n(field.data(), N - value.size(), '0');
  std::copy(value.begin(), value.end(), field.data() + (N - value.size()));
  return field;
}

template <std::size_t N, int M, bool Signed>
BasicDigits<N, M, Signed> decimal_field(FieldName name, std::string_view value) {
  return BasicDigits<N, M, Signed>(field_input::parse_decimal(name, value, N, M, Signed));
}

inline Text<1> flag_field(FieldName name, std::string_view value) {
  field_input::check_choice(name, value, "SN", "a flag: \"S\" (yes) or \"N\" (no)");
  return Text<1>(value);
}

inline Text<1> choice_field(FieldName name, std::string_view value, std::string_view allowed,
                            std::string_view what) {
  field_input::check_choice(name, value, allowed, what);
  return Text<1>(value);
}

// The one positional word of `command`, the FUNCTION of its entry: one of `functions`.
Text<1> function_code_argument(const Arguments& arguments, std::string_view command,
                               std::string_view functions, std::string_view what);

// The field of an option's value as `make` checks and writes it (text_field<N>, flag_field,
// ...), or `fallback` when the option is not given. Messages name the option "--option".
template <class Make, class Field = std::invoke_result_t<Make, FieldName, std::string_view>>
Field option_field(const Arguments& arguments, std::string_view option, std::string_view field,
                   Make make, Field fallback = Field()) {
  const std::optional<std::string> value = arguments.value(option);
  if (!value) return fallback;
  const std::string shown = "--" + std::string(option);
  return make(FieldName{shown, field}, *value);
}

}  // namespace stockloc::host
