// The rows of a draft order: reservations that are not stored, each with the item, lot,
// location and quantity a row of the reservation table holds. Every value is checked against
// the column it takes the place of, as an option's value is checked against its field
// (field_input.h): codes as text of the column's width in bytes (valid UTF-8, no control
// characters), the quantity a number without sign of at most 8 integer digits and 3 decimals.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "host/calls/fields.h"

namespace stockloc::host {

struct DraftRow {
  std::string item;      // trailing spaces dropped
  std::string lot;       // trailing spaces dropped; may be blank
  std::string location;  // trailing spaces dropped
  std::string quantity;  // as a decimal number with three decimals: "12.500"
};

// The columns of a row, in their order: item (text 16), lot (text 15), location (text 10),
// quantity (digits 11.3).
std::span<const FieldSpec> draft_row_fields();
inline constexpr std::size_t kDraftColumns = 4;

// The most rows a draft holds unless the caller says otherwise (--max-rows).
inline constexpr std::size_t kDefaultMaxDraftRows = 10'000;

// Checks the values of one row, in the order of draft_row_fields(), and returns the row; a
// usage error (Failure, exit status 2) whose message begins with `shown(column)` (the place of
// the value: "--rows line 3, column 2", "rows[2].lot") when one does not fit.
DraftRow read_draft_row(const std::array<std::string_view, kDraftColumns>& values,
                        const std::function<std::string(std::size_t column)>& shown);

}  // namespace stockloc::host
