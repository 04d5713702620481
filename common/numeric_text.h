// The text forms of numbers that ODBC drivers return for numeric columns.
//
// parse_number() reads what a driver writes into a character buffer: optional spaces, an
// optional sign, digits with an optional point and fraction, an optional exponent
// ("1.5E+3", "2e-05"), ended by the end of the text, a NUL byte or a space. A text that is
// empty or blank (up to its first NUL) is zero. Fraction digits beyond eight are dropped
// without rounding; a value of more than ten integer digits saturates at
// 9999999999.99999999, keeping its sign.
#pragma once

#include <optional>
#include <string_view>

#include "common/decimal.h"
#include "common/fields.h"

namespace stockloc {

// The number, or nothing when the text is not a number.
std::optional<Decimal> parse_number(std::string_view text);

// The same reading, rounded half away from zero at `scale` decimals (0 to 8) instead of cut
// at eight.
std::optional<Decimal> parse_number_rounded(std::string_view text, int scale);

// The shortest plain text of `v` ("-12.5", "0"), with all its eight decimals at most.
std::string format_number(Decimal v);

// Reduces a driver's text of a number to the 18 characters that NUMPARSE takes: the text
// itself when it fits, else the same number with its fraction cut to what fits. A text that
// is not a number stays as it is (cut to 18 characters).
NumberText fit_number_text(std::string_view driver_text);

// The same for a column that holds at most `scale` decimals: a text with more decimals than
// that is rounded at `scale`. An exact engine never returns such a text; one that keeps
// DECIMAL as binary floating point does (SQLite: 1,000 x 0.100 sums to 99.9999999999986),
// and rounding gives what the exact engine gives.
NumberText fit_number_text(std::string_view driver_text, int scale);
// The same, written into `field` (the fitting of every fetched number column).
void fit_number_text(std::string_view driver_text, int scale, TextRef<NumberText::width> field);

}  // namespace stockloc
