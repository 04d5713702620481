// The reservation rows of an order, read by the host itself for what RSVCHECK does not
// report: whether the order has any, and what each holds. The values are bound
// parameters at their fields' widths, as the entries send them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/statement_builder.h"
#include "db/loader.h"
#include "host/calls/fields.h"
#include "host/session/connection.h"

namespace stockloc::host {

struct Reservation {
  std::string item;      // trimmed
  std::string lot;       // trimmed
  std::string location;  // trimmed
  std::string quantity;  // the driver's text of the reserved quantity; empty for NULL
};

// A code at its field's width.
std::string at_width(std::string_view code, std::size_t width);

// Runs a statement of the builder on the connection, its values bound as the entries bind
// them; every row, as db::query gives them. Throws db::Error when it fails.
db::Rows query(Connection& connection, const Sql& sql);

// The values that pick the order's rows, in this order: company, unit, order number (the
// fields of an RSVCHECK record, at their widths).
std::vector<std::string> order_key(const FieldRecord& record);

// The rows of the order of `record` (an RSVCHECK record: order_number, company, unit), by
// item, location and lot. Throws db::Error when the read fails.
std::vector<Reservation> order_reservations(Connection& connection, const FieldRecord& record);

}  // namespace stockloc::host
