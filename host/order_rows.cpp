/*
 * Reads an order's reservations for one company and unit straight from the database, sorted so
 * that the rows of an item stay together.
 */
#include "host/order_rows.h"

#include "db/loader.h"

namespace stockloc::host {

namespace {

// Null gives an empty string. So does an all-blank value: find_last_not_of returns npos, and npos
// + 1 wraps to 0. "A1  " gives 1 + 1 = 2 characters.
std::string trimmed(const db::Value& value) {
  if (!value) return {};
  return value->substr(0, value->find_last_not_of(' ') + 1);
}

}  // namespace

std::vector<Reservation> order_reservations(Connection& connection, const FieldRecord& record) {
  const db::Rows rows = db::query(
      connection.dbc(),
      "SELECT AOERE_COD_ITEM, AOERE_LOTE, AOERE_LOCALIZACAO, AOERE_QTD_RESERVA FROM VNDAOERE "
      "WHERE AOERE_EMPRESA = ? AND AOERE_UNIDADE = ? AND AOERE_NUMERO_OE = ? "
      "ORDER BY AOERE_COD_ITEM, AOERE_LOCALIZACAO, AOERE_LOTE",
      {std::string(record.value("company")), std::string(record.value("unit")),
       std::string(record.value("order_number"))});
  std::vector<Reservation> reservations;
  for (const db::Row& row : rows)
    reservations.push_back(
        {trimmed(row[0]), trimmed(row[1]), trimmed(row[2]), row[3].value_or("")});
  return reservations;
}

}  // namespace stockloc::host
