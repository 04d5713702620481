#include "host/orders/order_rows.h"

#include "db/loader.h"
#include "rsvcheck/new_lots.h"
#include "stockloc.h"

namespace stockloc::host {

namespace {

std::string trimmed_value(const db::Value& value) {
  if (!value) return {};
  return value->substr(0, value->find_last_not_of(' ') + 1);
}

}  // namespace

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
  for (const db::Row& row : rows)
    reservations.push_back(
        {trimmed_value(row[0]), trimmed_value(row[1]), trimmed_value(row[2]), row[3].value_or("")});
  return reservations;
}

std::vector<Reservation> new_lots_at(Connection& connection, const FieldRecord& record,
                                     std::string_view location) {
  const std::vector<std::string> key = order_key(record);
  std::string padded(location.substr(0, STOCKLOC_LOCATION_LEN));
  padded.resize(STOCKLOC_LOCATION_LEN, ' ');
  // RSVCHECK's own statement, run here with the host's bound values.
  const Sql sql = rsvcheck::new_lots_query(key[0], key[1], key[2], padded);
  std::vector<std::string> bound;
  for (const SqlValue& value : sql.values()) bound.emplace_back(value.value);
  const db::Rows rows = db::query(connection.dbc(), sql.str(), bound);
  std::vector<Reservation> lots;
  for (const db::Row& row : rows)
    lots.push_back({trimmed_value(row[0]), trimmed_value(row[1]), std::string(location), ""});
  return lots;
}

}  // namespace stockloc::host
