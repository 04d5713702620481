/*
 * Reads the figures that the capacity check and the stored-load report work with, and puts them in
 * the working record as decimals. Both functions build one statement, bind a text buffer to each
 * selected column and convert the buffers only after a fetch that delivered a row; otherwise the
 * record keeps the values it had.
 */
#include "lococcup/measures.h"

#include "common/statement.h"
#include "common/statement_builder.h"

namespace stockloc::lococcup {

void read_item_measures(CallContext& ctx, const Params& p, WorkingRecord& w) {
  Sql sql;
  sql.text("SELECT AITCD_VOLUME,AITCD_PESO,AITCD_AREA FROM ENGAITCD WHERE AITCD_COD_ITEM = ")
      .value(p.item_code);
  NumberText unit_volume_text;
  NumberText unit_weight_text;
  NumberText unit_area_text;
  // Columns bind by position, so this list must follow the SELECT order, volume first; the load
  // query starts with weight instead.
  Statement st(ctx, sql,
               {Column::number(unit_volume_text, scale::unit_measure),
                Column::number(unit_weight_text, scale::unit_measure),
                Column::number(unit_area_text, scale::unit_measure)});
  if (st.fetch()) {
    w.unit_volume = st.measure(unit_volume_text);
    w.unit_weight = st.measure(unit_weight_text);
    w.unit_area = st.measure(unit_area_text);
  }
}

void sum_location_load(CallContext& ctx, const Params& p, WorkingRecord& w) {
  Sql sql;
  // Each stock row is multiplied by its own item's measures before the sum: 3 units at 1.500 and 4
  // at 2.000 weigh 12.500 together.
  sql.text(
         "SELECT SUM(AITCD_PESO * AESTQ_QTD_ESTOQUE),SUM(AITCD_VOLUME * AESTQ_QTD_ESTOQUE),"
         "SUM(AITCD_AREA * AESTQ_QTD_ESTOQUE) FROM ADMAESTQ,ENGAITCD WHERE AESTQ_EMPRESA = ")
      .value(ctx.company)
      .text(" AND AESTQ_UNIDADE = ")
      .value(ctx.unit)
      .text(" AND AESTQ_LOCALIZACAO = ")
      .value(p.location)
      .text(" AND AITCD_COD_ITEM = AESTQ_COD_ITEM");
  NumberText weight_sum_text;
  NumberText volume_sum_text;
  NumberText area_sum_text;
  Statement st(ctx, sql,
               {Column::number(weight_sum_text, scale::product),
                Column::number(volume_sum_text, scale::product),
                Column::number(area_sum_text, scale::product)});
  if (st.fetch()) {
    w.weight_sum = st.measure(weight_sum_text);
    w.volume_sum = st.measure(volume_sum_text);
    w.area_sum = st.measure(area_sum_text);
  }
}

}  // namespace stockloc::lococcup
