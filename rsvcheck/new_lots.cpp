/*
 * Builds, without running it, a statement whose correlated NOT EXISTS keeps the reservation rows
 * that match no ADMAESTQ record on company, unit, item, location and lot together.
 */
#include "rsvcheck/new_lots.h"

#include "stockloc.h"

namespace stockloc::rsvcheck {

Sql new_lots_query(std::string_view company, std::string_view unit, std::string_view order_number,
                   std::string_view location) {
  Sql sql("SELECT AOERE_COD_ITEM,AOERE_LOTE FROM VNDAOERE WHERE AOERE_EMPRESA = ");
  sql.value(company, STOCKLOC_COMPANY_LEN).text(" AND AOERE_UNIDADE = ");
  sql.value(unit, STOCKLOC_UNIT_LEN).text(" AND AOERE_NUMERO_OE = ");
  sql.value(order_number, STOCKLOC_ORDER_NUMBER_LEN).text(" AND AOERE_LOCALIZACAO = ");
  sql.value(location, STOCKLOC_LOCATION_LEN);
  // The subquery tests no quantity, so a record at zero still counts as present. Grouping folds
  // repeated reservations of a pair into one row.
  sql.text(
      " AND NOT EXISTS (SELECT * FROM ADMAESTQ WHERE AESTQ_EMPRESA = AOERE_EMPRESA"
      " AND AESTQ_UNIDADE = AOERE_UNIDADE AND AESTQ_COD_ITEM = AOERE_COD_ITEM"
      " AND AESTQ_LOCALIZACAO = AOERE_LOCALIZACAO AND AESTQ_LOTE = AOERE_LOTE)"
      " GROUP BY AOERE_COD_ITEM,AOERE_LOTE ORDER BY AOERE_COD_ITEM,AOERE_LOTE");
  return sql;
}

}  // namespace stockloc::rsvcheck
