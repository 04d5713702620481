// The text of a number as drivers return it: parse_number, fit_number_text and NUMPARSE
// agree with one another, and a number survives its own plain text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/fields.h"
#include "common/numeric_text.h"
#include "stockloc_suite.h"

using namespace stockloc;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::optional<Decimal> v = parse_number(text);

  if (v) {
    // Its plain text reads back as the same number.
    const std::optional<Decimal> again = parse_number(format_number(*v));
    if (!again || *again != *v) __builtin_trap();
  }

  // What NUMPARSE receives reads as the same number, its fraction cut at most.
  const NumberText fitted = fit_number_text(text);
  const std::optional<Decimal> f = parse_number(fitted.view());
  if (v) {
    if (!f) __builtin_trap();
    if (f->abs() > v->abs() || f->whole_part() != v->whole_part()) __builtin_trap();
  }

  // NUMPARSE of the 18 characters: the number, or zero and a non-zero result.
  NumberText argument = fitted;
  NumberValue value;
  const int result = NUMPARSE(argument.data(), value.data());
  if ((result == 0) != f.has_value()) __builtin_trap();
  if (value.value() != f.value_or(Decimal{})) __builtin_trap();
  return 0;
}
