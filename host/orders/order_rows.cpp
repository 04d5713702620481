#include "host/orders/order_rows.h"

#include "db/loader.h"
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

}  // namespace stockloc::host
