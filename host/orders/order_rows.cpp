/*
 * Reads an order's reservation rows for the host with bound values, and offers the helpers that
 * pad a code and run a built statement.
 */
#include "host/orders/order_rows.h"

#include "db/loader.h"
#include "host/calls/text.h"
#include "stockloc.h"

namespace stockloc::host {

// Cuts as well as pads: at width 4, "AB" gets two blanks and "ABCDE" loses its last letter.
std::string at_width(std::string_view code, std::size_t width) {
  std::string text(code.substr(0, width));
  text.resize(width, ' ');
  return text;
}

db::Rows query(Connection& connection, const Sql& sql) {
  std::vector<std::string> bound;
  for (const SqlValue& value : sql.values()) bound.emplace_back(value.value);
  return db::query(connection.dbc(), sql.str(), bound);
}

// The order must stay that of the three placeholders in order_reservations, which are bound by
// position.
std::vector<std::string> order_key(const FieldRecord& record) {
  return {std::string(record.value("company")), std::string(record.value("unit")),
          std::string(record.value("order_number"))};
}

std::vector<Reservation> order_reservations(Connection& connection, const FieldRecord& record) {
  const db::Rows rows = db::query(
      connection.dbc(),
      "SELECT AOERE_COD_ITEM, AOERE_LOTE, AOERE_LOCALIZACAO, AOERE_QTD_RESERVA FROM VNDAOERE "
      "WHERE AOERE_EMPRESA = ? AND AOERE_UNIDADE = ? AND AOERE_NUMERO_OE = ? "
      "ORDER BY AOERE_COD_ITEM, AOERE_LOCALIZACAO, AOERE_LOTE",
      order_key(record));
  std::vector<Reservation> reservations;
  // Columns are taken by their position in the select list. NULL becomes an empty string, and the
  // quantity is passed on untrimmed.
  for (const db::Row& row : rows)
    reservations.push_back({unpadded(row[0].value_or("")), unpadded(row[1].value_or("")),
                            unpadded(row[2].value_or("")), row[3].value_or("")});
  return reservations;
}

}  // namespace stockloc::host
