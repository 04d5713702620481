/*
 * Turns the four text values of one draft row into a DraftRow. Each value is set into a record
 * laid out by the column specs, where one that does not fit is refused, and the row is built from
 * the stored fields, not from the raw input.
 */
#include "host/orders/draft_rows.h"

#include "common/fields.h"
#include "host/calls/text.h"
#include "stockloc.h"

namespace stockloc::host {

namespace {

// Widths of the reservation table's columns, which are those of the entries' fields.
constexpr FieldSpec kDraftRowFields[] = {
    {.name = "item", .kind = FieldKind::text, .width = STOCKLOC_ITEM_LEN},
    {.name = "lot", .kind = FieldKind::text, .width = STOCKLOC_LOT_LEN},
    {.name = "location", .kind = FieldKind::text, .width = STOCKLOC_LOCATION_LEN},
    {.name = "quantity",
     .kind = FieldKind::decimal,
     .width = STOCKLOC_MEASURE_LEN,
     .decimals = STOCKLOC_MEASURE_DECIMALS},
};
// read_draft_row walks the values and these specs with one index, so both counts must agree.
static_assert(std::size(kDraftRowFields) == kDraftColumns);

}  // namespace

std::span<const FieldSpec> draft_row_fields() { return kDraftRowFields; }

DraftRow read_draft_row(const std::array<std::string_view, kDraftColumns>& values,
                        const std::function<std::string(std::size_t column)>& shown) {
  FieldRecord record(kDraftRowFields);
  for (std::size_t i = 0; i < kDraftColumns; ++i)
    record.set(kDraftRowFields[i].name, values[i], shown(i));
  const FieldSpec& quantity = kDraftRowFields[3];
  // The field holds digits without a point: 00000012500 with three decimals reads as 12.5 and is
  // returned as "12.500".
  const Decimal amount =
      field_rules::read_digits(record.value(3).data(), quantity.width, quantity.decimals, false);
  return {unpadded(record.value(0)), unpadded(record.value(1)), unpadded(record.value(2)),
          decimal_text(amount, quantity.decimals)};
}

}  // namespace stockloc::host
